// Which race's ships see which gate: the `seen_by` cells of GateTable.
#pragma once

#include <cstdint>

#include "hostdata/tables.h"

namespace tamor {

// Gate 1's `seen_by` is 999 for races 1 to 11, whatever later lands in entry 1.
void PresetAncientSightings(GateTable& gates);
// Every live ship (ids ascending) against every live gate (ids ascending);
// writes `seen_by` only.
void ComputeSightings(GateTable& gates, const ShipTable& ships, std::int16_t sight_range);
// Records the ship for its race at the gate when it lies in the gate's box.
void CheckSighting(GateTable& gates, const ShipTable& ships, std::int16_t sight_range, int ship_id,
                   int gate_id);

// The box around a gate at (x, y) in which a ship sights it, bounds
// included: each bound the gate's coordinate less or plus the range, in
// wrapping 16-bit arithmetic. Bounds that wrap come out of order, and such a
// box holds no ship.
struct SightBounds {
  std::int16_t low_x, high_x, low_y, high_y;
};
SightBounds SightBoundsOf(std::int16_t x, std::int16_t y, std::int16_t sight_range);

// a + b and a - b in 16-bit two's complement, wrapping at the type's limits.
std::int16_t WrapAdd16(std::int16_t a, std::int16_t b);
std::int16_t WrapSub16(std::int16_t a, std::int16_t b);

}  // namespace tamor
