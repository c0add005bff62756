// tamor-messages: the listing of a queue, the check of the pair, the command
// line, the checked output and the preview of a run, on an in-memory disk;
// on every system.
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

namespace fs = std::filesystem;
using tamor::testing::FakeDisk;
using tamor::testing::FaultOn;
using tamor::testing::FixedClock;
using tamor::testing::Int16Bytes;
using tamor::testing::MessagePointer;
using namespace tamor::testing::tamor_messages;

// Every file's bytes, by name.
std::map<std::string, std::string> FileBytes(const FakeDisk& disk) {
  std::map<std::string, std::string> bytes;
  for (const auto& [name, file] : disk.files) bytes[name] = file.bytes;
  return bytes;
}

// A queue of `kCount` texts of one byte each, all for race 1, in place of
// the game's.
template <int kCount>
void QueueOfOneByteTexts(FakeDisk& disk) {
  std::string index = Int16Bytes(kCount);
  for (int k = 0; k < kCount; ++k) index += MessagePointer(1, k + 1, 1);
  disk.files["G\\MESSPNT.EXT"].bytes = index;
  disk.files["G\\MESS.EXT"].bytes = std::string(kCount, 'x');
}

// ---- The listing and the check.

TEST(TamorMessages, RaceLimitsTheListingToThatRaceOnly) {
  FakeDisk disk;
  PutSampleGame(disk);
  ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
  const auto files_after_run = FileBytes(disk);
  disk.calls.clear();

  const Result r = Inspect(disk, {"--race", "2", "g"});
  EXPECT_EQ(r.out, ExpectedListing("G\\", SampleGameMessages(), 2));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Inspect(disk, {"g", "--race=11"}).out,
            ExpectedListing("G\\", SampleGameMessages(), 11));
  ExpectOnlyReads(disk);
  EXPECT_TRUE(FileBytes(disk) == files_after_run);
}

TEST(TamorMessages, RaceLeavesTheCheckWhole) {
  FakeDisk disk;
  disk.files["G\\MESSPNT.EXT"].bytes =
      Int16Bytes(2) + MessagePointer(5, 1, 2) + MessagePointer(3, 3, 9);
  disk.files["G\\MESS.EXT"].bytes = "NOPQ";  // "AB" for race 5, then too little for race 3
  const Result r = Inspect(disk, {"--race", "5", "g"});
  EXPECT_EQ(r.out,
            "G\\MESSPNT.EXT: 18 bytes, Count 2\n"
            "G\\MESS.EXT: 4 bytes\n"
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
  disk.files["G\\MESSPNT.EXT"].bytes =
      Int16Bytes(4) + MessagePointer(1, 1, 7) + MessagePointer(2, 8, 20) + MessagePointer(3, 5, 0);
  disk.files["G\\MESS.EXT"].bytes = text;
  const Result r = Inspect(disk, {"g"});
  EXPECT_EQ(r.out,
            "G\\MESSPNT.EXT: 26 bytes, Count 4\n"
            "G\\MESS.EXT: 16 bytes\n"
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
    EXPECT_EQ(r.out.substr(at + entry_line.size()), c.shown + "\n\nCheck: consistent\n") << c.shown;
  }
}

// The texts are read through a window read ahead: texts in any order, texts
// across the window's edge and texts that repeat earlier bytes all list as
// the file holds them, and a read that fails is reported as before.
TEST(TamorMessages, ListsEveryTextWhereverItLiesInTheFile) {
  std::mt19937 random(20261224);
  std::string mess;
  std::vector<std::pair<std::int32_t, std::string>> texts;  // position, text
  for (int k = 0; k < 300; ++k) {
    std::string text(700 + random() % 900, ' ');
    for (char& c : text) c = static_cast<char>('a' + random() % 26);
    texts.emplace_back(static_cast<std::int32_t>(mess.size() + 1), text);
    mess += Stored(text);
  }
  ASSERT_GT(mess.size(), 3U * 64 * 1024);
  std::shuffle(texts.begin(), texts.end(), random);
  // One text twice, after the others, is shown once; the same bytes but the
  // last are read again from the file.
  texts.push_back(texts[7]);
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
  const std::size_t repeat = texts.size() - 2;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    if (k == repeat) continue;
    EXPECT_EQ(doc["entries"][k]["lines"], nlohmann::json::array({texts[k].second})) << k;
  }
  EXPECT_EQ(doc["entries"][repeat]["lines"], nullptr);
  EXPECT_EQ(doc["entries"][repeat]["text_of_entry"], 8);

  disk.faults.push_back(FaultOn(DiskOp::kRead, "MESS.EXT", 57));
  const Result failed = Inspect(disk, {"g"});
  EXPECT_EQ(failed.status, 2);
  EXPECT_EQ(failed.err, "tamor-messages: G\\MESS.EXT: device failure (error 57)\n");
}

