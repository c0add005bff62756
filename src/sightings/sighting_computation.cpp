#include "sightings/sighting_computation.h"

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
  for (int ship_id = 1; ship_id <= kShipIds; ++ship_id) {
    if (ships[ship_id].owner <= 0) continue;
    for (int gate_id = 1; gate_id <= kGateIds; ++gate_id) {
      if (gates[gate_id].owner > 0) CheckSighting(gates, ships, sight_range, ship_id, gate_id);
    }
  }
}

}  // namespace tamor
