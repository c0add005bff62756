// tamor-messages: the listing of a queue and the check of the pair, on an
// in-memory disk; on every system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ground/run_error.h"
#include "ground/version.h"
#include "sightings/sighting_table.h"
#include "support/fake_disk.h"
#include "support/host_records.h"
#include "support/run_harness.h"
#include "support/tamor_messages_expected.h"
#include "support/temp_files.h"
#include "tamor_messages/preview.h"
#include "tamor_messages/preview_disk.h"
#include "tamor_messages/queue_check.h"
#include "tamor_messages/queue_command.h"

namespace tamor::tamor_messages {
namespace {

// The game directory "g" as the reports name it.
const std::string kG = tamor::testing::tamor_messages::GivenDir("g");

namespace fs = std::filesystem;
using tamor::testing::FakeDisk;
using tamor::testing::FaultOn;
using tamor::testing::FixedClock;
using tamor::testing::Int16Bytes;
using tamor::testing::MessagePointer;
using namespace tamor::testing::tamor_messages;

// ---- The listing and the check.

TEST(TamorMessages, RaceLimitsTheListingToThatRaceOnly) {
  FakeDisk disk;
  PutSampleGame(disk);
  ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
  // Taken after the run and not before, since the run is meant to change the queue; from here on
  // nothing may change.
  const auto files_after_run = FileBytes(disk);
  // The run's writes are dropped from the record, or ExpectOnlyReads would fail on them at the
  // end.
  disk.calls.clear();

  const Result r = Inspect(disk, {"--race", "2", "g"});
  EXPECT_EQ(r.out, ExpectedListing(GivenDir("g"), SampleGameMessages(), 2));
  EXPECT_EQ(r.status, 0);
  // The other way to give the option, joined by an equals sign and placed after the directory, has
  // to mean the same.
  EXPECT_EQ(Inspect(disk, {"g", "--race=11"}).out,
            ExpectedListing(GivenDir("g"), SampleGameMessages(), 11));
  // Covers both listings above, as the record of calls has not been cleared between them.
  ExpectOnlyReads(disk);
  EXPECT_TRUE(FileBytes(disk) == files_after_run);
}

TEST(TamorMessages, RaceLeavesTheCheckWhole) {
  FakeDisk disk;
  // Entry 2 claims positions 3 to 11 of a text file of 4 bytes. It is for race 3, which the
  // command below does not ask for.
  disk.files["G\\MESSPNT.EXT"].bytes =
      Int16Bytes(2) + MessagePointer(5, 1, 2) + MessagePointer(3, 3, 9);
  disk.files["G\\MESS.EXT"].bytes = "NOPQ";  // "AB" for race 5, then too little for race 3
  const Result r = Inspect(disk, {"--race", "5", "g"});
  // The damage is in an entry that --race 5 hides, and it is still found and still sets the status
  // to 1. A listing for one race that said "consistent" would hide a broken queue.
  EXPECT_EQ(r.out, "" + kG +
                       "MESSPNT.EXT: 18 bytes, Count 2\n"
                       "" +
                       kG +
                       "MESS.EXT: 4 bytes\n"
                       "Entries for race 5: 1 of 2\n"
                       "\n"
                       "Entry 1: race 5, position 1, length 2\n"
                       "    AB\n"
                       "\n"
                       "Check: 1 finding\n"
                       "entry 2: positions 3 to 11 run past the end of MESS.EXT (4 bytes)\n");
  EXPECT_EQ(r.status, 1);
}

TEST(TamorMessages, ListsDamagedEntriesAsFarAsTheFilesHoldThem) {
  FakeDisk disk;
  // Entry 1: a tab, a code above 126 and a stored byte below 13; entry 2 an
  // empty line and a text cut off by the end of MESS.EXT; entry 3 no text;
  // entry 4 is claimed by Count but absent.
  const std::string text = Stored("A\tB\r\r") + std::string("\xe0\x05", 2) + Stored("Hi\r\rthere");
  // Count 4 needs 2 + 4 * 8 = 34 bytes and three entries make 26. Entry 1 covers the first 7 bytes
  // of the text, and entry 2 asks for 20 from position 8, where 9 are left.
  disk.files["G\\MESSPNT.EXT"].bytes =
      Int16Bytes(4) + MessagePointer(1, 1, 7) + MessagePointer(2, 8, 20) + MessagePointer(3, 5, 0);
  disk.files["G\\MESS.EXT"].bytes = text;
  const Result r = Inspect(disk, {"g"});
  // A carriage return ends a line and two in a row leave a blank one. Byte 0xe0 is 224 - 13 = 211
  // and byte 5 is -8, both shown as numbers. Entry 2 is printed up to the last byte there is,
  // entry 3 as a heading alone, and entry 4 appears in the check but not in the list.
  EXPECT_EQ(r.out, "" + kG +
                       "MESSPNT.EXT: 26 bytes, Count 4\n"
                       "" +
                       kG +
                       "MESS.EXT: 16 bytes\n"
                       "\n"
                       "Entry 1: race 1, position 1, length 7\n"
                       "    A<9>B\n"
                       "\n"
                       "    <211><-8>\n"
                       "\n"
                       "Entry 2: race 2, position 8, length 20\n"
                       "    Hi\n"
                       "\n"
                       "    there\n"
                       "\n"
                       "Entry 3: race 3, position 5, length 0\n"
                       "\n"
                       "Check: 3 findings\n"
                       "MESSPNT.EXT is 26 bytes long, Count 4 needs 34: entry 4 is missing\n"
                       "entry 2: positions 8 to 27 run past the end of MESS.EXT (16 bytes)\n"
                       "entry 3: length 0, no text\n");
  EXPECT_EQ(r.status, 1);
}

TEST(TamorMessages, ShowsEachCodeAsItWouldBeDelivered) {
  struct Case {
    std::string stored;  // the bytes of MESS.EXT
    std::string shown;   // the text line beneath the entry
  };
  // The shown lines start with the four blanks that indent every text. The first case has a fifth,
  // which is the message's own blank. The last case is written as a raw byte because Stored adds
  // 13 to a code, and byte 12 would need the code -1.
  const Case cases[] = {
      {Stored(" ~"), "     ~"},              // 32 and 126 stand as themselves
      {Stored("\x1f"), "    <31>"},          // below the blank
      {Stored("\x7f"), "    <127>"},         // DEL, above the tilde
      {std::string("\x0c", 1), "    <-1>"},  // a byte no message encodes
  };
  for (const Case& c : cases) {
    FakeDisk disk;
    disk.files["G\\MESSPNT.EXT"].bytes =
        Int16Bytes(1) + MessagePointer(1, 1, static_cast<std::int16_t>(c.stored.size()));
    disk.files["G\\MESS.EXT"].bytes = c.stored;
    const Result r = Inspect(disk, {"g"});
    const std::string entry_line =
        "Entry 1: race 1, position 1, length " + std::to_string(c.stored.size()) + "\n";
    const std::size_t at = r.out.find(entry_line);
    ASSERT_NE(at, std::string::npos) << r.out;
    // Compared up to the end of the output, which also shows that codes outside the printable ones
    // are no finding: the check still says consistent.
    EXPECT_EQ(r.out.substr(at + entry_line.size()), c.shown + "\n\nCheck: consistent\n") << c.shown;
  }
}

// The texts are read through a window read ahead: texts in any order, texts
// across the window's edge and texts that repeat earlier bytes all list as
// the file holds them, and a read that fails is reported as before.
TEST(TamorMessages, ListsEveryTextWhereverItLiesInTheFile) {
  // A fixed seed gives the same texts on every system, as the standard fixes the numbers of this
  // generator. The order that std::shuffle makes of them may differ between libraries, so nothing
  // below counts on a certain order.
  std::mt19937 random(20261224);
  std::string mess;
  std::vector<std::pair<std::int32_t, std::string>> texts;  // position, text
  for (int k = 0; k < 300; ++k) {
    // From 700 to 1,599 bytes, so that the texts do not line up with any round block size.
    std::string text(700 + random() % 900, ' ');
    for (char& c : text) c = static_cast<char>('a' + random() % 26);
    // Positions count from 1, hence the size before the text is added plus one.
    texts.emplace_back(static_cast<std::int32_t>(mess.size() + 1), text);
    mess += Stored(text);
  }
  // 300 texts of at least 700 bytes are 210,000 bytes, more than the 196,608 asked for here, so
  // the file cannot be read in a single piece of 64 KiB.
  ASSERT_GT(mess.size(), 3U * 64 * 1024);
  // Shuffled only after the positions are recorded: the entries then jump back and forth in the
  // file, while each still points at its own text.
  std::shuffle(texts.begin(), texts.end(), random);
  // One text twice, after the others, is shown once; the same bytes but the
  // last are read again from the file.
  texts.push_back(texts[7]);
  // Starts at the same position as the repeat before it but is one byte shorter, so an answer kept
  // by position alone would give one letter too many.
  texts.emplace_back(texts[7].first, texts[7].second.substr(0, texts[7].second.size() - 1));
  FakeDisk disk;
  std::string pointers = Int16Bytes(static_cast<std::int16_t>(texts.size()));
  for (const auto& [position, text] : texts) {
    pointers += MessagePointer(1, position, static_cast<std::int16_t>(text.size()));
  }
  disk.files["G\\MESSPNT.EXT"].bytes = pointers;
  disk.files["G\\MESS.EXT"].bytes = mess;
  const Result r = Inspect(disk, {"--json", "g"});
  const nlohmann::json doc = nlohmann::json::parse(r.out);
  ASSERT_EQ(doc["entries"].size(), texts.size());
  // The repeat is the last but one of 302 entries, index 300.
  const std::size_t repeat = texts.size() - 2;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    if (k == repeat) continue;
    // The texts consist of the letters a to z, without a line end, so each has to come back as
    // exactly one line.
    EXPECT_EQ(doc["entries"][k]["lines"], nlohmann::json::array({texts[k].second})) << k;
  }
  // For a text shown before, the document gives null for the lines and the number of the entry
  // that has them: index 7 is entry 8.
  EXPECT_EQ(doc["entries"][repeat]["lines"], nullptr);
  EXPECT_EQ(doc["entries"][repeat]["text_of_entry"], 8);

