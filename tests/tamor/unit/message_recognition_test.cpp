// Which stored texts are tamor's own posts: a gate report is one for a race
// 1 to 11, and never for a recipient that is no race (0, 12, -1, the ends of
// 16 bits); the announcement is one whoever receives it.
#include "messages/message_recognition.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "hostdata/tables.h"
#include "messages/message_composition.h"
#include "messages/message_format.h"

namespace tamor {
namespace {

std::string StoredReport(int gate_id, std::int16_t owner, int race, std::int16_t ship) {
  GateTable gates;
  GateEntry& gate = gates[gate_id];
  gate.owner = owner;
  gate.x = 1500;
  gate.y = -200;
  gate.seen_by[static_cast<std::size_t>(race)] = ship;
  std::string text;
  ComposeGateReportInto(text, gates, gate_id, race);
  EncodeMessageInPlace(text);
  return text;
}

TEST(MessageRecognition, AReportIsOneForARaceOnly) {
  for (const int gate_id : {1, 7, 99}) {
    const std::int16_t owner = gate_id == 1 ? kAncientGateOwner : 4;
    for (int race = 1; race <= kRaces; ++race) {
      SCOPED_TRACE("gate " + std::to_string(gate_id) + ", race " + std::to_string(race));
      const std::string stored = StoredReport(gate_id, owner, race, 123);
      const Post post = Recognise(stored, race);
      EXPECT_EQ(post.kind, PostKind::kGateReport);
      EXPECT_EQ(post.gate_id, gate_id);
      for (const int other : {0, 12, -1, -32768, 32767}) {
        EXPECT_EQ(Recognise(stored, other).kind, PostKind::kOther) << "as for " << other;
      }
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