TEST(TamorMessages, CountsBytesInWordsThatFit) {
  FakeDisk disk;
  disk.files["G\\MESSPNT.EXT"].bytes = Int16Bytes(0);
  disk.files["G\\MESS.EXT"].bytes = "x";
  const Result r = Inspect(disk, {"g"});
  EXPECT_EQ(r.out,
            "G\\MESSPNT.EXT: 2 bytes, Count 0\n"
            "G\\MESS.EXT: 1 byte\n"
            "\n"
            "Check: 1 finding\n"
            "MESS.EXT positions 1 to 1 (1 byte) belong to no entry\n");
  EXPECT_EQ(r.status, 1);
}

// Entries of `count` texts of `length` bytes each, for the races given, one
// after another from position `from`.
std::string Entries(const std::vector<int>& races, int from, int length) {
  std::string bytes;
  for (int race : races) {
    bytes +=
        MessagePointer(static_cast<std::int16_t>(race), from, static_cast<std::int16_t>(length));
    from += length;
  }
  return bytes;
}

TEST(TamorMessages, FindsEachKindOfInconsistency) {
  struct Case {
    const char* what;
    std::optional<std::string> pointer, text;  // none: the file is missing
    std::vector<std::string> findings;         // none: consistent
  };
  const std::string ten = "0123456789";
  // Texts "ab", "cd", "ab", "cd", "ef": a block of two queued again.
  const std::string texts = "abcdabcdef";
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
      {"a repeat needs the whole earlier block before it",
       Int16Bytes(4) + Entries({4, 4, 4, 4}, 1, 5),
       "abcdeabcdeabcdeabcde",
       {"entry 2 repeats entry 1: the same message queued twice (a second run in one turn?)",
        "entries 3-4 repeat entries 1-2: the same messages queued twice (a second run in one "
        "turn?)"}},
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
    if (c.pointer) disk.files["G\\MESSPNT.EXT"].bytes = *c.pointer;
    if (c.text) disk.files["G\\MESS.EXT"].bytes = *c.text;
    const Result r = Inspect(disk, {"g"});
    std::string check = "\nCheck: consistent\n";
    if (!c.findings.empty()) {
      check = "\nCheck: " + std::to_string(c.findings.size()) +
              (c.findings.size() == 1 ? " finding\n" : " findings\n");
      for (const std::string& f : c.findings) check += f + "\n";
    }
    const std::size_t at = r.out.rfind("\nCheck: ");
    ASSERT_NE(at, std::string::npos) << c.what;
    EXPECT_EQ(r.out.substr(at), check) << c.what;
    EXPECT_EQ(r.status, c.findings.empty() ? 0 : 1) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
  }
}

TEST(TamorMessages, FindingsNameTheirKindAndTheirEntries) {
  struct Case {
    const char* what;
    std::optional<std::string> pointer, text;
    FindingKind kind;
    std::vector<int> entries;
  };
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
    auto read = ReadQueue(disk, "G\\");
    ASSERT_TRUE(std::holds_alternative<Queue>(read)) << c.what;
    const std::vector<Finding> findings = CheckQueue(std::get<Queue>(read));
    ASSERT_EQ(findings.size(), 1U) << c.what;
    EXPECT_EQ(findings[0].kind, c.kind) << c.what;
    EXPECT_EQ(findings[0].entries, c.entries) << c.what;
  }
}

