// Which race's ships see which gate: the SeenBy cells of GateTable.
#pragma once

#include "run/run_state.h"

namespace tamor {

// Gate 1's SeenBy is 999 for races 1 to 11, whatever later lands in entry 1.
void PresetAncientSightings(RunState& s);
// Every live ship (ids ascending) against every live gate (ids ascending).
void ComputeSightings(RunState& s);
// Records ship s for its race at gate g when it lies in the gate's box.
void CheckSighting(RunState& s, int ship_id, int gate_id);

// a + b and a - b in 16-bit two's complement, wrapping at the type's limits.
std::int16_t WrapAdd16(std::int16_t a, std::int16_t b);
std::int16_t WrapSub16(std::int16_t a, std::int16_t b);

}  // namespace tamor
