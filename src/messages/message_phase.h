// The message phase: the announcement and the gate reports posted to the
// queue.
#pragma once

#include <cstdint>
#include <string>

#include "ground/text.h"
#include "hostdata/tables.h"
#include "messages/message_queue.h"
#include "platform/disk.h"

namespace tamor {

// Makes the announcement in `message` (the message phase's one buffer),
// encodes it once and posts it to races 1 to 11.
void PostAnnouncement(Disk& disk, const MessageFiles& files, std::int16_t sight_range,
                      std::string& message);
// The announcement, then a report per gate and sighting race, in id order;
// gives `messages_sent`, the number of reports.
std::int16_t MessagePhase(Disk& disk, const Text& game_dir, const GateTable& gates,
                          std::int16_t sight_range);

}  // namespace tamor