// `count` entries for `race`, entry k at `position(k)` with `length(k)`.
template <typename Position, typename Length>
std::string IndexOf(int count, int race, Position position, Length length) {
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
    std::uint64_t not_listed;  // beyond the kFindingsListedPerKind listed
  };
  // Messages 0 to 149 of one byte each, every one queued twice in a row.
  std::string pairs_index = Int16Bytes(300), pairs_text;
  for (int k = 0; k < 300; ++k) {
    pairs_index += MessagePointer(static_cast<std::int16_t>(1 + k / 200), k + 1, 1);
    pairs_text += static_cast<char>(k / 2 % 200);
  }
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
    auto read = ReadQueue(disk, "G\\");
    ASSERT_TRUE(std::holds_alternative<Queue>(read)) << c.what;
    const std::vector<Finding> findings = CheckQueue(std::get<Queue>(read));
    std::size_t listed = 0;
    const Finding* rest = nullptr;
    for (const Finding& f : findings) {
      if (f.kind != c.kind) continue;
      if (f.not_listed != 0) {
        EXPECT_EQ(rest, nullptr) << c.what << ": a second line counts the rest";
        rest = &f;
      } else {
        EXPECT_EQ(rest, nullptr) << c.what << ": a finding listed after the count of the rest";
        ++listed;
      }
    }
    EXPECT_EQ(listed, kFindingsListedPerKind) << c.what;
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
  disk.files["G\\MESSPNT.EXT"].bytes = IndexOf(
      4096, 1, [](int) { return 1; }, [](int) { return 11; });
  disk.files["G\\MESS.EXT"].bytes = std::string(11, 'x');
  const Result r = Inspect(disk, {"g"});
  EXPECT_EQ(r.status, 1);
  const std::size_t check = r.out.find("\nCheck: ");
  ASSERT_NE(check, std::string::npos);
  // 12 blocks queued twice: entry 2, entries 3-4, 5-8 ... 2049-4096.
  EXPECT_TRUE(
      r.out.substr(check).starts_with("\nCheck: 8386572 findings\n"
                                      "entries 1 and 2 overlap at positions 1 to 11\n"
                                      "entries 1 and 3 overlap at positions 1 to 11\n"))
      << r.out.substr(check, 300);
  EXPECT_NE(r.out.find("\nand 8386460 more findings of this kind, not listed\n"
                       "entry 2 repeats entry 1: "),
            std::string::npos);
  const Result js = Inspect(disk, {"--json", "g"});
  EXPECT_EQ(js.status, 1);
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
  const Case cases[] = {
      {"neither file", std::nullopt, std::nullopt,
       "G\\MESSPNT.EXT: missing\nG\\MESS.EXT: missing\n"},
      {"no pointer file beside an empty MESS.EXT", std::nullopt, "",
       "G\\MESSPNT.EXT: missing\nG\\MESS.EXT: 0 bytes\n"},
      {"an empty pointer file beside no MESS.EXT", "", std::nullopt,
       "G\\MESSPNT.EXT: 0 bytes, Count 0\nG\\MESS.EXT: missing\n"},
      {"an index of none beside an empty MESS.EXT", Int16Bytes(0), "",
       "G\\MESSPNT.EXT: 2 bytes, Count 0\nG\\MESS.EXT: 0 bytes\n"},
      {"an index of none beside no MESS.EXT", Int16Bytes(0), std::nullopt,
       "G\\MESSPNT.EXT: 2 bytes, Count 0\nG\\MESS.EXT: missing\n"},
  };
  for (const Case& c : cases) {
    FakeDisk disk;
    if (c.pointer) disk.files["G\\MESSPNT.EXT"].bytes = *c.pointer;
    if (c.text) disk.files["G\\MESS.EXT"].bytes = *c.text;
    const Result r = Inspect(disk, {"g"});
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
  EXPECT_EQ(Inspect(disk, {"g"}).status, 0);
  ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
  const Result r = Inspect(disk, {"g"});
  EXPECT_TRUE(r.out.ends_with(
      "\nCheck: 1 finding\n"
      "entries 27-52 repeat entries 1-26: the same messages queued twice (a second run in one "
      "turn?)\n"))
      << r.out;
  EXPECT_EQ(r.status, 1);

  // A third run repeats the first block too, not the second.
  ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
  const Result third = Inspect(disk, {"g"});
  EXPECT_TRUE(third.out.ends_with(
      "\nCheck: 2 findings\n"
      "entries 27-52 repeat entries 1-26: the same messages queued twice (a second run in one "
      "turn?)\n"
      "entries 53-78 repeat entries 1-26: the same messages queued twice (a second run in one "
      "turn?)\n"))
      << third.out.substr(third.out.rfind("\nCheck"));
}

// ---- The command line.

