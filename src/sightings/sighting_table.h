// The table of owners and sighting ships in the run log.
#pragma once

#include "run/run_state.h"

namespace tamor {

// One row of the table for gate g (the gate's Owner is not 0).
Text SightingRow(const RunState& s, int gate_id);
// The block: a blank line, the header and an empty line, a row per gate
// whose Owner is not 0, a blank line; to the log only.
void LogSightingTable(RunState& s);

}  // namespace tamor
