// The announcement and the gate reports, and the message phase that posts them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ground/text.h"
#include "hostdata/tables.h"
#include "messages/message_queue.h"
#include "platform/disk.h"

namespace tamor {

// The announcement (12 lines separated by CR) and the report of gate
// `gate_id` for `race`, made in `out` (its bytes replaced).
void ComposeAnnouncementInto(std::string& out, std::int16_t sight_range);
void ComposeGateReportInto(std::string& out, const GateTable& gates, int gate_id, int race);

// The announcement's first line.
inline constexpr std::string_view kAnnouncementHead = "<<< Jump Gate Visibility >>>";
// The first characters of every gate report, up to the sighting ship's number.
inline constexpr std::string_view kReportHead = "<<< Jump Gate Details >>>\r\r\rFrom: ship ID# ";

// Makes the announcement in `message` (the message phase's one buffer),
// encodes it once and posts it to races 1 to 11.
void ComposeAnnouncement(Disk& disk, const MessageFiles& files, std::int16_t sight_range,
                         std::string& message);
// The announcement, then a report per gate and sighting race, in id order;
// gives `messages_sent`, the number of reports.
std::int16_t MessagePhase(Disk& disk, const Text& game_dir, const GateTable& gates,
                          std::int16_t sight_range);

}  // namespace tamor
