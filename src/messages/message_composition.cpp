#include "messages/message_composition.h"

#include <initializer_list>

#include "messages/message_files.h"
#include "run/version.h"

namespace tamor {

namespace {

// The lines joined by CR alone; no CR after the last.
Text JoinLines(std::initializer_list<Text> lines) {
  Text text;
  bool first = true;
  for (const Text& line : lines) {
    if (!first) text += CR;
    text += line;
    first = false;
  }
  return text;
}

}  // namespace

Text AnnouncementText(std::int16_t sight_range) {
  return JoinLines({
                          "<<< Jump Gate Visibility >>>",
                          "",
                          Text(">>>  ") + kVersionText + "  <<<",
                          "   Public Domain",
                          "",
                          "Enemy Jump Gates",
                          "are no longer invisible to DOS Clients",
                          "",
                          "Opponent's 'short cuts' will be visible",
                          "if not beyond" + NumberText(sight_range) + "LY far away a ship of us",
                          "",
                          kCreditText,
                      });
}

Text GateReportText(const GateTable& gates, int gate_id, int race) {
  const GateEntry& gate = gates[gate_id];
  const Text from = "From: ship ID# " + NumberText(gate.seen_by[race]);
  const Text id = ">>>  ID# " + NumberText(gate_id) + "  <<<";
  const Text at = "at (" + NumberText(gate.x) + "," + NumberText(gate.y) + ")";
  if (gate_id == kAncientGateId) {
    return JoinLines({"<<< Jump Gate Details >>>", "", "", from, "",
                         "Your host has configured the Ancient", id, "",
                         "It is steadly located " + at, "",
                         "and it cannot be destroyed in any way!"});
  }
  return JoinLines({"<<< Jump Gate Details >>>", "", "", from, "",
                       "We have flushed out another Jump Gate", id, "",
                       "It seems to be located " + at, "", "Reliable source assures us",
                       "it was created by race: " + NumberText(gate.owner)});
}

void ComposeAnnouncement(Disk& disk, const MessageFiles& files, std::int16_t sight_range) {
  const Text encoded = EncodeMessage(AnnouncementText(sight_range));
  for (int race = 1; race <= kRaces; ++race) PostMessage(disk, files, race, encoded);
}

void ComposeGateReport(Disk& disk, const MessageFiles& files, const GateTable& gates,
                       int gate_id, int race) {
  PostMessage(disk, files, race, EncodeMessage(GateReportText(gates, gate_id, race)));
}

std::int16_t MessagePhase(Disk& disk, const Text& game_dir, const GateTable& gates,
                          std::int16_t sight_range) {
  const MessageFiles files = MessageFilesIn(game_dir);
  std::int16_t messages_sent = 0;
  ComposeAnnouncement(disk, files, sight_range);
  for (int gate_id = 1; gate_id <= kGateIds; ++gate_id) {
    if (gates[gate_id].owner <= 0) continue;
    for (int race = 1; race <= kRaces; ++race) {
      if (gates[gate_id].seen_by[race] == 0) continue;
      ComposeGateReport(disk, files, gates, gate_id, race);
      ++messages_sent;
    }
  }
  return messages_sent;
}

}  // namespace tamor
