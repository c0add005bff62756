// The announcement and the gate reports, and the message phase that posts them.
#pragma once

#include "run/run_state.h"
#include "run/text.h"

namespace tamor {

// The 12 lines of the announcement, separated by CR.
Text AnnouncementText(const RunState& s);
// The report of gate g for race r.
Text GateReportText(const RunState& s, int gate_id, int race);

// Encodes the announcement once and posts it to races 1 to 11.
void ComposeAnnouncement(RunState& s);
// Composes, encodes, counts and posts the report of gate g for race r.
void ComposeGateReport(RunState& s, int gate_id, int race);
// The announcement, then a report per gate and sighting race, in id order.
void MessagePhase(RunState& s);

}  // namespace tamor
