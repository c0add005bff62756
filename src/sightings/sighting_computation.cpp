#include "sightings/sighting_computation.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tamor {

std::int16_t WrapAdd16(std::int16_t a, std::int16_t b) {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<std::uint16_t>(a) + static_cast<std::uint16_t>(b)));
}

std::int16_t WrapSub16(std::int16_t a, std::int16_t b) {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<std::uint16_t>(a) - static_cast<std::uint16_t>(b)));
}

void PresetAncientSightings(GateTable& gates) {
  for (int race = 1; race <= kRaces; ++race) {
    gates[kAncientGateId].seen_by[race] = kAncientPreset;
  }
}

void CheckSighting(GateTable& gates, const ShipTable& ships, std::int16_t sight_range,
                   int ship_id, int gate_id) {
  const ShipEntry& ship = ships[ship_id];
  // SeenBy has columns for races 1 to 11 only; other owners sight nothing.
  if (ship.owner < 1 || ship.owner > kRaces) return;
  GateEntry& gate = gates[gate_id];
  const std::int16_t range = sight_range;
  const std::int16_t low_x = WrapSub16(gate.x, range);
  const std::int16_t high_x = WrapAdd16(gate.x, range);
  const std::int16_t low_y = WrapSub16(gate.y, range);
  const std::int16_t high_y = WrapAdd16(gate.y, range);
  if (ship.x < low_x || ship.x > high_x || ship.y < low_y || ship.y > high_y) return;
  gate.seen_by[ship.owner] = static_cast<std::int16_t>(ship_id);
}

void ComputeSightings(GateTable& gates, const ShipTable& ships, std::int16_t sight_range) {
  // The live gates in id order, each with its box, computed once: the same
  // bounds that CheckSighting computes for each pair.
  struct Box {
    int gate_id;
    std::int16_t low_x, high_x, low_y, high_y;
  };
  std::array<Box, kGateIds> live{};
  std::size_t live_count = 0;
  for (int gate_id = 1; gate_id <= kGateIds; ++gate_id) {
    const GateEntry& gate = gates[gate_id];
    if (gate.owner <= 0) continue;
    live[live_count++] = {gate_id, WrapSub16(gate.x, sight_range), WrapAdd16(gate.x, sight_range),
                          WrapSub16(gate.y, sight_range), WrapAdd16(gate.y, sight_range)};
  }
  for (int ship_id = 1; ship_id <= kShipIds; ++ship_id) {
    const ShipEntry& ship = ships[ship_id];
    if (ship.owner <= 0) continue;
    // SeenBy has columns for races 1 to 11 only; other owners sight nothing.
    if (ship.owner > kRaces) continue;
    for (std::size_t k = 0; k < live_count; ++k) {
      const Box& box = live[k];
      if (ship.x < box.low_x || ship.x > box.high_x || ship.y < box.low_y || ship.y > box.high_y) {
        continue;
      }
      gates[box.gate_id].seen_by[static_cast<std::size_t>(ship.owner)] =
          static_cast<std::int16_t>(ship_id);
    }
  }
}

}  // namespace tamor