  // The fault is added after the good listing and hits the same files, so the failure comes from
  // the read alone. Status 2 tells it from a queue with findings, which is 1.
  disk.faults.push_back(FaultOn(DiskOp::kRead, "MESS.EXT", 57));
  const Result failed = Inspect(disk, {"g"});
  EXPECT_EQ(failed.status, 2);
  EXPECT_EQ(failed.err, "tamor-messages: G\\MESS.EXT: device failure (error 57)\n");
}

TEST(TamorMessages, CountsBytesInWordsThatFit) {
  FakeDisk disk;
  disk.files["G\\MESSPNT.EXT"].bytes = Int16Bytes(0);
  // One byte of text and no entry for it: the smallest case where "1 byte" has to be written in
  // the singular, in the heading as well as in the finding.
  disk.files["G\\MESS.EXT"].bytes = "x";
  const Result r = Inspect(disk, {"g"});
  EXPECT_EQ(r.out, "" + kG +
                       "MESSPNT.EXT: 2 bytes, Count 0\n"
                       "" +
                       kG +
                       "MESS.EXT: 1 byte\n"
                       "\n"
                       "Check: 1 finding\n"
                       "MESS.EXT positions 1 to 1 (1 byte) belong to no entry\n");
  EXPECT_EQ(r.status, 1);
}

// Entries of `count` texts of `length` bytes each, for the races given, one
// after another from position `from`.
std::string Entries(const std::vector<int>& races, int from, int length) {
  // Count is left to the caller, who puts Int16Bytes in front and may give a number that does not
  // fit the entries. Entries({4, 6, 4}, 1, 2) gives positions 1, 3 and 5 with length 2.
  std::string bytes;
  for (int race : races) {
    bytes +=
        MessagePointer(static_cast<std::int16_t>(race), from, static_cast<std::int16_t>(length));
    from += length;
  }
  return bytes;
}

// The sizes named in the findings follow from 2 bytes of Count and 8 bytes for each entry: Count 4
// needs 34, Count 1 needs 10. Positions count from 1 and both ends are included, so length 12 from
// position 1 runs to 12.
TEST(TamorMessages, FindsEachKindOfInconsistency) {
  struct Case {
    const char* what;
    // A missing file and an empty one are different cases with different findings, which is why
    // these are optional and not just strings that may be empty.
    std::optional<std::string> pointer, text;  // none: the file is missing
    // In the order in which the report prints them; the comparison below is of the whole block of
    // lines.
    std::vector<std::string> findings;         // none: consistent
  };
  // Ten bytes, so that most cases can be reckoned by eye: an entry is in range when its position
  // plus its length is at most 11.
  const std::string ten = "0123456789";
  // Texts "ab", "cd", "ab", "cd", "ef": a block of two queued again.
  const std::string texts = "abcdabcdef";
  // A repeat needs the same race, the same length and the same bytes, all of them within MESS.EXT;
  // with any one of these different there is no finding. Overlaps go by position alone, whoever
  // the recipients are, and even past the end of the file. For the largest position, adding the
  // length would go beyond 32 bits, and it must still come out as beyond the end. When a whole
  // file is missing, one finding replaces those about single texts, but wrong recipients are still
  // named.
  const Case cases[] = {
      {"one entry for the whole text", Int16Bytes(1) + MessagePointer(4, 1, 10), ten, {}},
      {"Count beyond the entries",
       Int16Bytes(4) + MessagePointer(1, 1, 5) + MessagePointer(2, 6, 5),
       ten,
       {"MESSPNT.EXT is 18 bytes long, Count 4 needs 34: entries 3 to 4 are missing"}},
      {"entries beyond Count",
       Int16Bytes(1) + MessagePointer(1, 1, 5) + MessagePointer(2, 6, 5),
       ten,
       {"MESSPNT.EXT is 18 bytes long, Count 1 needs 10: 8 bytes lie beyond entry 1",
        "MESS.EXT positions 6 to 10 (5 bytes) belong to no entry"}},
      {"a part of an entry",
       Int16Bytes(1) + MessagePointer(1, 1, 10) + "\x01",
       ten,
       {"MESSPNT.EXT is 11 bytes long, Count 1 needs 10: 1 byte lies beyond entry 1"}},
      {"a negative Count",
       Int16Bytes(-2) + MessagePointer(1, 1, 10),
       ten,
       {"MESSPNT.EXT has Count -2, below 0",
        "MESS.EXT positions 1 to 10 (10 bytes) belong to no entry"}},
      {"no room for Count", "\x01", "", {"MESSPNT.EXT is 1 byte long, too short to hold Count"}},
      {"an empty pointer file", "", "", {"MESSPNT.EXT is 0 bytes long, too short to hold Count"}},
      {"position 0",
       Int16Bytes(2) + MessagePointer(1, 0, 4) + MessagePointer(2, 1, 10),
       ten,
       {"entry 1: position 0 lies before the first byte of MESS.EXT"}},
      {"a negative position",
       Int16Bytes(1) + MessagePointer(1, -70000, 10),
       ten,
       {"entry 1: position -70000 lies before the first byte of MESS.EXT",
        "MESS.EXT positions 1 to 10 (10 bytes) belong to no entry"}},
      {"a negative length and a zero length",
       Int16Bytes(3) + MessagePointer(1, 1, 10) + MessagePointer(2, 3, -4) +
           MessagePointer(3, 11, 0),
       ten,
       {"entry 2: length -4, no text", "entry 3: length 0, no text"}},
      {"a text beyond the end",
       Int16Bytes(2) + MessagePointer(1, 1, 10) + MessagePointer(2, 11, 3),
       ten,
       {"entry 2: position 11 lies beyond the end of MESS.EXT (10 bytes)"}},
      {"a text on the last byte alone",
       Int16Bytes(2) + MessagePointer(1, 1, 9) + MessagePointer(2, 10, 1),
       ten,
       {}},
      {"a text across the end",
       Int16Bytes(1) + MessagePointer(1, 1, 12),
       ten,
       {"entry 1: positions 1 to 12 run past the end of MESS.EXT (10 bytes)"}},
      {"the largest position",
       Int16Bytes(2) + MessagePointer(1, 1, 10) + MessagePointer(2, 2147483647, 32767),
       ten,
       {"entry 2: position 2147483647 lies beyond the end of MESS.EXT (10 bytes)"}},
      {"two entries sharing one byte",
       Int16Bytes(2) + MessagePointer(1, 1, 6) + MessagePointer(2, 6, 5),
       ten,
       {"entries 1 and 2 overlap at positions 6 to 6"}},
      {"one text posted for two races",
       Int16Bytes(3) + MessagePointer(1, 6, 5) + MessagePointer(2, 1, 5) + MessagePointer(3, 6, 5),
       ten,
       {"entries 1 and 3 overlap at positions 6 to 10"}},
      {"one long text over two short ones",
       Int16Bytes(3) + MessagePointer(1, 6, 2) + MessagePointer(2, 1, 10) + MessagePointer(3, 3, 2),
       ten,
       {"entries 1 and 2 overlap at positions 6 to 7",
        "entries 2 and 3 overlap at positions 3 to 4"}},
      {"texts that touch do not overlap",
       Int16Bytes(2) + MessagePointer(1, 1, 5) + MessagePointer(2, 6, 5),
       ten,
       {}},
      {"bytes before, between and after the texts",
       Int16Bytes(2) + MessagePointer(1, 3, 2) + MessagePointer(2, 6, 2),
       ten,
       {"MESS.EXT positions 1 to 2 (2 bytes) belong to no entry",
        "MESS.EXT positions 5 to 5 (1 byte) belong to no entry",
        "MESS.EXT positions 8 to 10 (3 bytes) belong to no entry"}},
      {"texts without an index",
       Int16Bytes(0),
       ten,
       {"MESS.EXT positions 1 to 10 (10 bytes) belong to no entry"}},
      {"a single unreferenced byte",
       Int16Bytes(1) + MessagePointer(1, 1, 9),
       ten,
       {"MESS.EXT positions 10 to 10 (1 byte) belong to no entry"}},
      {"races 1 and 11, the first and the last", Int16Bytes(2) + Entries({1, 11}, 1, 5), ten, {}},
      {"recipients that are no race",
       Int16Bytes(5) + Entries({0, 12, -1, 99}, 1, 2) + MessagePointer(3, 9, 2),
       ten,
       {"entry 1: recipient 0 is not a race from 1 to 11",
        "entry 2: recipient 12 is not a race from 1 to 11",
        "entry 3: recipient -1 is not a race from 1 to 11",
        "entry 4: recipient 99 is not a race from 1 to 11"}},
      {"a block queued twice",
       Int16Bytes(5) + Entries({4, 6, 4, 6, 4}, 1, 2),
       texts,
       {"entries 3-4 repeat entries 1-2: the same messages queued twice (a second run in one "
        "turn?)"}},
      {"one message queued twice",
       Int16Bytes(2) + Entries({4, 4}, 1, 5),
       "abcdeabcde",
       {"entry 2 repeats entry 1: the same message queued twice (a second run in one turn?)"}},
      {"the same text for another race is no repeat",
       Int16Bytes(2) + Entries({4, 5}, 1, 5),
       "abcdeabcde",
       {}},
      {"the same race with another text is no repeat",
       Int16Bytes(2) + Entries({4, 4}, 1, 5),
       "abcdeabcdf",
       {}},
      {"texts of another length are no repeat",
       Int16Bytes(2) + MessagePointer(4, 1, 4) + MessagePointer(4, 5, 6),
       "abcdabcdab",
       {}},
      {"copies of copies are copies of the first",
       Int16Bytes(4) + Entries({4, 4, 4, 4}, 1, 5),
       "abcdeabcdeabcdeabcde",
       {"entries 2-4 are 3 copies of entry 1: the same message queued 4 times (tamor run 4 times "
        "in one turn?)"}},
      {"a block and two copies of it, then another program's message",
       Int16Bytes(7) + Entries({4, 6, 4, 6, 4, 6, 9}, 1, 2),
       "ababababababcd",
       {"entries 3-6 are 2 copies of entries 1-2: the same messages queued 3 times (tamor run 3 "
        "times in one turn?)"}},
      {"texts beyond the end are never a repeat",
       Int16Bytes(3) + MessagePointer(4, 1, 10) + MessagePointer(4, 11, 5) +
           MessagePointer(4, 16, 5),
       ten,
       {"entry 2: position 11 lies beyond the end of MESS.EXT (10 bytes)",
        "entry 3: position 16 lies beyond the end of MESS.EXT (10 bytes)"}},
      {"texts cut short by the end are never a repeat",
       Int16Bytes(3) + MessagePointer(4, 1, 7) + MessagePointer(4, 8, 5) + MessagePointer(4, 8, 5),
       ten,
       {"entry 2: positions 8 to 12 run past the end of MESS.EXT (10 bytes)",
        "entry 3: positions 8 to 12 run past the end of MESS.EXT (10 bytes)",
        "entries 2 and 3 overlap at positions 8 to 12"}},
      {"no pointer file beside texts",
       std::nullopt,
       ten,
       {"MESSPNT.EXT is missing beside MESS.EXT of 10 bytes: no entry references its texts"}},
      {"no text file beside entries",
       Int16Bytes(2) + Entries({1, 13}, 1, 5),
       std::nullopt,
       {"MESS.EXT is missing beside MESSPNT.EXT of 18 bytes: no entry has its text",
        "entry 2: recipient 13 is not a race from 1 to 11"}},
  };
  for (const Case& c : cases) {
    FakeDisk disk;
    // No value leaves the file out of the disk, while an empty string makes a file of 0 bytes.
    if (c.pointer) disk.files["G\\MESSPNT.EXT"].bytes = *c.pointer;
    if (c.text) disk.files["G\\MESS.EXT"].bytes = *c.text;
    const Result r = Inspect(disk, {"g"});
    std::string check = "\nCheck: consistent\n";
    if (!c.findings.empty()) {
      // The heading counts the findings and has its own word for a single one.
      check = "\nCheck: " + std::to_string(c.findings.size()) +
              (c.findings.size() == 1 ? " finding\n" : " findings\n");
      for (const std::string& f : c.findings) check += f + "\n";
    }
    // Searched from the end because the listing above the check prints message texts.
    const std::size_t at = r.out.rfind("\nCheck: ");
    ASSERT_NE(at, std::string::npos) << c.what;
    // Taken to the end of the output, so a finding too many, a missing one or a changed order
    // fails.
    EXPECT_EQ(r.out.substr(at), check) << c.what;
    // Findings are a result and not a failure of the command: status 1, a report on standard
    // output and nothing on standard error.
    EXPECT_EQ(r.status, c.findings.empty() ? 0 : 1) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
  }
}

TEST(TamorMessages, FindingsNameTheirKindAndTheirEntries) {
  struct Case {
    const char* what;
    std::optional<std::string> pointer, text;
    FindingKind kind;
    // Empty where the finding is about bytes or a file and has no entry to name.
    std::vector<int> entries;
  };
  // A repeated block names its original entries and then the copies, without those between: entry
  // 3 has the same bytes as its neighbours but is for race 1, so the list is 1, 2, 4, 5. With
  // Count beyond the entries the numbers are those of the missing entries, 2 and 3.
  const Case cases[] = {
      {"a block queued twice",
       Int16Bytes(5) + Entries({4, 6, 1, 4, 6}, 1, 2),
       "ababababab",
       FindingKind::kQueuedTwice,
       {1, 2, 4, 5}},
      {"a recipient that is no race",
       Int16Bytes(2) + Entries({3, 0}, 1, 5),
       "abcdefghij",
       FindingKind::kNoSuchRace,
       {2}},
      {"overlapping texts",
       Int16Bytes(2) + MessagePointer(1, 1, 6) + MessagePointer(2, 6, 5),
       "abcdefghij",
       FindingKind::kOverlap,
       {1, 2}},
      {"Count beyond the entries",
       Int16Bytes(3) + Entries({1}, 1, 10),
       "abcdefghij",
       FindingKind::kCountMismatch,
       {2, 3}},
      {"unreferenced bytes",
       Int16Bytes(1) + Entries({1}, 1, 9),
       "abcdefghij",
       FindingKind::kUnreferenced,
       {}},
      {"no pointer file", std::nullopt, "abc", FindingKind::kPointerFileMissing, {}},
      {"no text file",
       Int16Bytes(2) + Entries({1, 2}, 1, 5),
       std::nullopt,
       FindingKind::kTextFileMissing,
       {1, 2}},
  };
  for (const Case& c : cases) {
    FakeDisk disk;
    if (c.pointer) disk.files["G\\MESSPNT.EXT"].bytes = *c.pointer;
    if (c.text) disk.files["G\\MESS.EXT"].bytes = *c.text;
    std::optional<Queue> read;
    // Calls the reader and the check directly, without the command, because the report prints only
    // the message and not the kind or the list of entries.
    ASSERT_NO_THROW(read = ReadQueueFiles(disk, "G\\")) << c.what;
    const std::vector<Finding> findings = CheckQueue(*read);
    // Has to stop the test, since the first finding is used right after it; it also shows that
    // each case has one fault and no side effects.
    ASSERT_EQ(findings.size(), 1U) << c.what;
    EXPECT_EQ(findings[0].kind, c.kind) << c.what;
    EXPECT_EQ(findings[0].entries, c.entries) << c.what;
  }
}

// `count` entries for `race`, entry k at `position(k)` with `length(k)`.
template <typename Position, typename Length>
std::string IndexOf(int count, int race, Position position, Length length) {
  // Unlike Entries, this puts Count in front, and it always fits the entries that follow. Both
  // functions get k from 0 while positions in the file count from 1, so the callers add the one.
  // `count` can be at most 32,767, the largest 16-bit number.
  std::string bytes = Int16Bytes(static_cast<std::int16_t>(count));
  for (int k = 0; k < count; ++k) {
    bytes += MessagePointer(static_cast<std::int16_t>(race), position(k),
                            static_cast<std::int16_t>(length(k)));
  }
  return bytes;
}

TEST(TamorMessages, EachKindOfFindingIsListedABoundedNumberOfTimesAndTheRestCounted) {
  struct Case {
    const char* what;
    std::string pointer, text;
    FindingKind kind;
    // For 300 findings it is 300 - 100 = 200, and for the 150 repeats it is 50.
    std::uint64_t not_listed;  // beyond the kFindingsListedPerKind listed
  };
  // Messages 0 to 149 of one byte each, every one queued twice in a row.
  std::string pairs_index = Int16Bytes(300), pairs_text;
  for (int k = 0; k < 300; ++k) {
    pairs_index += MessagePointer(static_cast<std::int16_t>(1 + k / 200), k + 1, 1);
    pairs_text += static_cast<char>(k / 2 % 200);
  }
  // For the overlaps, each of the 4,096 entries meets every other once: 8,386,560 pairs, of which
  // 100 are listed. The bytes between the texts come from entries at 2, 4 and so on to 600, which
  // leave the 300 odd positions free, each a gap of one byte.
  const Case cases[] = {
      // 4,096 x 4,095 / 2 pairs: found one by one, they took gigabytes.
      {"4,096 entries on the same 11 bytes",
       IndexOf(
           4096, 1, [](int) { return 1; }, [](int) { return 11; }),
       std::string(11, 'x'), FindingKind::kOverlap, 8'386'560 - kFindingsListedPerKind},
      {"300 entries for no race",
       IndexOf(
           300, 0, [](int k) { return k + 1; }, [](int) { return 1; }),
       std::string(300, 'x'), FindingKind::kNoSuchRace, 200},
      {"32,767 entries without a text",
       IndexOf(
           32767, 1, [](int) { return 1; }, [](int) { return 0; }),
       "x", FindingKind::kNoText, 32767 - kFindingsListedPerKind},
      {"300 entries beyond the end",
       IndexOf(
           300, 1, [](int k) { return 10 + k; }, [](int) { return 1; }),
       "x", FindingKind::kBeyondEnd, 200},
      {"300 bytes between the texts",
       IndexOf(
           300, 1, [](int k) { return 2 * k + 2; }, [](int) { return 1; }),
       std::string(600, 'x'), FindingKind::kUnreferenced, 200},
      {"150 messages each queued twice", pairs_index, pairs_text, FindingKind::kQueuedTwice, 50},
  };
  for (const Case& c : cases) {
    FakeDisk disk;
    disk.files["G\\MESSPNT.EXT"].bytes = c.pointer;
    disk.files["G\\MESS.EXT"].bytes = c.text;
    std::optional<Queue> read;
    ASSERT_NO_THROW(read = ReadQueueFiles(disk, "G\\")) << c.what;
    const std::vector<Finding> findings = CheckQueue(*read);
    std::size_t listed = 0;
    // Points into `findings`, so it is good only within this round of the loop.
    const Finding* rest = nullptr;
    for (const Finding& f : findings) {
      // Most of these queues have findings of other kinds too, such as the repeats among the 4,096
      // equal entries; they have limits of their own and are not counted here.
      if (f.kind != c.kind) continue;
      // Zero for an ordinary finding; any other number marks the line that stands for the rest.
      // There must be one such line, after all the listed findings of its kind.
      if (f.not_listed != 0) {
        EXPECT_EQ(rest, nullptr) << c.what << ": a second line counts the rest";
        rest = &f;
      } else {
        EXPECT_EQ(rest, nullptr) << c.what << ": a finding listed after the count of the rest";
        ++listed;
      }
    }
    EXPECT_EQ(listed, kFindingsListedPerKind) << c.what;
    // Stops the test before the pointer is followed, which is null if no finding counted the rest.
    ASSERT_NE(rest, nullptr) << c.what;
    EXPECT_EQ(rest->not_listed, c.not_listed) << c.what;
    EXPECT_EQ(rest->message,
              "and " + std::to_string(c.not_listed) + " more findings of this kind, not listed")
        << c.what;
    EXPECT_TRUE(rest->entries.empty()) << c.what;
  }

  // The report: the first pairs by entry, the count of the rest, and the
  // whole number of findings; the JSON document alike.
  FakeDisk disk;
  // The first case once more, now through the command, to show that the report counts every
  // finding and not only the lines it prints: 8,386,560 overlaps and 1 finding of copies make
  // 8,386,561.
  disk.files["G\\MESSPNT.EXT"].bytes = IndexOf(
      4096, 1, [](int) { return 1; }, [](int) { return 11; });
  disk.files["G\\MESS.EXT"].bytes = std::string(11, 'x');
  const Result r = Inspect(disk, {"g"});
  EXPECT_EQ(r.status, 1);
  const std::size_t check = r.out.find("\nCheck: ");
  ASSERT_NE(check, std::string::npos);
  // One finding of copies: entries 2 to 4096, each a copy of entry 1.
  EXPECT_TRUE(
      r.out.substr(check).starts_with("\nCheck: 8386561 findings\n"
                                      "entries 1 and 2 overlap at positions 1 to 11\n"
                                      "entries 1 and 3 overlap at positions 1 to 11\n"))
      << r.out.substr(check, 300);
  // The count of the rest, 8,386,560 - 100, closes the overlaps before the next kind begins.
  EXPECT_NE(r.out.find("\nand 8386460 more findings of this kind, not listed\n"
                       "entries 2-4096 are 4095 copies of entry 1: "),
            std::string::npos);
  const Result js = Inspect(disk, {"--json", "g"});
  EXPECT_EQ(js.status, 1);
  // Searched for in the raw output and not in a parsed document, which also fixes the order of the
  // keys and the absence of blanks.
  EXPECT_NE(js.out.find("{\"kind\":\"overlap\",\"entries\":[],\"message\":\"and 8386460 more "
                        "findings of this kind, not listed\",\"not_listed\":8386460}"),
            std::string::npos);
}

TEST(TamorMessages, NothingQueuedYetIsAConsistentEmptyQueue) {
  struct Case {
    const char* what;
    std::optional<std::string> pointer, text;
    std::string listing;
  };
  // An empty pointer file counts as an index of none when MESS.EXT is missing. Beside a MESS.EXT
  // of 0 bytes the same file is a finding, too short to hold Count, as the test of the
  // inconsistencies has it.
  const Case cases[] = {
      {"neither file", std::nullopt, std::nullopt,
       "" + kG + "MESSPNT.EXT: missing\n" + kG + "MESS.EXT: missing\n"},
      {"no pointer file beside an empty MESS.EXT", std::nullopt, "",
       "" + kG + "MESSPNT.EXT: missing\n" + kG + "MESS.EXT: 0 bytes\n"},
      {"an empty pointer file beside no MESS.EXT", "", std::nullopt,
       "" + kG + "MESSPNT.EXT: 0 bytes, Count 0\n" + kG + "MESS.EXT: missing\n"},
      {"an index of none beside an empty MESS.EXT", Int16Bytes(0), "",
       "" + kG + "MESSPNT.EXT: 2 bytes, Count 0\n" + kG + "MESS.EXT: 0 bytes\n"},
      {"an index of none beside no MESS.EXT", Int16Bytes(0), std::nullopt,
       "" + kG + "MESSPNT.EXT: 2 bytes, Count 0\n" + kG + "MESS.EXT: missing\n"},
  };
  for (const Case& c : cases) {
    FakeDisk disk;
    if (c.pointer) disk.files["G\\MESSPNT.EXT"].bytes = *c.pointer;
    if (c.text) disk.files["G\\MESS.EXT"].bytes = *c.text;
    const Result r = Inspect(disk, {"g"});
    // The whole output is compared. An empty queue has wording of its own, so that it is not taken
    // for a queue whose entries were checked and found in order.
    EXPECT_EQ(r.out, c.listing + "\nCheck: consistent, nothing queued\n") << c.what;
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
    ExpectOnlyReads(disk);
  }
}

TEST(TamorMessages, BlocksQueuedTwiceByTwoRunsOfTheSampleGame) {
  FakeDisk disk;
  PutSampleGame(disk);
  ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
  // One run alone must not look like a repeat of itself: its 26 messages differ from each other in
  // race or in text.
  EXPECT_EQ(Inspect(disk, {"g"}).status, 0);
  ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
  const Result r = Inspect(disk, {"g"});
  // The 26 entries of the second run are joined into one finding with both ranges, 1-26 and 27-52,
  // and not reported as 26 single repeats.
  EXPECT_TRUE(r.out.ends_with(
      "\nCheck: 1 finding\n"
      "entries 27-52 repeat entries 1-26: the same messages queued twice (a second run in one "
      "turn?)\n"))
      << r.out;
  EXPECT_EQ(r.status, 1);

  // A third run copies the first block too, not the second; six runs are
  // five copies of the first.
  ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
  // Three runs make 3 * 26 = 78 entries. The third block equals the second as well as the first,
  // and all copies are traced back to the first, so there is still a single finding.
  const Result third = Inspect(disk, {"g"});
  EXPECT_TRUE(third.out.ends_with(
      "\nCheck: 1 finding\n"
      "entries 27-78 are 2 copies of entries 1-26: the same messages queued 3 times (tamor run 3 "
      "times in one turn?)\n"))
      << third.out.substr(third.out.rfind("\nCheck"));
  // Three more runs bring the queue to 6 * 26 = 156 entries; without the 26 of the first run, 130
  // are left, which are the 5 copies named below.
  for (int run = 4; run <= 6; ++run) ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
  const Result sixth = Inspect(disk, {"g"});
  EXPECT_TRUE(sixth.out.ends_with(
      "\nCheck: 1 finding\n"
      "entries 27-156 are 5 copies of entries 1-26: the same messages queued 6 times (tamor run 6 "
      "times in one turn?)\n"))
      << sixth.out.substr(sixth.out.rfind("\nCheck"));
}

}  // namespace
}  // namespace tamor::tamor_messages
