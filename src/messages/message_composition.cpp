#include "messages/message_composition.h"

#include <initializer_list>

#include "messages/message_files.h"
#include "run/version.h"

namespace tamor {

namespace {

// The lines joined by CR alone; no CR after the last.
Text JoinLines(const RunState& s, std::initializer_list<Text> lines) {
  Text text;
  bool first = true;
  for (const Text& line : lines) {
    if (!first) text += s.cr;
    text += line;
    first = false;
  }
  return text;
}

}  // namespace

Text AnnouncementText(const RunState& s) {
  return JoinLines(s, {
                          "<<< Jump Gate Visibility >>>",
                          "",
                          Text(">>>  ") + kVersionText + "  <<<",
                          "   Public Domain",
                          "",
                          "Enemy Jump Gates",
                          "are no longer invisible to DOS Clients",
                          "",
                          "Opponent's 'short cuts' will be visible",
                          "if not beyond" + NumberText(s.sight_range) + "LY far away a ship of us",
                          "",
                          kCreditText,
                      });
}

Text GateReportText(const RunState& s, int gate_id, int race) {
  const GateEntry& gate = s.gates[gate_id];
  const Text from = "From: ship ID# " + NumberText(gate.seen_by[race]);
  const Text id = ">>>  ID# " + NumberText(gate_id) + "  <<<";
  const Text at = "at (" + NumberText(gate.x) + "," + NumberText(gate.y) + ")";
  if (gate_id == kAncientGateId) {
    return JoinLines(s, {"<<< Jump Gate Details >>>", "", "", from, "",
                         "Your host has configured the Ancient", id, "",
                         "It is steadly located " + at, "",
                         "and it cannot be destroyed in any way!"});
  }
  return JoinLines(s, {"<<< Jump Gate Details >>>", "", "", from, "",
                       "We have flushed out another Jump Gate", id, "",
                       "It seems to be located " + at, "", "Reliable source assures us",
                       "it was created by race: " + NumberText(gate.owner)});
}

void ComposeAnnouncement(RunState& s) {
  const Text encoded = EncodeMessage(AnnouncementText(s));
  for (int race = 1; race <= kRaces; ++race) PostMessage(s, race, encoded);
}

void ComposeGateReport(RunState& s, int gate_id, int race) {
  const Text encoded = EncodeMessage(GateReportText(s, gate_id, race));
  ++s.messages_sent;
  PostMessage(s, race, encoded);
}

void MessagePhase(RunState& s) {
  s.messpnt_path = s.game_dir + "MESSPNT.EXT";
  s.mess_path = s.game_dir + "MESS.EXT";
  ComposeAnnouncement(s);
  for (int gate_id = 1; gate_id <= kGateIds; ++gate_id) {
    if (s.gates[gate_id].owner <= 0) continue;
    for (int race = 1; race <= kRaces; ++race) {
      if (s.gates[gate_id].seen_by[race] != 0) ComposeGateReport(s, gate_id, race);
    }
  }
}

}  // namespace tamor
