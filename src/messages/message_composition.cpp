/*
 * Builds the plain, unencoded texts that the message phase posts. Both functions write through
 * MessageLines, which clears the caller's string when constructed and then appends to it by
 * reference, so one buffer can serve message after message. Encoding comes afterwards, in place.
 */
#include "messages/message_composition.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "ground/version.h"
#include "messages/message_format.h"

namespace tamor {

namespace {

// A message made line by line in one buffer: lines joined by CR alone, no
// CR after the last.
class MessageLines {
 public:
  explicit MessageLines(std::string& out) : out_(out) { out_.clear(); }
  // Starts the next line.
  MessageLines& Line() {
    // A flag, not a test for empty text, marks the first line, so that even an empty first line is
    // followed by a CR.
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
  // kReportHead carries its own CRs and goes in as one piece, with the ship's number straight
  // after it. MessagePhase relies on this: it cuts the encoded report after head and number and
  // reuses the rest for the gate's other races, so nothing further down may depend on `race`.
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

}  // namespace tamor
