// tamor-messages --preview: the run shown without changing anything, on an
// in-memory disk; on every system.
#include "tamor_messages/preview.h"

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

// A queue of `kCount` texts of one byte each, all for race 1, in place of
// the game's.
template <int kCount>
void QueueOfOneByteTexts(FakeDisk& disk) {
  // Entry k+1 points at position k+1 with length 1, so the texts cover MESS.EXT from its first
  // byte to its last without gap or overlap. With kCount 4095 the index is 2 + 4095 * 8 = 32,762
  // bytes long.
  std::string index = Int16Bytes(kCount);
  for (int k = 0; k < kCount; ++k) index += MessagePointer(1, k + 1, 1);
  disk.files["G\\MESSPNT.EXT"].bytes = index;
  disk.files["G\\MESS.EXT"].bytes = std::string(kCount, 'x');
}

// ---- The preview.

TEST(TamorMessages, PreviewShowsTheRunWithoutChangingAnything) {
  FakeDisk disk;
  PutSampleGame(disk);
  // Taken before the command runs; the comparison at the end is what would catch a change that
  // left no trace in the recorded calls.
  const auto before = FileBytes(disk);
  const Result r = Inspect(disk, {"--preview", "g"});
  // The last argument is the number of runs already in the queue: 0 numbers the entries from 1,
  // and 1, as in a later test, numbers them from 27.
  EXPECT_EQ(r.out, ExpectedPreview("g", SampleGameMessages(), 0));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // The calls and the contents are checked separately: a write that puts back the same bytes would
  // pass the comparison of contents but not this one.
  ExpectOnlyReads(disk);
  EXPECT_TRUE(FileBytes(disk) == before);
}

TEST(TamorMessages, PreviewReadsEverythingUnderTheRunsLockTakenOnce) {
  // The text report and the JSON document are both tried, so that neither way of printing can take
  // a second lock or read ahead of it.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--preview", "g"}, {"--preview", "--json", "g"}}) {
    FakeDisk disk;
    PutSampleGame(disk);
    ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
    // The run that filled the queue took its own lock and made its own calls. They are dropped
    // here, so that the list of locks checked below is the preview's alone.
    disk.calls.clear();
    disk.locks.clear();
    EXPECT_EQ(Inspect(disk, args).status, 0);
    // The whole list is compared, not just its first item: a second lock of the same directory
    // would make it two items long and fail.
    EXPECT_EQ(disk.locks, std::vector<std::string>{"G\\"}) << args[1];
    EXPECT_EQ(disk.calls_before_lock, 0U) << args[1] << ": a file was read before the lock";
  }
  // A lock that cannot be had: the run's fatal ending.
  FakeDisk disk;
  PutSampleGame(disk);
  // A refused lock is told apart from one that another run holds: this one gives error 70 and
  // status 1, in a report on standard output, while a held lock gives status 75.
  disk.lock_error = err::kPermissionDenied;
  const Result r = Inspect(disk, {"--preview", "g"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(
      r.out.ends_with("Ending: fatal: *** Unrecoverable Error:  70  0 \n"
                      "  tamor: permission denied (error 70)\n"))
      << r.out;
}

TEST(TamorMessages, ALockHeldByAnotherRunEndsEveryLockingCommandWith75) {
  // The last case asks for a real removal with --apply, so the comparison of file contents below
  // covers a command that would change the queue if it got the lock.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--preview", "g"},
                                               {"--preview", "--json", "g"},
                                               {"--remove-last-run", "g"},
                                               {"--remove-last-run", "--apply", "--json", "g"}}) {
    FakeDisk disk;
    PutSampleGame(disk);
    ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
    const auto before = FileBytes(disk);
    // Set only after the run above has succeeded, so that the commands meet a queue with entries
    // in it and not an empty directory.
    disk.lock_held = true;
    const Result r = Inspect(disk, args);
    EXPECT_EQ(r.status, 75) << args[0] << " " << args[1] << "\n" << r.out << r.err;
    EXPECT_TRUE(FileBytes(disk) == before) << args[0];
  }
}

TEST(TamorMessages, PreviewAfterARunShowsWhatASecondRunAdds) {
  FakeDisk disk;
  PutSampleGame(disk);
  ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
  // The preview has to be taken between the two runs. Taken after the second, it would show the
  // entries of a third.
  const Result preview = Inspect(disk, {"--preview", "g"});
  EXPECT_EQ(preview.out, ExpectedPreview("g", SampleGameMessages(), 1));
  EXPECT_EQ(preview.status, 0);

  // The listing of the second run's entries is the preview's, byte for byte.
  ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
  const Result listing = Inspect(disk, {"g"});
  // One earlier run of 26 messages puts the second run's entries at 27 to 52; this is the text
  // expected of both the listing and the preview.
  const std::string entries = ExpectedEntries(SampleGameMessages(), 1);
  // The same entries are closed by different lines: the listing ends with the check, which has one
  // finding because the second run repeats the first, and the preview ends with how the run would
  // end.
  EXPECT_NE(listing.out.find("\n" + entries + "\nCheck: 1 finding\n"), std::string::npos);
  EXPECT_NE(preview.out.find("\n" + entries + "\nEnding: complete\n"), std::string::npos);
}

