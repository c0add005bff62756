// The announcement and the gate reports: their exact texts and lengths, the
// order of the posts and what MessagesSent counts.
#include "messages/message_composition.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "ground/version.h"
#include "messages/message_format.h"
#include "messages/message_phase.h"
#include "messages/message_queue.h"
#include "sightings/sighting_computation.h"
#include "support/host_records.h"
#include "support/pointer_file.h"
#include "support/run_error_of.h"
#include "support/run_harness.h"
#include "support/whole_texts.h"

namespace tamor {
namespace {

using testing::FakeDisk;
using testing::PhaseFixture;
using testing::RunOn;

// Lines separated by CR alone, none after the last.
std::string CrLines(std::initializer_list<std::string> lines) {
  std::string text;
  // The flag, not text.empty(), decides where a separator goes, so an empty line still gets its
  // CR: {"a", "", "b"} gives "a\r\rb", and a list that began with "" would start with a CR.
  bool first = true;
  for (const std::string& line : lines) {
    if (!first) text += '\r';
    text += line;
    first = false;
  }
  return text;
}

// Twelve lines, of which only the tenth varies, so a caller passes that line whole. The credit
// line comes from the constant itself, so these tests do not fix its wording.
std::string Announcement(const std::string& range_line) {
  return CrLines({"<<< Jump Gate Visibility >>>", "", ">>>  TAMOR 2.1b  <<<", "   Public Domain",
                  "", "Enemy Jump Gates", "are no longer invisible to DOS Clients", "",
                  "Opponent's 'short cuts' will be visible", range_line, "", kCreditText});
}

// The report of the ancient gate at (1500, 2000) to a race with no ship near it.
const std::string kAncientReport = CrLines(
    {"<<< Jump Gate Details >>>", "", "", "From: ship ID#  999", "",
     "Your host has configured the Ancient", ">>>  ID#  1  <<<", "",
     "It is steadly located at ( 1500, 2000)", "", "and it cannot be destroyed in any way!"});

// One post as the host reads it back: recipient and decoded text.
struct Post {
  int recipient;
  std::string text;
  // The defaulted comparison lets EXPECT_EQ compare whole vectors of posts, so a wrong recipient,
  // text, order or number of posts fails in one check.
  bool operator==(const Post&) const = default;
};

// Walks the pointer file's entries in order, cuts each text out of the text file by its entry and
// decodes it. The result therefore lists the posts in the order they were made.
std::vector<Post> ReadPosts(const FakeDisk& disk, const std::string& dir) {
  const std::string& pointers = disk.Bytes(dir + "MESSPNT.EXT");
  const std::string& texts = disk.Bytes(dir + "MESS.EXT");
  const testing::PointerFile file = testing::ParsePointerFile(pointers);
  // Two bytes of Count and eight for each entry, with nothing after them. EXPECT is used because
  // the ASSERT macros return without a value and so cannot stand in a function that returns one.
  EXPECT_EQ(pointers.size(), 2u + 8u * static_cast<std::size_t>(file.count));
  std::vector<Post> posts;
  for (int k = 0; k < file.count; ++k) {
    const testing::PointerEntry& entry = file.entries.at(static_cast<std::size_t>(k));
    posts.push_back({entry.recipient, testing::Decoded(testing::EntryBytes(texts, entry))});
  }
  return posts;
}

TEST(Announcement, WorkedExampleWithRange81) {
  PhaseFixture f;
  const Text text = AnnouncementText(81);
  EXPECT_EQ(text.bytes(), Announcement("if not beyond 81LY far away a ship of us"));
  // The seven filled lines before the credit come to 197 characters, and the twelve lines need 11
  // CRs: 197 + 11 = 208.
  EXPECT_EQ(text.size(), 208 + std::strlen(kCreditText));
}

TEST(Announcement, RangeInLineTenAndLength) {
  struct Case {
    std::int16_t range;
    std::string line;
  };
  // NumberText puts a blank before a number that is not negative, and the minus sign takes that
  // blank's place. That is why "beyond 0LY" has a space and "beyond-5LY" has none; the range goes
  // into the text without being limited to sensible values.
  const Case cases[] = {{0, "if not beyond 0LY far away a ship of us"},
                        {-5, "if not beyond-5LY far away a ship of us"},
                        {100, "if not beyond 100LY far away a ship of us"},
                        {-32768, "if not beyond-32768LY far away a ship of us"}};
  for (const Case& c : cases) {
    PhaseFixture f;
    const Text text = AnnouncementText(c.range);
    EXPECT_EQ(text.bytes(), Announcement(c.line)) << c.range;
    // 205 is the length without the number. Range 81 adds the three characters " 81" and gives the
    // 208 of the worked example; -32768 adds six and gives 211.
    EXPECT_EQ(text.size(), 205 + NumberText(c.range).size() + std::strlen(kCreditText));
  }
}

TEST(Announcement, CreditLineIsSevenBitWithoutLeadingBlank) {
  const std::string credit = kCreditText;
  // This must stop the test on an empty credit, because front() of an empty string is undefined.
  ASSERT_FALSE(credit.empty());
  EXPECT_NE(credit.front(), ' ');
  // Without the cast, a char type that is signed would turn codes from 128 up into negative
  // numbers, and they would pass the comparison.
  for (char c : credit) EXPECT_LT(static_cast<unsigned char>(c), 128) << credit;
}

TEST(GateReport, AncientGateWorkedExample) {
  PhaseFixture f;
  PresetAncientSightings(f.gates);
  // The braces replace the whole entry, so the preset sightings are handed over again. Left out,
  // seen_by would become zeros and the report could not name ship 999.
  f.gates[1] = {99, 1500, 2000, f.gates[1].seen_by};
  const Text text = GateReportText(f.gates, 1, 4);
  EXPECT_EQ(text.bytes(), kAncientReport);
  // Six filled lines of 172 characters and the 10 CRs between eleven lines.
  EXPECT_EQ(text.size(), 182u);
}

TEST(GateReport, OrdinaryGateWorkedExampleAndItsEncodedBytes) {
  PhaseFixture f;
  f.gates[5].owner = 7;
  f.gates[5].x = 1234;
  f.gates[5].y = 2345;
  f.gates[5].seen_by[3] = 123;
  const Text text = GateReportText(f.gates, 5, 3);
  EXPECT_EQ(text.bytes(), CrLines({"<<< Jump Gate Details >>>", "", "", "From: ship ID#  123", "",
                                   "We have flushed out another Jump Gate", ">>>  ID#  5  <<<", "",
                                   "It seems to be located at ( 1234, 2345)", "",
                                   "Reliable source assures us", "it was created by race:  7"}));
  EXPECT_EQ(text.size(), 199u);

  const std::string encoded = EncodeMessage(text).bytes();
  // "<<< Jump" with 13 added to each code: '<' is 0x3C and becomes 0x49, the blank 0x20 becomes
  // 0x2D, 'J' 0x4A becomes 0x57.
  EXPECT_EQ(encoded.substr(0, 8), "\x49\x49\x49\x2D\x57\x82\x7A\x7D");
  // The heading is 25 characters long, so offset 25 is where the three CRs before "From" start.
  // Each CR, 0x0D, becomes 0x1A, and 'F', 0x46, becomes 0x53.
  EXPECT_EQ(encoded.substr(25, 4), "\x1A\x1A\x1A\x53");  // then "F" of line 4
}

TEST(GateReport, VariantByGateIdAndLengthByItsNumbers) {
  struct Case {
    int gate;
    std::int16_t owner, x, y, ship;
    std::string position_line, last_line;
  };
  const Case cases[] = {
      {8, 2, -20, 300, 7, "It seems to be located at (-20, 300)", "it was created by race:  2"},
      {99, 11, 0, -32768, 500, "It seems to be located at ( 0,-32768)",
       "it was created by race:  11"},
      // Gate id 1 from its own record: the ancient gate's text.
      {1, 3, 10, 10, 999, "It is steadly located at ( 10, 10)",
       "and it cannot be destroyed in any way!"},
      {1, 99, -1, 32767, 17, "It is steadly located at (-1, 32767)",
       "and it cannot be destroyed in any way!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position_line);
    PhaseFixture f;
    GateEntry& gate = f.gates[c.gate];
    // The empty braces zero every sighting, so the ship set next for race 6 is the only one the
    // report can take its number from.
    gate = {c.owner, c.x, c.y, {}};
    gate.seen_by[6] = c.ship;
    const std::string text = GateReportText(f.gates, c.gate, 6).bytes();
    // The surrounding CRs tie each search to a line's ends. Without them a number with extra
    // digits or text after it could still match.
    const std::string from = "\r\rFrom: ship ID# " + NumberText(c.ship).bytes() + "\r";
    const std::string id = "\r>>>  ID# " + NumberText(c.gate).bytes() + "  <<<\r";
    EXPECT_NE(text.find(from), std::string::npos) << text;
    EXPECT_NE(text.find(id), std::string::npos) << text;
    EXPECT_NE(text.find("\r" + c.position_line + "\r"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - c.last_line.size()), c.last_line);
    std::size_t numbers = NumberText(c.ship).size() + NumberText(c.gate).size() +
                          NumberText(c.x).size() + NumberText(c.y).size();
    // The gate id alone picks the text: the case with id 1 and owner 3 gets the ancient one, which
    // names no owner. Its fixed part is 166 characters, against 181 for an ordinary gate. Gate 8
    // adds " 7", " 8", "-20", " 300" and " 2", 13 characters, for a total of 194.
    if (c.gate == 1) {
      EXPECT_EQ(text.size(), 166 + numbers);
    } else {
      numbers += NumberText(c.owner).size();
      EXPECT_EQ(text.size(), 181 + numbers);
    }
  }
}

TEST(MessagePhase, AnnouncementsThenReportsByGateThenRace) {
  PhaseFixture f;
  // The entries are filled out of id order (3, 7, 4, 6, 99), so the expected order can only come
  // from the phase walking the table by gate id and, within a gate, by race.
  GateTable& gates = f.gates;
  PresetAncientSightings(gates);  // gate 1 has no owner: no report despite its 999s
  gates[3] = {4, 300, 300, {}};
  gates[3].seen_by[1] = 10;
  gates[7] = {2, 700, -700, {}};
  gates[7].seen_by[1] = 11;
  gates[7].seen_by[2] = 12;
  gates[4] = {-3, 400, 400, {}};  // negative owner
  gates[4].seen_by[2] = 5;
  gates[6] = {0, 600, 600, {}};  // no gate
  // A sighting alone is not enough for a report: the owner must be above zero. Gates 4 and 6 both
  // have a ship here and are both left out.
  gates[6].seen_by[3] = 8;
  gates[99] = {1, 990, 990, {}};  // the last gate id, owned by race 1
  gates[99].seen_by[11] = 42;
  const std::int16_t messages_sent = MessagePhase(f.disk, f.game_dir, gates, 30);

  EXPECT_EQ(MessageFilesIn("G\\").text_file.bytes(), "G\\MESS.EXT");
  EXPECT_EQ(MessageFilesIn("G\\").pointer_file.bytes(), "G\\MESSPNT.EXT");
  std::vector<Post> expected;
  const std::string announcement = Announcement("if not beyond 30LY far away a ship of us");
  for (int race = 1; race <= kRaces; ++race) expected.push_back({race, announcement});
  expected.push_back({1, GateReportText(gates, 3, 1).bytes()});
  expected.push_back({1, GateReportText(gates, 7, 1).bytes()});
  expected.push_back({2, GateReportText(gates, 7, 2).bytes()});
  expected.push_back({11, GateReportText(gates, 99, 11).bytes()});
  EXPECT_EQ(ReadPosts(f.disk, "G\\"), expected);
  // The expected reports come from GateReportText itself, so these literals check them
  // independently. Eleven announcements take indexes 0 to 10, then gate 3 for race 1, gate 7 for
  // race 1, and gate 7 for race 2 at index 13.
  EXPECT_NE(expected[13].text.find("From: ship ID#  12\r"), std::string::npos);
  EXPECT_NE(expected[13].text.find(">>>  ID#  7  <<<"), std::string::npos);
  EXPECT_NE(expected.back().text.find(">>>  ID#  99  <<<"), std::string::npos);
  EXPECT_TRUE(expected.back().text.ends_with("\rit was created by race:  1"))
      << expected.back().text;
  // Fifteen posts were made, but the eleven announcements are not counted.
  EXPECT_EQ(messages_sent, 4);
}

// Whole runs: the announcement goes out in every run that reaches the
// message phase; the driver logs the count of gate reports.
std::string RunGame(FakeDisk& disk, const std::string& ufo) {
  // With range 81 none of the ships counts as near a gate at (1500, 2000): ship 2 at (1581, 2082)
  // is 82 away in y alone. The run over the ancient gate relies on this, since it expects ship 999
  // in every report.
  disk.files["G\\JGCONFIG.HST"].bytes = testing::ConfigRecord(81);
  disk.files["G\\UFO.HST"].bytes = ufo;
  disk.files["G\\SHIPXY.HST"].bytes =
      testing::ShipXyFile({{1, {0, 0, 3}}, {2, {1581, 2082, 4}}, {500, {-1500, -2000, 11}}});
  const testing::RunResult result = RunOn(disk, "G");
  EXPECT_EQ(result.status, 0);
  // The total belongs in the log that is returned below and must not reach the screen.
  EXPECT_EQ(result.screen.find("Total sent messages"), std::string::npos);
  return disk.Bytes("G\\TAMOR.LOG");
}

TEST(MessagePhaseRun, NoGateFoundPostsOnlyTheAnnouncements) {
  FakeDisk disk;
  const std::string log = RunGame(disk, testing::UfoRecord("Colony wreck", "", 0, 0));
  std::vector<Post> expected;
  for (int race = 1; race <= kRaces; ++race) {
    expected.push_back({race, Announcement("if not beyond 81LY far away a ship of us")});
  }
  EXPECT_EQ(ReadPosts(disk, "G\\"), expected);
  const std::string last = " Total sent messages: 0\r\n";
  // The sizes are unsigned, so with a log shorter than the expected tail the subtraction would
  // wrap round and substr would throw. ASSERT ends the test before that.
  ASSERT_GE(log.size(), last.size());
  EXPECT_EQ(log.substr(log.size() - last.size()), last);
}

TEST(MessagePhaseRun, OnlyTheAncientGateIsReportedToEveryRace) {
  FakeDisk disk;
  const std::string log = RunGame(disk, testing::AncientGateUfo(1500, 2000));
  std::vector<Post> expected;
  for (int race = 1; race <= kRaces; ++race) {
    expected.push_back({race, Announcement("if not beyond 81LY far away a ship of us")});
  }
  // Races 3, 4 and 11 own the ships of the run and still get the same 999 report as the others.
  // That makes 22 posts, of which the log counts 11.
  for (int race = 1; race <= kRaces; ++race) expected.push_back({race, kAncientReport});
  EXPECT_EQ(ReadPosts(disk, "G\\"), expected);
  const std::string last = " Total sent messages: 11\r\n";
  ASSERT_GE(log.size(), last.size());
  EXPECT_EQ(log.substr(log.size() - last.size()), last);
}

}  // namespace
}  // namespace tamor

namespace tamor {
namespace {

TEST(MessageBuffer, OneBufferForEveryMessageHoldsEachExactly) {
  // The message phase makes each message in the buffer of the one before:
  // a long report, a shorter one, the announcement, a report again. Each
  // time the buffer holds that message's bytes and nothing of the last, and
  // encoded in place they are the encoded text.
  PhaseFixture f;
  f.gates[1] = {kAncientGateOwner, 1500, 2000, {}};
  f.gates[1].seen_by[2] = 4;
  f.gates[47] = {10, -32768, 32767, {}};
  f.gates[47].seen_by[10] = 499;
  f.gates[9] = {3, 5, 6, {}};
  f.gates[9].seen_by[1] = 1;
  // The filler is far longer than the first report, which has 181 + 22 = 203 characters for gate
  // 47, so a composer that overwrote without shortening would leave 0x7F bytes behind. Later texts
  // both shrink and grow: 191 for gate 9, then the longer announcement, then 180 for gate 1.
  std::string buffer = std::string(600, '\x7F');
  const auto same = [&](const Text& text) {
    EXPECT_EQ(buffer, text.bytes());
    // A copy is encoded, so the buffer still holds the plain text when the next message is
    // composed in it.
    std::string encoded = buffer;
    EncodeMessageInPlace(encoded);
    EXPECT_EQ(encoded, EncodeMessage(text).bytes());
  };
  ComposeGateReportInto(buffer, f.gates, 47, 10);
  same(GateReportText(f.gates, 47, 10));
  ComposeGateReportInto(buffer, f.gates, 9, 1);
  same(GateReportText(f.gates, 9, 1));
  ComposeAnnouncementInto(buffer, -32768);
  same(AnnouncementText(-32768));
  ComposeGateReportInto(buffer, f.gates, 1, 2);
  same(GateReportText(f.gates, 1, 2));
}

TEST(MessageBuffer, EncodingInPlaceChangesNothingOfATextItCannotEncode) {
  // The last literal is split because a hex escape takes in all hex digits that follow it, and
  // "def" would become part of the \xF3.
  for (const std::string& text : {std::string("\xF3"), std::string("ab\xFF"),
                                  std::string("abc\xF3"
                                              "def")}) {
    std::string bytes = text;
    EXPECT_EQ(testing::RunErrorOf([&] { EncodeMessageInPlace(bytes); }), err::kIllegalFunctionCall);
    // The whole text must be checked before the first byte is changed. An encoder that failed on
    // the way would leave "no\xFF" of "ab\xFF".
    EXPECT_EQ(bytes, text);
  }
  // The highest code that can be encoded and the lowest that cannot, at every
  // place of texts of 1 to 40 bytes.
  for (std::size_t length = 1; length <= 40; ++length) {
    // Trying each place in each length also covers the first and last byte and the ends of blocks,
    // should the encoder handle several bytes at a time. ASSERT stops at the first of the 820
    // combinations that fails.
    for (std::size_t at = 0; at < length; ++at) {
      std::string text(length, 'a');
      text[at] = static_cast<char>(242);
      std::string bytes = text;
      EncodeMessageInPlace(bytes);
      ASSERT_EQ(bytes, EncodeMessage(text).bytes()) << length << " " << at;
      ASSERT_EQ(static_cast<unsigned char>(bytes[at]), 255) << length << " " << at;
      // 242 + 13 = 255 is the last sum that fits a byte; 243 would give 256.
      text[at] = static_cast<char>(243);
      bytes = text;
      ASSERT_EQ(testing::RunErrorOf([&] { EncodeMessageInPlace(bytes); }),
                err::kIllegalFunctionCall)
          << length << " " << at;
      ASSERT_EQ(bytes, text);
    }
  }
  std::string all;
  for (int code = 242; code >= 0; --code) all += static_cast<char>(code);
  // Twice the 243 codes that can be encoded, 486 bytes in all, so each code occurs at two
  // different offsets.
  all += all;
  std::string encoded = all;
  EncodeMessageInPlace(encoded);
  for (std::size_t i = 0; i < all.size(); ++i) {
    // The sum is computed as int and does not wrap, so a result cut to eight bits would show. Code
    // 0 must give 13 and code 242 must give 255.
    ASSERT_EQ(static_cast<unsigned char>(encoded[i]), static_cast<unsigned char>(all[i]) + 13) << i;
  }
}

}  // namespace
}  // namespace tamor

namespace tamor {
namespace {

TEST(MessagePhaseTest, ThePostsAreTheReportsComposedAndEncodedOneByOne) {
  // Random tables: gates live and empty, ships of every number width (1 to
  // 500 and the preset 999) for some races of each gate, positions and
  // owners of every sign. The phase makes each gate's text after the ship's
  // number once; what it posts is, report for report, the plain composition
  // and encoding of each, with its race, in the order of the definition.
  std::mt19937 random(17);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    PhaseFixture f;
    // The generator's value is unsigned, so it is cast before 20 is taken off; otherwise small
    // values would wrap. The range runs from -20 to 179.
    const std::int16_t range = static_cast<std::int16_t>(static_cast<int>(random() % 200) - 20);
    for (int g = 1; g <= kGateIds; ++g) {
      if (random() % 3 == 0) continue;
      // Owners other than gate 1's run from -1 to 11. Those of -1 and 0 must bring no report even
      // where ships are recorded.
      f.gates[g].owner =
          static_cast<std::int16_t>(g == 1 ? 99 : static_cast<int>(random() % 13) - 1);
      f.gates[g].x = static_cast<std::int16_t>(static_cast<int>(random() % 65536) - 32768);
      f.gates[g].y = static_cast<std::int16_t>(static_cast<int>(random() % 20000));
      for (int race = 1; race <= kRaces; ++race) {
        // Zero stands twice among the ten, so about one race in five has not seen the gate and
        // gets no report.
        const std::int16_t ships[] = {0, 0, 1, 9, 10, 99, 100, 499, 500, 999};
        f.gates[g].seen_by[static_cast<std::size_t>(race)] = ships[random() % std::size(ships)];
      }
    }
    // The expected text file is built here from the plain functions alone: encoded texts end to
    // end, with no separator. The races are noted beside it in the same order.
    std::string mess;
    std::vector<int> races;
    const std::string announcement = EncodeMessage(AnnouncementText(range)).bytes();
    for (int race = 1; race <= kRaces; ++race) {
      mess += announcement;
      races.push_back(race);
    }
    int reports = 0;
    for (int g = 1; g <= kGateIds; ++g) {
      if (f.gates[g].owner <= 0) continue;
      for (int race = 1; race <= kRaces; ++race) {
        if (f.gates[g].seen_by[static_cast<std::size_t>(race)] == 0) continue;
        const std::string text = GateReportText(f.gates, g, race).bytes();
        ASSERT_EQ(text.compare(0, kReportHead.size(), kReportHead), 0);
        mess += EncodeMessage(text).bytes();
        races.push_back(race);
        ++reports;
      }
    }
    EXPECT_EQ(MessagePhase(f.disk, f.game_dir, f.gates, range), reports);
    ASSERT_EQ(f.disk.Bytes("G\\MESS.EXT"), mess);
    const std::string pointers = f.disk.Bytes("G\\MESSPNT.EXT");
    ASSERT_EQ(pointers.size(), 2 + 8 * races.size());
    for (std::size_t k = 0; k < races.size(); ++k) {
      // Entry k starts at byte 2 + 8k and its first byte is the low byte of the recipient, which
      // is enough for races 1 to 11. The first report, k = 11, is found at byte 90.
      ASSERT_EQ(static_cast<unsigned char>(pointers[2 + 8 * k]), races[k]) << k;
    }
  }
}

}  // namespace
}  // namespace tamor