TEST(TamorMessages, CommandLine) {
  const std::string usage =
      "Usage: tamor-messages [--race N] [--json] GAMEDIR\n"
      "       tamor-messages --preview [--race N] [--json]\n"
      "                      [--map FILE.svg [--force]] GAMEDIR\n"
      "       tamor-messages --remove-last-run [--apply] [--json] GAMEDIR\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"game"}, 0, ""},
      {{"--race", "1", "game"}, 0, ""},
      {{"game", "--race=11"}, 0, ""},
      {{"--", "--race"}, 0, ""},  // the directory "--RACE\"
      {{"--", "-h"}, 0, ""},      // the directory "-H\"
      {{"--race"}, 2, "tamor-messages: --race needs a race number from 1 to 11\n" + usage},
      {{"--race", "0", "game"},
       2,
       "tamor-messages: --race needs a race number from 1 to 11, not \"0\"\n" + usage},
      {{"--race", "12", "game"},
       2,
       "tamor-messages: --race needs a race number from 1 to 11, not \"12\"\n" + usage},
      {{"--race", "-1", "game"},
       2,
       "tamor-messages: --race needs a race number from 1 to 11, not \"-1\"\n" + usage},
      {{"--race", "3x", "game"},
       2,
       "tamor-messages: --race needs a race number from 1 to 11, not \"3x\"\n" + usage},
      {{"--race", "1/", "game"},
       2,  // no digit that would count as 9
       "tamor-messages: --race needs a race number from 1 to 11, not \"1/\"\n" + usage},
      {{"--race", ":", "game"},
       2,  // no digit that would count as 10
       "tamor-messages: --race needs a race number from 1 to 11, not \":\"\n" + usage},
      {{"--race", "x3", "game"},
       2,
       "tamor-messages: --race needs a race number from 1 to 11, not \"x3\"\n" + usage},
      {{"--race=", "game"},
       2,
       "tamor-messages: --race needs a race number from 1 to 11, not \"\"\n" + usage},
      {{"--race=65539", "game"},
       2,
       "tamor-messages: --race needs a race number from 1 to 11, not \"65539\"\n" + usage},
      {{}, 2, "tamor-messages: no game directory given\n" + usage},
      {{"--race", "3"}, 2, "tamor-messages: no game directory given\n" + usage},
      {{"game", "7"},
       2,
       "tamor-messages: one game directory, not 2 (quote a name with blanks)\n" + usage},
      {{"-r", "3", "tm"}, 2, "tamor-messages: unknown option -r\n" + usage},
      {{"--list", "game"}, 2, "tamor-messages: unknown option --list\n" + usage},
      {{"--json", "game"}, 0, ""},
      {{"--map", "m.svg", "game"}, 2, "tamor-messages: --map goes with --preview\n" + usage},
      {{"--preview", "game", "--map"}, 2, "tamor-messages: --map needs a file name\n" + usage},
      {{"--preview", "--map=", "game"}, 2, "tamor-messages: --map needs a file name\n" + usage},
      {{"--preview", "--force", "game"}, 2, "tamor-messages: --force goes with --map\n" + usage},
  };
  for (const Case& c : cases) {
    FakeDisk disk;
    for (const char* dir : {"GAME\\", "--RACE\\", "-H\\"}) {
      disk.files[std::string(dir) + "MESSPNT.EXT"].bytes = Int16Bytes(0);
      disk.files[std::string(dir) + "MESS.EXT"].bytes = "";
    }
    const Result r = Inspect(disk, c.args);
    std::string label;
    for (const std::string& a : c.args) label += a + " ";
    EXPECT_EQ(r.status, c.status) << label;
    EXPECT_EQ(r.err, c.err) << label;
    if (c.status == 2) {
      EXPECT_EQ(r.out, "") << label;
    }
  }

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-h"}, {"--help"}, {"game", "--help"}, {"--race", "4", "-h"}}) {
    FakeDisk disk;
    const Result help = Inspect(disk, args);
    EXPECT_EQ(help.status, 0) << args[0];
    EXPECT_TRUE(help.out.starts_with(usage)) << help.out;
    EXPECT_TRUE(help.out.find("--preview") != std::string::npos);
    EXPECT_EQ(help.err, "");
    EXPECT_TRUE(disk.calls.empty());
  }
  FakeDisk disk;
  const Result version = Inspect(disk, {"--version"});
  EXPECT_EQ(version.out, "tamor-messages (TAMOR 2.1b)\n");
  EXPECT_EQ(version.status, 0);
}

// ---- Every write checked.

// Takes `room` bytes, then refuses every write (or, `once`, only the first
// that does not fit, and takes every later one); optionally refuses the
// final flush instead.
class FailingOutput : public Output {
 public:
  FailingOutput(std::size_t room, bool fail_flush, bool once = false)
      : room_(room), fail_flush_(fail_flush), once_(once) {}
  std::string taken;

 protected:
  std::string Put(std::string_view bytes) override {
    if (bytes.size() > room_) {
      if (once_) room_ = std::string::npos;
      return "No space left on device";
    }
    room_ -= bytes.size();
    taken.append(bytes);
    return {};
  }
  std::string Flush() override { return fail_flush_ ? "Broken pipe" : ""; }

 private:
  std::size_t room_;
  bool fail_flush_;
  bool once_;
};

TEST(TamorMessages, AReportCutShortEndsWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    std::size_t room;
    bool fail_flush;
    std::string reason;
    bool once = false;  // the writes after the failed one succeed
  };
  const Case cases[] = {
      {{"g"}, 3000, false, "No space left on device", true},
      {{"--json", "g"}, 3000, false, "No space left on device", true},
      {{"--preview", "g"}, 3000, false, "No space left on device", true},
      {{"g"}, 0, false, "No space left on device"},     // the first line
      {{"g"}, 3000, false, "No space left on device"},  // within the entries
      {{"g"}, 1'000'000, true, "Broken pipe"},          // the end of the report
      {{"--preview", "g"}, 0, false, "No space left on device"},
      {{"--preview", "g"}, 1'000'000, true, "Broken pipe"},
      {{"--help"}, 10, false, "No space left on device"},
      {{"--version"}, 1'000, true, "Broken pipe"},
  };
  for (const Case& c : cases) {
    FakeDisk disk;
    PutSampleGame(disk);
    ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
    std::ostringstream err;
    FailingOutput out(c.room, c.fail_flush, c.once);
    FixedClock clock;
    EXPECT_EQ(RunTamorMessages(disk, clock, ParseOptions(c.args), out, err), 2)
        << c.args[0] << c.room;
    EXPECT_EQ(err.str(),
              "tamor-messages: cannot write the report to standard output: " + c.reason + "\n");
    EXPECT_LE(out.taken.size(), c.room);
  }
}