TEST(TamorMessages, PreviewRaceLimitsTheMessagesShown) {
  FakeDisk disk;
  PutSampleGame(disk);
  // The limit is on what is printed, not on what is counted: the heading still says 26 messages as
  // entries 1 to 26, and the first one shown keeps its number 9 in the whole queue.
  const Result r = Inspect(disk, {"--preview", "--race", "9", "g"});
  const std::vector<Message> all = SampleGameMessages();
  EXPECT_NE(r.out.find("Messages the run would post: 26, as entries 1 to 26\n"
                       "Entries for race 9: 3 of 26\n"
                       "\nEntry 9: race 9, position 1977, length 247\n"),
            std::string::npos)
      << r.out;
  // Entry 10 is for another race, so it would appear here if the limit were not applied to the
  // entries themselves.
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
    // The number in the whole queue of the first message the run would post, whether or not --race
    // shows it: 27 in the case for race 9.
    std::optional<int> first_entry;    // none: null
    // Counted after --race has been applied, so the case for race 9 has 3 here although the run
    // would post 26.
    std::size_t messages;              // in the document
    std::string ending;
    int status;
  };
  // A lambda without captures converts to the plain function pointer that the field `change`
  // needs; one that captured something would not compile there.
  const auto nothing = [](FakeDisk&) {};
  // When either file of the pair is lost or emptied after a run, the next run starts again at
  // entry 1 and not at 27. The two full queues mark the limit of 4,096 entries: from Count 4,095
  // one post still fits, as entry 4096, and the next ends the run; from 4,096 not even the first
  // fits. A missing configuration posts nothing either, but that is an ending with status 0.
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
    // The change comes after the runs because it damages the queue they left. Made earlier, a
    // deleted MESSPNT.EXT would simply be written again.
    c.change(disk);
    std::vector<std::string> args = {"--preview"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("g");
    const Result text = Inspect(disk, args);
    EXPECT_EQ(text.status, c.status) << c.what;
    // The posted lines end in a line break already, so the one added here makes a blank line.
    // After it comes the first entry, or nothing more is asked when no message is shown.
    EXPECT_NE(text.out.find("\n\n" + c.posted + (c.messages == 0 ? "\n" : "\nEntry ")),
              std::string::npos)
        << c.what << "\n"
        << text.out.substr(0, 2000);

    args.insert(args.begin(), "--json");
    const Result js = Inspect(disk, args);
    EXPECT_EQ(js.status, c.status) << c.what;
    // Checked first because parse() throws on text that is not JSON, which would end the whole
    // test without naming the case.
    ASSERT_TRUE(nlohmann::json::accept(js.out)) << c.what;
    const nlohmann::json doc = nlohmann::json::parse(js.out);
    ASSERT_TRUE(doc.contains("preview")) << c.what;
    const nlohmann::json& p = doc.at("preview");
    ASSERT_TRUE(p.contains("first_entry") && p.contains("messages")) << c.what;
    // With nothing to post the key must still be there with the value null; the check for its
    // presence above rules out a document that leaves it out.
    EXPECT_EQ(p.at("first_entry"),
              c.first_entry ? nlohmann::json(*c.first_entry) : nlohmann::json(nullptr))
        << c.what;
    EXPECT_EQ(p.at("messages").size(), c.messages) << c.what;
    // Left out when --race is given, because the first message shown is then not the first posted:
    // for race 9 after one run it is entry 26 + 9 = 35, not 27. The size is tested again because a
    // failed EXPECT goes on, and at(0) on an empty array would throw.
    if (c.options.empty() && c.messages != 0 && p.at("messages").size() == c.messages) {
      EXPECT_EQ(p.at("messages").at(0).at("number"), c.first_entry.value_or(0)) << c.what;
    }
    // The defaults "" and -1 match no expected value, so a missing key fails the comparison
    // instead of throwing.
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
    // MAP stands for the path of the map, which is known only once the case has its temporary
    // directory; it is filled in further down.
    std::string err;  // "": the map is written
    // How the run itself would end. Where a map is refused or not written the command exits with 2
    // instead, whatever stands here.
    int run_status;
  };
  // What decides about the map is whether the run gets as far as its sightings, not whether it
  // succeeds. The queue of 4,095 texts fails in its posts with status 1 and still gives a map,
  // while the run without configuration has status 0 and gives none.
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
    // A new directory for each case: a map written by one case would otherwise count as an
    // existing file in the next.
    tamor::testing::TempDir dir;
    const std::string map = dir.path() + "/run.svg";
    if (c.map_exists) tamor::testing::WriteFile(map, "mine");
    FakeDisk disk;
    PutSampleGame(disk);
    c.change(disk);
    const Result r = Inspect(disk, {"--preview", "--json", "--map", map, "g"});
    // A missing map outranks the run's own status. With the failing read of UFO.HST, run_status is
    // 1 and the command's status 2; without configuration they are 0 and 2.
    const int status = c.err.empty() ? c.run_status : 2;
    EXPECT_EQ(r.status, status) << c.what;
    std::string err = c.err;
    // The search minds upper and lower case, so the word "map" earlier in the message is passed
    // over and the three letters of MAP are what gets replaced.
    if (const auto at = err.find("MAP"); at != std::string::npos) err.replace(at, 3, map);
    EXPECT_EQ(r.err, err.empty() ? "" : "tamor-messages: " + err) << c.what;
    if (c.map_exists) {
      // Refused before the preview: nothing printed, the file as it was.
      EXPECT_EQ(r.out, "") << c.what;
      EXPECT_EQ(tamor::testing::ReadFile(map), "mine") << c.what;
      continue;
    }
    ASSERT_TRUE(nlohmann::json::accept(r.out)) << c.what;
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc.value("exit_status", -1), status) << c.what;
    ASSERT_TRUE(doc.contains("preview")) << c.what;
    EXPECT_EQ(doc.at("preview").value("run_status", -1), c.run_status) << c.what;
    // A refused or pointless map must leave no file behind, not even an empty one.
    EXPECT_EQ(fs::exists(map), c.err.empty()) << c.what;
  }
}

