// The listing at the bounds of what it reads and says: entries whose text
// lies nowhere (a length of 0 or less, a position below 1), a queue that
// repeats its first entry at its end, an index longer than Count, and the
// line that counts the findings not listed; each compared as whole lines
// and whole JSON objects.
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/host_records.h"
#include "support/tamor_messages_expected.h"

namespace tamor::tamor_messages {
namespace {

// The game directory "g" as the reports name it.
const std::string kG = tamor::testing::tamor_messages::GivenDir("g");

using nlohmann::json;
using tamor::testing::FakeDisk;
using tamor::testing::Int16Bytes;
using tamor::testing::MessagePointer;
using namespace tamor::testing::tamor_messages;

// The disk holds these two files and nothing of a game, which is enough for a listing. The bytes
// go in as given: callers encode texts with Stored and put Count in front of the entries.
FakeDisk QueueOf(const std::string& mess, const std::string& pointers) {
  FakeDisk disk;
  disk.files["G\\MESS.EXT"].bytes = mess;
  disk.files["G\\MESSPNT.EXT"].bytes = pointers;
  return disk;
}

TEST(QueueListingBounds, EntriesWhoseTextLiesNowhereHaveNoText) {
  // Every entry but the first names no text of MESS.EXT.
  const std::string mess = Stored("first") + Stored("rest of the file");
  // "first" fills positions 1 to 5 and the other text 6 to 21. Entries 2 and 5 start where that
  // second text does but have lengths -1 and 0; entries 3 and 4 have its length of 16 but start at
  // 0 and -5. So each fails through one field alone. The index is 2 + 5 * 8 = 42 bytes long.
  std::string pointers = Int16Bytes(5) + MessagePointer(1, 1, 5) + MessagePointer(2, 6, -1) +
                         MessagePointer(3, 0, 16) + MessagePointer(4, -5, 16) +
                         MessagePointer(5, 6, 0);
  FakeDisk disk = QueueOf(mess, pointers);
  const Result text = Inspect(disk, {"g"});
  EXPECT_EQ(text.status, 1);
  EXPECT_TRUE(text.out.starts_with("" + kG +
                                   "MESSPNT.EXT: 42 bytes, Count 5\n"
                                   "" +
                                   kG +
                                   "MESS.EXT: 21 bytes\n"
                                   "\n"
                                   "Entry 1: race 1, position 1, length 5\n"
                                   "    first\n"
                                   "\n"
                                   "Entry 2: race 2, position 6, length -1\n"
                                   "\n"
                                   "Entry 3: race 3, position 0, length 16\n"
                                   "\n"
                                   "Entry 4: race 4, position -5, length 16\n"
                                   "\n"
                                   "Entry 5: race 5, position 6, length 0\n"
                                   "\n"
                                   "Check: "))
      << text.out;
  // The listing must not fall back on the bytes near a bad position: none of the second text may
  // show up, even though two entries start exactly at it.
  EXPECT_EQ(text.out.find("rest of the file"), std::string::npos) << text.out;
  ExpectOnlyReads(disk);

  const Result js = Inspect(disk, {"--json", "g"});
  const json doc = json::parse(js.out);
  ASSERT_EQ(doc["entries"].size(), 5U);
  EXPECT_EQ(
      doc["entries"][0],
      json({{"number", 1}, {"race", 1}, {"position", 1}, {"length", 5}, {"lines", {"first"}}}));
  // json::array() is spelled out because empty braces would make null, and an entry without text
  // has an empty list of lines.
  EXPECT_EQ(
      doc["entries"][1],
      json(
          {{"number", 2}, {"race", 2}, {"position", 6}, {"length", -1}, {"lines", json::array()}}));
  EXPECT_EQ(
      doc["entries"][2],
      json(
          {{"number", 3}, {"race", 3}, {"position", 0}, {"length", 16}, {"lines", json::array()}}));
  EXPECT_EQ(doc["entries"][3], json({{"number", 4},
                                     {"race", 4},
                                     {"position", -5},
                                     {"length", 16},
                                     {"lines", json::array()}}));
}

TEST(QueueListingBounds, AQueueThatRepeatsItsFirstEntryAtItsEnd) {
  // Entries A B C A, and a fifth entry beyond Count that repeats B.
  const std::string a = Stored("alpha"), b = Stored("beta"), c = Stored("gamma");
  const std::string mess = a + b + c + a;
  // The four texts lie at 1 to 5, 6 to 9, 10 to 14 and 15 to 19. Count is 4, so 2 + 4 * 8 = 34
  // bytes are needed and the fifth entry makes up the 8 left over.
  const std::string pointers = Int16Bytes(4) + MessagePointer(1, 1, 5) + MessagePointer(2, 6, 4) +
                               MessagePointer(3, 10, 5) + MessagePointer(1, 15, 5) +
                               MessagePointer(2, 6, 4);
  FakeDisk disk = QueueOf(mess, pointers);
  const Result text = Inspect(disk, {"g"});
  EXPECT_EQ(text.status, 1);
  // The entry beyond Count is reported as spare bytes and nothing else. Were it read as an entry,
  // it would overlap entry 2, whose position and length it shares, and add a finding.
  EXPECT_TRUE(
      text.out.ends_with("\nCheck: 2 findings\n"
                         "MESSPNT.EXT is 42 bytes long, Count 4 needs 34: 8 bytes lie "
                         "beyond entry 4\n"
                         "entry 4 repeats entry 1: the same message queued twice (a "
                         "second run in one turn?)\n"))
      << text.out;
  const Result js = Inspect(disk, {"--json", "g"});
  const json doc = json::parse(js.out);
  ASSERT_EQ(doc["entries"].size(), 4U);
  ASSERT_EQ(doc["check"]["findings"].size(), 2U);
  // The numbers run from the original to its copy, while the message names the copy first.
  EXPECT_EQ(doc["check"]["findings"][1],
            json({{"kind", "queued-twice"},
                  {"entries", {1, 4}},
                  {"message",
                   "entry 4 repeats entry 1: the same message queued twice (a second run in one "
                   "turn?)"}}));
}

TEST(QueueListingBounds, FindingsBeyondTheListedOnesAreCountedOnce) {
  // 100 findings of a kind are listed whole; the 101st and on are counted.
  for (const int entries : {100, 101, 102}) {
    // Names the number of entries in each failure below, which would otherwise look alike for the
    // three rounds.
    SCOPED_TRACE(std::to_string(entries) + " entries for race 12");
    std::string pointers = Int16Bytes(static_cast<std::int16_t>(entries));
    // Every entry points at the same single byte, so the queue also has overlaps and repeats. The
    // checks below therefore pick out the findings of one kind.
    for (int k = 0; k < entries; ++k) pointers += MessagePointer(12, 1, 1);
    FakeDisk disk = QueueOf(Stored("x"), pointers);
    const Result js = Inspect(disk, {"--json", "g"});
    EXPECT_EQ(js.status, 1);
    const json doc = json::parse(js.out);
    const json& findings = doc["check"]["findings"];
    // 0, 1 and 2 for the three rounds: just at the limit, one beyond it, and two beyond it to show
    // that the rest share one line.
    const std::size_t rest = static_cast<std::size_t>(entries) - 100;
    // The same text 101 times is a repeat too: only the race findings here.
    std::vector<json> race;
    for (const json& f : findings) {
      if (f["kind"] == "no-such-race") race.push_back(f);
    }
    // The counting line is a finding of the same kind in the document, so 101 and 102 entries both
    // give 101 items, and 100 entries give 100.
    ASSERT_EQ(race.size(), 100U + (rest != 0 ? 1U : 0U)) << js.out;
    EXPECT_EQ(race[0], json({{"kind", "no-such-race"},
                             {"entries", {1}},
                             {"message", "entry 1: recipient 12 is not a race from 1 to 11"}}));
    EXPECT_EQ(race[99], json({{"kind", "no-such-race"},
                              {"entries", {100}},
                              {"message", "entry 100: recipient 12 is not a race from 1 to 11"}}));
    // The counting line is told from the others by its key not_listed, and its list of entries is
    // empty because it speaks for several.
    if (rest != 0) {
      EXPECT_EQ(race[100], json({{"kind", "no-such-race"},
                                 {"entries", json::array()},
                                 {"message", "and " + std::to_string(rest) +
                                                 " more findings of this kind, not listed"},
                                 {"not_listed", rest}}));
    }
    const Result text = Inspect(disk, {"g"});
    // With 100 entries this looks for "and 0 more findings", which must not be printed. The line
    // break in front keeps the number whole: the overlaps have a counting line of their own, and
    // part of its number must not match.
    EXPECT_EQ(
        text.out.find("\nand " + std::to_string(rest) + " more findings") != std::string::npos,
        rest != 0)
        << text.out;
  }
}

}  // namespace
}  // namespace tamor::tamor_messages