TEST(TamorMessages, MemoryExhaustedEndsWithStatusTwoAndSaysSo) {
  // A disk whose reads find no memory for their bytes.
  class NoMemoryDisk : public FakeDisk {
   public:
    std::size_t ReadAt(Handle, std::uint64_t, unsigned char*, std::size_t) override {
      throw std::bad_alloc();
    }
  };
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"g"}, {"--json", "g"}, {"--preview", "g"}}) {
    NoMemoryDisk disk;
    PutSampleGame(disk);
    disk.files["G\\MESSPNT.EXT"].bytes = Int16Bytes(1) + MessagePointer(1, 1, 1);
    disk.files["G\\MESS.EXT"].bytes = "x";
    const Result r = Inspect(disk, args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.err, "tamor-messages: out of memory\n") << args[0];
  }
}

// ---- The preview.

TEST(TamorMessages, PreviewShowsTheRunWithoutChangingAnything) {
  FakeDisk disk;
  PutSampleGame(disk);
  const auto before = FileBytes(disk);
  const Result r = Inspect(disk, {"--preview", "g"});
  EXPECT_EQ(r.out, ExpectedPreview("G\\", SampleGameMessages(), 0));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  ExpectOnlyReads(disk);
  EXPECT_TRUE(FileBytes(disk) == before);
}

