// Which stored texts are tamor's own posts: a gate report is one for a race
// 1 to 11, and never for a recipient that is no race (0, 12, -1, the ends of
// 16 bits), nor cut short; the announcement is one whoever receives it.
#include "messages/message_recognition.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "hostdata/tables.h"
#include "messages/message_composition.h"
#include "messages/message_format.h"

namespace tamor {
namespace {

std::string StoredReport(int gate_id, std::int16_t owner, int race, std::int16_t ship,
                         std::int16_t x, std::int16_t y) {
  GateTable gates;
  GateEntry& gate = gates[gate_id];
  gate.owner = owner;
  gate.x = x;
  gate.y = y;
  gate.seen_by[static_cast<std::size_t>(race)] = ship;
  std::string text;
  ComposeGateReportInto(text, gates, gate_id, race);
  EncodeMessageInPlace(text);
  return text;
}

TEST(MessageRecognition, AReportIsOneForARaceOnly) {
  struct Where {
    std::int16_t ship, x, y;
  };
  // Numbers of one digit to five, either sign.
  const Where places[] = {{123, 1500, -200}, {500, 32767, -32768}, {1, 0, 10000}, {45, -9, 7}};
  for (const int gate_id : {1, 7, 99}) {
    const std::int16_t owner = gate_id == 1 ? kAncientGateOwner : 4;
    for (const Where& w : places) {
      for (int race = 1; race <= kRaces; ++race) {
        SCOPED_TRACE("gate " + std::to_string(gate_id) + ", race " + std::to_string(race) +
                     ", ship " + std::to_string(w.ship) + " at " + std::to_string(w.x) + "," +
                     std::to_string(w.y));
        const std::string stored = StoredReport(gate_id, owner, race, w.ship, w.x, w.y);
        const Post post = Recognise(stored, race);
        EXPECT_EQ(post.kind, PostKind::kGateReport);
        EXPECT_EQ(post.gate_id, gate_id);
        for (const int other : {0, 12, -1, -32768, 32767}) {
          EXPECT_EQ(Recognise(stored, other).kind, PostKind::kOther) << "as for " << other;
        }
      }
    }
  }
}

TEST(MessageRecognition, AReportCutShortIsNone) {
  // Every text that a report begins with, up to the whole less its last
  // byte: some of its numbers are not there.
  for (const int gate_id : {1, 7}) {
    const std::string stored =
        StoredReport(gate_id, gate_id == 1 ? kAncientGateOwner : 4, 3, 123, 1500, -200);
    for (std::size_t n = 0; n < stored.size(); ++n) {
      EXPECT_EQ(Recognise(stored.substr(0, n), 3).kind, PostKind::kOther)
          << "gate " << gate_id << ", " << n << " bytes";
    }
  }
}

TEST(MessageRecognition, TheAnnouncementIsOneForAnyRecipient) {
  std::string stored;
  ComposeAnnouncementInto(stored, 81);
  EncodeMessageInPlace(stored);
  for (const int race : {1, 11, 0, 12, -1}) {
    EXPECT_EQ(Recognise(stored, race).kind, PostKind::kAnnouncement) << race;
  }
}

}  // namespace
}  // namespace tamor
