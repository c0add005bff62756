/*
 * Fills the `seen_by` cells of the gate table by testing the ships that can sight against a square
 * box around each gate that can be sighted. A cell holds one ship id for a race, and
 * ComputeSightings goes through the ships in ascending order, so the highest id in range is the
 * one that stays. Nothing here clears a cell: one that no ship reaches keeps what it held before.
 */
#include "sightings/sighting_computation.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tamor {

std::int16_t WrapAdd16(std::int16_t a, std::int16_t b) {
  // Both operands pass through uint16_t, so the sum cannot overflow an int and is then cut modulo
  // 65536: 32767 + 1 gives -32768.
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<std::uint16_t>(a) + static_cast<std::uint16_t>(b)));
}

std::int16_t WrapSub16(std::int16_t a, std::int16_t b) {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<std::uint16_t>(a) - static_cast<std::uint16_t>(b)));
}

SightBounds SightBoundsOf(std::int16_t x, std::int16_t y, std::int16_t sight_range) {
  return {WrapSub16(x, sight_range), WrapAdd16(x, sight_range), WrapSub16(y, sight_range),
          WrapAdd16(y, sight_range)};
}

void PresetAncientSightings(GateTable& gates) {
  for (int race = 1; race <= kRaces; ++race) {
    gates[kAncientGateId].seen_by[race] = kAncientPreset;
  }
}

void CheckSighting(GateTable& gates, const ShipTable& ships, std::int16_t sight_range, int ship_id,
                   int gate_id) {
  const ShipEntry& ship = ships[ship_id];
  if (!ShipCanSight(ship)) return;
  GateEntry& gate = gates[gate_id];
  const SightBounds box = SightBoundsOf(gate.x, gate.y, sight_range);
  // Gate x 1000 with range 100 takes ships from x 900 to 1100. At x 32760 the high bound wraps to
  // -32676, below the low bound 32660, and no ship passes.
  if (ship.x < box.low_x || ship.x > box.high_x || ship.y < box.low_y || ship.y > box.high_y) {
    return;
  }
  gate.seen_by[ship.owner] = static_cast<std::int16_t>(ship_id);
}

void ComputeSightings(GateTable& gates, const ShipTable& ships, std::int16_t sight_range) {
  // The live gates in id order, each with its box computed once (the bounds
  // that CheckSighting computes for each pair), column by column so that a
  // ship is tested against all of them in one straight pass.
  std::array<std::int16_t, kGateIds> low_x{}, high_x{}, low_y{}, high_y{};
  // These point into the gate table itself, so the writes below land there directly.
  std::array<std::int16_t*, kGateIds> seen_by{};
  std::size_t live = 0;
  for (int gate_id = 1; gate_id <= kGateIds; ++gate_id) {
    GateEntry& gate = gates[gate_id];
    if (!GateCanBeSighted(gate)) continue;
    const SightBounds box = SightBoundsOf(gate.x, gate.y, sight_range);
    low_x[live] = box.low_x;
    high_x[live] = box.high_x;
    low_y[live] = box.low_y;
    high_y[live] = box.high_y;
    seen_by[live] = gate.seen_by.data();
    ++live;
  }
  std::array<unsigned char, kGateIds> inside{};
  for (int ship_id = 1; ship_id <= kShipIds; ++ship_id) {
    const ShipEntry& ship = ships[ship_id];
    if (!ShipCanSight(ship)) continue;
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
      // A later ship of the same race replaces an earlier one: with ships 12 and 40 both in the
      // box, 40 remains.
      if (inside[k] != 0) seen_by[k][column] = static_cast<std::int16_t>(ship_id);
    }
  }
}

}  // namespace tamor
