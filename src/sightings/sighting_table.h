// The table of owners and sighting ships in the run log.
#pragma once

#include "hostdata/tables.h"
#include "run/report_line.h"
#include "run/text.h"

namespace tamor {

// One row of the table for gate g (the gate's Owner is not 0).
Text SightingRow(const GateTable& gates, int gate_id);
// The block: a blank line, the header and an empty line, a row per gate
// whose Owner is not 0, a blank line; to the log only.
void LogSightingTable(Report& r, const GateTable& gates);

}  // namespace tamor
