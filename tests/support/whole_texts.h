// The product's texts and posts as whole values, the form the tests compare:
// each made of the product's own functions that the run uses on its buffers.
#pragma once

#include <cstdint>

#include "ground/text.h"
#include "hostdata/tables.h"
#include "messages/message_queue.h"
#include "platform/disk.h"

namespace tamor {

// The 12 lines of the announcement, separated by CR.
Text AnnouncementText(std::int16_t sight_range);
// The report of gate g for race r.
Text GateReportText(const GateTable& gates, int gate_id, int race);
// The stored form of a text (EncodeMessageInPlace on a copy).
Text EncodeMessage(const Text& message);
// Appends one encoded text for one race to both files.
void PostMessage(Disk& disk, const MessageFiles& files, int race, const Text& encoded);
// The one-character text of a code; outside 0 to 255 raises 5.
Text CharText(int code);

}  // namespace tamor
