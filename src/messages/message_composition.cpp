#include "messages/message_composition.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "ground/version.h"
#include "messages/message_format.h"
#include "messages/message_queue.h"

namespace tamor {

namespace {

// Room for any message of the run, reserved once.
constexpr std::size_t kMessageReserve = 512;

// A message made line by line in one buffer: lines joined by CR alone, no
// CR after the last.
class MessageLines {
 public:
  explicit MessageLines(std::string& out) : out_(out) { out_.clear(); }
  // Starts the next line.
  MessageLines& Line() {
    if (!first_) out_ += CR;
    first_ = false;
    return *this;
  }
  MessageLines& Line(std::string_view text) { return Line().Add(text); }
  MessageLines& Add(std::string_view text) {
    out_ += text;
    return *this;
  }
  MessageLines& Number(int n) {
    AppendNumberText(out_, n);
    return *this;
  }

 private:
  std::string& out_;
  bool first_ = true;
};

}  // namespace

void ComposeAnnouncementInto(std::string& out, std::int16_t sight_range) {
  MessageLines(out)
      .Line(kAnnouncementHead)
      .Line("")
      .Line(">>>  ")
      .Add(kVersionText)
      .Add("  <<<")
      .Line("   Public Domain")
      .Line("")
      .Line("Enemy Jump Gates")
      .Line("are no longer invisible to DOS Clients")
      .Line("")
      .Line("Opponent's 'short cuts' will be visible")
      .Line("if not beyond")
      .Number(sight_range)
      .Add("LY far away a ship of us")
      .Line("")
      .Line(kCreditText);
}

void ComposeGateReportInto(std::string& out, const GateTable& gates, int gate_id, int race) {
  const GateEntry& gate = gates[gate_id];
  const bool ancient = gate_id == kAncientGateId;
  MessageLines m(out);
  m.Line(kReportHead)
      .Number(gate.seen_by[static_cast<std::size_t>(race)])
      .Line("")
      .Line(ancient ? "Your host has configured the Ancient"
                    : "We have flushed out another Jump Gate")
      .Line(">>>  ID# ")
      .Number(gate_id)
      .Add("  <<<")
      .Line("")
      .Line(ancient ? "It is steadly located " : "It seems to be located ")
      .Add("at (")
      .Number(gate.x)
      .Add(",")
      .Number(gate.y)
      .Add(")")
      .Line("");
  if (ancient) {
    m.Line("and it cannot be destroyed in any way!");
  } else {
    m.Line("Reliable source assures us").Line("it was created by race: ").Number(gate.owner);
  }
}

void ComposeAnnouncement(Disk& disk, const MessageFiles& files, std::int16_t sight_range,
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
  ComposeAnnouncement(disk, files, sight_range, message);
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