namespace tamor::tamor_messages {
namespace {

// A stored byte is the code plus 13, so byte 0 is code -13, 22 is 9 and 255 is 242. The text is
// built from a list of bytes because its first one is 0, which would end a string made from a
// plain literal.
TEST(QueueListingBounds, CodesOutsideThePrintableOnesShowAsTheirNumbers) {
  // Stored bytes for the codes -13, -1, 0, 9, 10, 31, 127, 199 and 242.
  const std::string stored = {0,
                              12,
                              13,
                              22,
                              23,
                              44,
                              static_cast<char>(140),
                              static_cast<char>(212),
                              static_cast<char>(255)};
  FakeDisk disk;
  disk.files["G\\MESS.EXT"].bytes = stored;
  // The length comes from the string itself, whose size counts the zero byte: 9.
  disk.files["G\\MESSPNT.EXT"].bytes =
      Int16Bytes(1) + MessagePointer(1, 1, static_cast<std::int16_t>(stored.size()));
  const Result r = Inspect(disk, {"g"});
  // Codes 9 and 10 appear as numbers too, so a tab or a line feed in a message cannot shift or
  // break the line it is shown on.
  EXPECT_NE(r.out.find("\nEntry 1: race 1, position 1, length 9\n"
                       "    <-13><-1><0><9><10><31><127><199><242>\n"),
            std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace tamor::tamor_messages
