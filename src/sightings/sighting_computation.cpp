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
  // The live gates in id order, each with its box computed once (the bounds
  // that CheckSighting computes for each pair), column by column so that a
  // ship is tested against all of them in one straight pass.
  std::array<std::int16_t, kGateIds> low_x{}, high_x{}, low_y{}, high_y{};
  std::array<std::int16_t*, kGateIds> seen_by{};
  std::size_t live = 0;
  for (int gate_id = 1; gate_id <= kGateIds; ++gate_id) {
    GateEntry& gate = gates[gate_id];
    if (gate.owner <= 0) continue;
    low_x[live] = WrapSub16(gate.x, sight_range);
    high_x[live] = WrapAdd16(gate.x, sight_range);
    low_y[live] = WrapSub16(gate.y, sight_range);
    high_y[live] = WrapAdd16(gate.y, sight_range);
    seen_by[live] = gate.seen_by.data();
    ++live;
  }
  std::array<unsigned char, kGateIds> inside{};
  for (int ship_id = 1; ship_id <= kShipIds; ++ship_id) {
    const ShipEntry& ship = ships[ship_id];
    if (ship.owner <= 0) continue;
    // SeenBy has columns for races 1 to 11 only; other owners sight nothing.
    if (ship.owner > kRaces) continue;
    const std::int16_t x = ship.x;
    const std::int16_t y = ship.y;
    for (std::size_t k = 0; k < live; ++k) {
      // The four tests without a branch between them, so the loop vectorises.
      const int in_x = static_cast<int>(x >= low_x[k]) & static_cast<int>(x <= high_x[k]);
      const int in_y = static_cast<int>(y >= low_y[k]) & static_cast<int>(y <= high_y[k]);
      inside[k] = static_cast<unsigned char>(in_x & in_y);
    }
    const auto column = static_cast<std::size_t>(ship.owner);
    for (std::size_t k = 0; k < live; ++k) {
      if (inside[k] != 0) seen_by[k][column] = static_cast<std::int16_t>(ship_id);
    }
  }
}

}  // namespace tamor