TEST(TamorMessages, PreviewOfEachEnding) {
  struct Case {
    const char* what;
    bool config;
    // None for the case that ends without a failure; otherwise the one operation on the disk that
    // is made to fail.
    std::optional<tamor::testing::Fault> fault;
    int status;
    std::string tail;  // the end of the preview's report
  };
  // Both runs stop before the sightings and so have neither table nor messages, but only the
  // failing read is fatal. Its ending has a second line naming the file, and its status is 1
  // against 0.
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
    // Only the end of the report is compared, so the cases need not repeat the screen lines that
    // come before the table.
    EXPECT_TRUE(r.out.ends_with(c.tail)) << c.what << "\n" << r.out;
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_TRUE(FileBytes(disk) == before) << c.what;
  }

  // The fatal line among the screen lines, as the run shows it.
  FakeDisk disk;
  PutSampleGame(disk);
  disk.faults.push_back(FaultOn(DiskOp::kRead, "UFO.HST", 57));
  const Result r = Inspect(disk, {"--preview", "g"});
  // The fatal line must follow directly on the line of the file being read, which ties it to the
  // moment of the failure and not just to the end of the report.
  EXPECT_NE(r.out.find("\n     Digesting G\\UFO.HST\n    *** Unrecoverable Error:  57  0 \n"),
            std::string::npos)
      << r.out;

  FakeDisk nowhere;
  // Named as the disk sees it: the "nowhere" of the command line becomes upper case with a
  // backslash at its end. A directory that is not there is the command's own failure, with status
  // 2 and no report, and not a fatal ending of the run with status 1.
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
    // The sample game comes first and its queue files are then set over it; in the other order its
    // own files could replace these two.
    PutSampleGame(disk);
    disk.files["G\\MESS.EXT"].bytes = "x";
    // These two bytes are the whole index: Count says 5,000, above the 4,096 entries an index can
    // take, and no entry follows.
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

  // A second disk set up alike, so that the JSON document is made from the same start as the text
  // and owes nothing to the command before it.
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
  // Declared outside the macro because ASSERT_NO_THROW puts its statement in a block of its own,
  // where a variable declared inside would end.
  std::optional<PreviewResult> run;
  ASSERT_NO_THROW(run = RunPreview(view, disk, clock, "g"));
  const PreviewResult& p = *run;
  // The tables are absent when a run stops before its sightings, so this has to stop the test
  // before they are dereferenced.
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
  // An index from 0, where the reports number entries from 1: on this empty queue the first new
  // entry is 0 here and "Entry 1" in the text.
  EXPECT_EQ(p.first_new_entry, 0U);
  EXPECT_EQ(p.queue_after.index.entries.size(), 26U);

  // The rows are those that the real run's log writes its table from.
  const std::vector<SightingRow>& rows = p.run.tables->sighting_rows;
  ASSERT_EQ(rows.size(), 4U);  // the gates of UFO.HST
  EXPECT_EQ(rows[0].owner, p.run.tables->gates[rows[0].gate_id].owner);
  // The real run gets a disk of its own, so the log compared below comes from the same untouched
  // game that the preview saw.
  FakeDisk real;
  PutSampleGame(real);
  ASSERT_EQ(tamor::testing::RunOn(real, "g").status, 0);
  std::string block;
  for (const Text& line : SightingTableLines(rows)) block += line.bytes() + "\r\n";
  // The rows are looked for together with what surrounds them in the log, the end of the line
  // before and the start of the line after, so a row too many or too few fails as well as a wrong
  // one.
  EXPECT_NE(real.files["G\\TAMOR.LOG"].bytes.find(" 81LY\r\n" + block + " Processing"),
            std::string::npos)
      << block;
}

}  // namespace
}  // namespace tamor::tamor_messages
