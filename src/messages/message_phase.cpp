#include "messages/message_phase.h"

#include <cstddef>
#include <string>

#include "messages/message_composition.h"
#include "messages/message_format.h"

namespace tamor {

namespace {

// Room for any message of the run, reserved once.
constexpr std::size_t kMessageReserve = 512;

}  // namespace

void PostAnnouncement(Disk& disk, const MessageFiles& files, std::int16_t sight_range,
                      std::string& message) {
  ComposeAnnouncementInto(message, sight_range);
  EncodeMessageInPlace(message);
  for (int race = 1; race <= kRaces; ++race) PostMessageBytes(disk, files, race, message);
}

std::int16_t MessagePhase(Disk& disk, const Text& game_dir, const GateTable& gates,
                          std::int16_t sight_range) {
  const MessageFiles files = MessageFilesIn(game_dir);
  // Every message of the phase is made in this one buffer.
  std::string message;
  message.reserve(kMessageReserve);
  // A gate's reports differ only in the sighting ship's number: the encoded
  // text after it is made once per gate, the text before it is the same for
  // every gate.
  std::string tail;
  tail.reserve(kMessageReserve);
  std::string number;
  std::int16_t messages_sent = 0;
  RequireOneSpellingEach(disk, files);
  PostAnnouncement(disk, files, sight_range, message);
  for (int gate_id = 1; gate_id <= kGateIds; ++gate_id) {
    const GateEntry& gate = gates[gate_id];
    if (!GateCanBeSighted(gate)) continue;
    bool composed = false;
    for (int race = 1; race <= kRaces; ++race) {
      const std::int16_t ship = gate.seen_by[static_cast<std::size_t>(race)];
      if (ship == 0) continue;
      number.clear();
      AppendNumberText(number, ship);
      if (!composed) {
        ComposeGateReportInto(message, gates, gate_id, race);
        EncodeMessageInPlace(message);
        tail.assign(message, kReportHead.size() + number.size());
        composed = true;
      } else {
        EncodeMessageInPlace(number);
        message.resize(kReportHead.size());  // the encoded head
        message += number;
        message += tail;
      }
      PostMessageBytes(disk, files, race, message);
      ++messages_sent;
    }
  }
  return messages_sent;
}

}  // namespace tamor