TEST(TamorMessages, PreviewReadsEverythingUnderTheRunsLockTakenOnce) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--preview", "g"}, {"--preview", "--json", "g"}}) {
    FakeDisk disk;
    PutSampleGame(disk);
    ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
    disk.calls.clear();
    disk.locks.clear();
    EXPECT_EQ(Inspect(disk, args).status, 0);
    EXPECT_EQ(disk.locks, std::vector<std::string>{"G\\"}) << args[1];
    EXPECT_EQ(disk.calls_before_lock, 0U) << args[1] << ": a file was read before the lock";
  }
  // A lock that cannot be had: the run's fatal ending.
  FakeDisk disk;
  PutSampleGame(disk);
  disk.lock_error = err::kPermissionDenied;
  const Result r = Inspect(disk, {"--preview", "g"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(
      r.out.ends_with("Ending: fatal: *** Unrecoverable Error:  70  0 \n"
                      "  tamor: permission denied (error 70)\n"))
      << r.out;
}

TEST(TamorMessages, PreviewAfterARunShowsWhatASecondRunAdds) {
  FakeDisk disk;
  PutSampleGame(disk);
  ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
  const Result preview = Inspect(disk, {"--preview", "g"});
  EXPECT_EQ(preview.out, ExpectedPreview("G\\", SampleGameMessages(), 1));
  EXPECT_EQ(preview.status, 0);

  // The listing of the second run's entries is the preview's, byte for byte.
  ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
  const Result listing = Inspect(disk, {"g"});
  const std::string entries = ExpectedEntries(SampleGameMessages(), 1);
  EXPECT_NE(listing.out.find("\n" + entries + "\nCheck: 1 finding\n"), std::string::npos);
  EXPECT_NE(preview.out.find("\n" + entries + "\nEnding: complete\n"), std::string::npos);
}

TEST(TamorMessages, PreviewRaceLimitsTheMessagesShown) {
  FakeDisk disk;
  PutSampleGame(disk);
  const Result r = Inspect(disk, {"--preview", "--race", "9", "g"});
  const std::vector<Message> all = SampleGameMessages();
  EXPECT_NE(r.out.find("Messages the run would post: 26, as entries 1 to 26\n"
                       "Entries for race 9: 3 of 26\n"
                       "\nEntry 9: race 9, position 1977, length 247\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Entry 10:"), std::string::npos);
  EXPECT_EQ(r.status, 0);
}

// The queues a run may meet, and what the preview says the run would post:
// in the text, and in the JSON document value for value.
TEST(TamorMessages, PreviewOfUnusualQueues) {
  struct Case {
    const char* what;
    int runs;                          // runs of tamor on the sample game first
    void (*change)(FakeDisk& disk);    // then this
    std::vector<std::string> options;  // given before the game directory
    std::string posted;                // the preview's lines of what the run would post
    std::optional<int> first_entry;    // none: null
    std::size_t messages;              // in the document
    std::string ending;
    int status;
  };
  const auto nothing = [](FakeDisk&) {};
  const Case cases[] = {
      {"an empty MESS.EXT beside a stale index",
       1,
       [](FakeDisk& d) { d.files["G\\MESS.EXT"].bytes.clear(); },
       {},
       "Messages the run would post: 26, as entries 1 to 26\n",
       1,
       26,
       "complete",
       0},
      {"no pointer file beside texts",
       1,
       [](FakeDisk& d) { d.files.erase("G\\MESSPNT.EXT"); },
       {},
       "Messages the run would post: 26, as entries 1 to 26\n",
       1,
       26,
       "complete",
       0},
      {"after one run, for one race",
       1,
       nothing,
       {"--race", "9"},
       "Messages the run would post: 26, as entries 27 to 52\nEntries for race 9: 3 of 26\n",
       27,
       3,
       "complete",
       0},
      {"Count 4,095: one post, then the index is full",
       0,
       &QueueOfOneByteTexts<4095>,
       {},
       "Messages the run would post: 1, as entries 4096 to 4096\n",
       4096,
       1,
       "fatal",
       1},
      {"Count 4,096: no post",
       0,
       &QueueOfOneByteTexts<4096>,
       {},
       "Messages the run would post: none\n",
       std::nullopt,
       0,
       "fatal",
       1},
      {"no configuration",
       0,
       [](FakeDisk& d) { d.files.erase("G\\JGCONFIG.HST"); },
       {},
       "Messages the run would post: none\n",
       std::nullopt,
       0,
       "missing configuration",
       0},
  };
  for (const Case& c : cases) {
    FakeDisk disk;
    PutSampleGame(disk);
    for (int k = 0; k < c.runs; ++k) ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
    c.change(disk);
    std::vector<std::string> args = {"--preview"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("g");
    const Result text = Inspect(disk, args);
    EXPECT_EQ(text.status, c.status) << c.what;
    EXPECT_NE(text.out.find("\n\n" + c.posted + (c.messages == 0 ? "\n" : "\nEntry ")),
              std::string::npos)
        << c.what << "\n"
        << text.out.substr(0, 2000);

    args.insert(args.begin(), "--json");
    const Result js = Inspect(disk, args);
    EXPECT_EQ(js.status, c.status) << c.what;
    ASSERT_TRUE(nlohmann::json::accept(js.out)) << c.what;
    const nlohmann::json doc = nlohmann::json::parse(js.out);
    ASSERT_TRUE(doc.contains("preview")) << c.what;
    const nlohmann::json& p = doc.at("preview");
    ASSERT_TRUE(p.contains("first_entry") && p.contains("messages")) << c.what;
    EXPECT_EQ(p.at("first_entry"),
              c.first_entry ? nlohmann::json(*c.first_entry) : nlohmann::json(nullptr))
        << c.what;
    EXPECT_EQ(p.at("messages").size(), c.messages) << c.what;
    if (c.options.empty() && c.messages != 0 && p.at("messages").size() == c.messages) {
      EXPECT_EQ(p.at("messages").at(0).at("number"), c.first_entry.value_or(0)) << c.what;
    }
    EXPECT_EQ(p.value("ending", ""), c.ending) << c.what;
    EXPECT_EQ(p.value("run_status", -1), c.status) << c.what;
    EXPECT_EQ(doc.value("exit_status", -1), c.status) << c.what;
  }
}

// The map goes with a run that computes its sightings, whatever comes after
// them; the document's run_status is tamor's, its exit_status the command's.
TEST(TamorMessages, PreviewMapForEveryRunThatComputesItsSightings) {
  struct Case {
    const char* what;
    void (*change)(FakeDisk& disk);
    bool map_exists;  // a file of the map's name is there already
    std::string err;  // "": the map is written
    int run_status;
  };
  const Case cases[] = {
      {"a complete run", [](FakeDisk&) {}, false, "", 0},
      {"a map that may not be replaced", [](FakeDisk&) {}, true,
       "cannot write the map MAP: the file exists (give --force to replace it)\n", 0},
      {"a run that fails in its posts, after its sightings", &QueueOfOneByteTexts<4095>, false, "",
       1},
      {"a run that fails before its sightings",
       [](FakeDisk& d) { d.faults.push_back(FaultOn(DiskOp::kRead, "UFO.HST", 57)); }, false,
       "no map written to MAP: the run would end before it computes its sightings\n", 1},
      {"a run without configuration", [](FakeDisk& d) { d.files.erase("G\\JGCONFIG.HST"); }, false,
       "no map written to MAP: the run would end before it computes its sightings\n", 0},
  };
  for (const Case& c : cases) {
    tamor::testing::TempDir dir;
    const std::string map = dir.path() + "/run.svg";
    if (c.map_exists) tamor::testing::WriteFile(map, "mine");
    FakeDisk disk;
    PutSampleGame(disk);
    c.change(disk);
    const Result r = Inspect(disk, {"--preview", "--json", "--map", map, "g"});
    const int status = c.err.empty() ? c.run_status : 2;
    EXPECT_EQ(r.status, status) << c.what;
    std::string err = c.err;
    if (const auto at = err.find("MAP"); at != std::string::npos) err.replace(at, 3, map);
    EXPECT_EQ(r.err, err.empty() ? "" : "tamor-messages: " + err) << c.what;
    ASSERT_TRUE(nlohmann::json::accept(r.out)) << c.what;
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc.value("exit_status", -1), status) << c.what;
    ASSERT_TRUE(doc.contains("preview")) << c.what;
    EXPECT_EQ(doc.at("preview").value("run_status", -1), c.run_status) << c.what;
    if (c.map_exists) {
      EXPECT_EQ(tamor::testing::ReadFile(map), "mine") << c.what;
    } else {
      EXPECT_EQ(fs::exists(map), c.err.empty()) << c.what;
    }
  }
}

TEST(TamorMessages, PreviewOfEachEnding) {
  struct Case {
    const char* what;
    bool config;
    std::optional<tamor::testing::Fault> fault;
    int status;
    std::string tail;  // the end of the preview's report
  };
  const Case cases[] = {
      {"no configuration", false, std::nullopt, 0,
       "Sighting table: none (the run does not reach it)\n\n"
       "Messages the run would post: none\n\n"
       "Ending: missing configuration\n"},
      {"a failing read of UFO.HST", true, FaultOn(DiskOp::kRead, "UFO.HST", 57), 1,
       "Sighting table: none (the run does not reach it)\n\n"
       "Messages the run would post: none\n\n"
       "Ending: fatal: *** Unrecoverable Error:  57  0 \n"
       "  tamor: G\\UFO.HST: device failure (error 57)\n"},
  };
  for (const Case& c : cases) {
    FakeDisk disk;
    PutSampleGame(disk);
    if (!c.config) disk.files.erase("G\\JGCONFIG.HST");
    if (c.fault) disk.faults.push_back(*c.fault);
    const auto before = FileBytes(disk);
    const Result r = Inspect(disk, {"--preview", "g"});
    EXPECT_TRUE(r.out.ends_with(c.tail)) << c.what << "\n" << r.out;
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_TRUE(FileBytes(disk) == before) << c.what;
  }

  // The fatal line among the screen lines, as the run shows it.
  FakeDisk disk;
  PutSampleGame(disk);
  disk.faults.push_back(FaultOn(DiskOp::kRead, "UFO.HST", 57));
  const Result r = Inspect(disk, {"--preview", "g"});
  EXPECT_NE(r.out.find("\n     Digesting G\\UFO.HST\n    *** Unrecoverable Error:  57  0 \n"),
            std::string::npos)
      << r.out;

  FakeDisk nowhere;
  nowhere.missing_directories.insert("NOWHERE\\");
  const Result lost = Inspect(nowhere, {"--preview", "nowhere"});
  EXPECT_EQ(lost.status, 2);
  EXPECT_EQ(lost.out, "");
  EXPECT_EQ(lost.err, "tamor-messages: NOWHERE\\MESSPNT.EXT: path not found (error 76)\n");
}

// A run that ends fatally after its sightings: the preview still has its
// table, and the JSON its rows as data, from the one outcome of the run.
TEST(TamorMessages, PreviewOfARunFailingInItsPostsKeepsItsTable) {
  // A Count beyond what a post can index: the first post ends the run (6).
  auto put_game = [](FakeDisk& disk) {
    PutSampleGame(disk);
    disk.files["G\\MESS.EXT"].bytes = "x";
    disk.files["G\\MESSPNT.EXT"].bytes = tamor::testing::Int16Bytes(5000);
  };
  FakeDisk disk;
  put_game(disk);
  const Result text = Inspect(disk, {"--preview", "g"});
  EXPECT_EQ(text.status, 1);
  EXPECT_NE(text.out.find("\nSighting table:\n     \n     JG Owner"), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("\nEnding: fatal: *** Unrecoverable Error:  6  0 \n"), std::string::npos)
      << text.out;

  FakeDisk again;
  put_game(again);
  const nlohmann::json doc =
      nlohmann::json::parse(Inspect(again, {"--json", "--preview", "g"}).out);
  EXPECT_EQ(doc["preview"]["ending"], "fatal");
  EXPECT_EQ(doc["preview"]["sighting_table"].size(), 4U);
  EXPECT_EQ(doc["preview"]["sighting_table_lines"].size(),
            8U);  // blank, header, empty, 4 rows, blank
}

TEST(TamorMessages, PreviewGivesTheTablesOfTheRun) {
  FakeDisk disk;
  PutSampleGame(disk);
  PreviewDisk view(disk);
  FixedClock clock;
  auto run = RunPreview(view, disk, clock, "g");
  ASSERT_TRUE(std::holds_alternative<PreviewResult>(run));
  const PreviewResult& p = std::get<PreviewResult>(run);
  ASSERT_TRUE(p.run.tables.has_value());
  EXPECT_EQ(p.run.tables->sight_range, 81);
  EXPECT_EQ(p.run.tables->gates_found, 4);
  EXPECT_EQ(p.run.tables->ships_found, 7);
  EXPECT_EQ(p.run.tables->gates[12].owner, 3);
  EXPECT_EQ(p.run.tables->gates[12].x, 2600);
  EXPECT_EQ(p.run.tables->gates[12].seen_by[7], 200);
  EXPECT_EQ(p.run.tables->gates[5].seen_by[3], 123);
  EXPECT_EQ(p.run.tables->gates[1].seen_by[2], 4);
  EXPECT_EQ(p.run.tables->ships[450].owner, 2);
  EXPECT_EQ(p.run.tables->ships[450].x, 2990);
  EXPECT_EQ(p.run.ending, Ending::kComplete);
  EXPECT_EQ(p.run_status, 0);
  EXPECT_EQ(p.first_new_entry, 0U);
  EXPECT_EQ(p.queue_after.index.entries.size(), 26U);

  // The rows are those that the real run's log writes its table from.
  const std::vector<SightingRow>& rows = p.run.tables->sighting_rows;
  ASSERT_EQ(rows.size(), 4U);  // the gates of UFO.HST
  EXPECT_EQ(rows[0].owner, p.run.tables->gates[rows[0].gate_id].owner);
  FakeDisk real;
  PutSampleGame(real);
  ASSERT_EQ(tamor::testing::RunOn(real, "g").status, 0);
  std::string block;
  for (const Text& line : SightingTableLines(rows)) block += line.bytes() + "\r\n";
  EXPECT_NE(real.files["G\\TAMOR.LOG"].bytes.find(" 81LY\r\n" + block + " Processing"),
            std::string::npos)
      << block;
}

// The preview's disk against the disk it stands for: the same operations on
// a FakeDisk and on a PreviewDisk over a copy of it read the same bytes,
// while the copy underneath is only read.
TEST(TamorMessages, PreviewDiskActsAsTheDiskWouldAndChangesNothing) {
  const std::vector<std::string> names = {"G\\A", "G\\B", "G\\C"};
  std::mt19937 random(20261222);
  for (int round = 0; round < 50; ++round) {
    FakeDisk model, underneath;
    for (const std::string& name : {names[0], names[1]}) {
      std::string bytes(random() % 40, '\0');
      for (char& b : bytes) b = static_cast<char>(random());
      model.files[name].bytes = bytes;
      underneath.files[name].bytes = bytes;
    }
    const auto original = FileBytes(underneath);
    PreviewDisk view(underneath);
    auto both = [&](auto&& op) {
      std::optional<int> model_error, view_error;
      try {
        op(static_cast<Disk&>(model));
      } catch (const RunError& e) {
        model_error = e.number();
      }
      try {
        op(static_cast<Disk&>(view));
      } catch (const RunError& e) {
        view_error = e.number();
      }
      ASSERT_EQ(model_error, view_error) << "round " << round;
    };
    for (int step = 0; step < 30; ++step) {
      const std::string name = names[random() % names.size()];
      const unsigned kind = random() % 5;
      const std::uint64_t offset = random() % 60;
      std::string data(1 + random() % 12, '\0');
      for (char& b : data) b = static_cast<char>(random());
      both([&](Disk& d) {
        switch (kind) {
          case 0:
            d.Remove(name);
            return;
          case 1:
            d.Close(d.Open(name, OpenMode::kCreateTruncate));
            return;
          default:
            break;
        }
        const Disk::Handle h =
            d.Open(name, kind == 2 ? OpenMode::kCreateMissing : OpenMode::kReadWrite);
        d.WriteAt(h, offset, reinterpret_cast<const unsigned char*>(data.data()), data.size());
        d.Close(h);
      });
      for (const std::string& n : names) {
        std::string model_bytes, view_bytes;
        both([&](Disk& d) {
          const Disk::Handle h = d.Open(n, OpenMode::kRead);
          std::string bytes(static_cast<std::size_t>(d.Length(h)) + 5, '\0');
          bytes.resize(
              d.ReadAt(h, 0, reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()));
          d.Close(h);
          (&d == &model ? model_bytes : view_bytes) = bytes;
        });
        ASSERT_EQ(model_bytes, view_bytes) << "round " << round << ", step " << step << ", " << n;
      }
    }
    EXPECT_TRUE(FileBytes(underneath) == original) << "round " << round;
    ExpectOnlyReads(underneath);
  }
}

}  // namespace
}  // namespace tamor::tamor_messages
