// tamor-messages --remove-last-run on queues made up post by post from one
// run's texts: every refusal of the run's order as its whole line, a block
// behind which another program's text lies, findings beside bytes beyond
// Count, MESS.EXT of another program's bytes with no pointer file, and a
// MESS.EXT that another program lengthens between the reading and the writing.
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "messages/message_composition.h"
#include "support/fake_disk.h"
#include "support/host_records.h"
#include "support/pointer_file.h"
#include "support/run_harness.h"
#include "support/tamor_messages_expected.h"

namespace tamor::tamor_messages {
namespace {

using tamor::testing::FakeDisk;
using tamor::testing::Int16Bytes;
using tamor::testing::MessagePointer;
using tamor::testing::ParsePointerFile;
using tamor::testing::PointerEntry;
using namespace tamor::testing::tamor_messages;

const std::string kMess = "G\\MESS.EXT";
const std::string kPointers = "G\\MESSPNT.EXT";

// One queued text and its recipient.
struct Post {
  std::int16_t race = 0;
  std::string stored;
};

// The posts of one run of the sample game: 11 announcements, then 15 gate reports.
std::vector<Post> OneRunsPosts() {
  FakeDisk disk;
  PutSampleGame(disk);
  EXPECT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
  std::vector<Post> posts;
  for (const PointerEntry& e : ParsePointerFile(disk.Bytes(kPointers)).entries) {
    posts.push_back({e.recipient, tamor::testing::EntryBytes(disk.Bytes(kMess), e)});
  }
  return posts;
}

// The sample game with `posts` queued one after another, and `tail` behind
// the last text in MESS.EXT.
FakeDisk Queued(const std::vector<Post>& posts, const std::string& tail = "") {
  FakeDisk disk;
  PutSampleGame(disk);
  std::string mess, pointers = Int16Bytes(static_cast<std::int16_t>(posts.size()));
  for (const Post& p : posts) {
    pointers += MessagePointer(p.race, static_cast<std::int32_t>(mess.size() + 1),
                               static_cast<std::int16_t>(p.stored.size()));
    mess += p.stored;
  }
  disk.files[kMess].bytes = mess + tail;
  disk.files[kPointers].bytes = pointers;
  return disk;
}

Result Remove(FakeDisk& disk, bool apply) {
  // --only-run: the mechanics of every removal, the only run's too; the
  // guard against taking the only run has tests of its own.
  std::vector<std::string> args{"--remove-last-run", "--only-run"};
  if (apply) args.push_back("--apply");
  args.push_back("g");
  return Inspect(disk, args);
}

// Whether `line` is one of the lines of `out`, whole.
bool HasLine(const std::string& out, const std::string& line) {
  return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
}

std::string Announcement(std::int16_t range) {
  std::string text;
  ComposeAnnouncementInto(text, range);
  return tamor::testing::Encoded(text);
}

TEST(LastRunRemovalRefusals, EveryBreakOfTheRunsOrderIsRefusedWithItsLine) {
  const std::vector<Post> run = OneRunsPosts();
  ASSERT_EQ(run.size(), 26U);
  const Post first_report = run[11];
  struct Case {
    const char* what;
    std::vector<Post> posts;
    std::string line;
  };
  std::vector<Post> report_after_five(run.begin(), run.begin() + 5);
  report_after_five.push_back(first_report);
  std::vector<Post> twelve(run.begin(), run.begin() + 11);
  twelve.push_back({11, run[10].stored});
  twelve.insert(twelve.end(), run.begin() + 11, run.end());
  std::vector<Post> other_range(run);
  other_range[3].stored = Announcement(99);
  std::vector<Post> swapped(run);
  std::swap(swapped[20], swapped[21]);
  std::vector<Post> repeated(run);
  repeated.push_back(run.back());
  // The last report as tamor writes one, but of a gate id no table holds.
  std::vector<Post> no_such_gate(run);
  {
    std::string text = tamor::testing::Decoded(run.back().stored);
    const std::size_t at = text.find(">>>  ID#  20  <<<");
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) text.replace(at, 17, ">>>  ID#  9999  <<<");
    no_such_gate.back().stored = tamor::testing::Encoded(text);
  }
  std::vector<Post> announcement_last(run);
  announcement_last.push_back({2, run[1].stored});
  const Case cases[] = {
      {"a gate report before the fifth announcement", report_after_five,
       "Nothing is removed: entry 6 does not follow the order of a run that begins at entry 1: "
       "a gate report before the announcement to race 6"},
      {"twelve announcements", twelve,
       "Nothing is removed: entry 12 does not follow the order of a run that begins at entry "
       "1: a 12th announcement"},
      {"an announcement of another range", other_range,
       "Nothing is removed: entry 4 does not follow the order of a run that begins at entry 1: "
       "an announcement other than the run's first"},
      {"two gate reports swapped", swapped,
       "Nothing is removed: entry 22 does not follow the order of a run that begins at entry "
       "1: a gate report out of the order of gate id and race"},
      {"the last gate report twice", repeated,
       "Nothing is removed: entry 27 does not follow the order of a run that begins at entry "
       "1: a gate report out of the order of gate id and race"},
      {"an announcement after the gate reports", announcement_last,
       "Nothing is removed: entry 27 does not follow the order of a run that begins at entry "
       "1: an announcement after the gate reports"},
      {"a gate report of a gate id no table holds", no_such_gate,
       "Nothing is removed: entry 26, the last of the queue, is not one of tamor's messages: "
       "another program posted after the last run of tamor"},
      {"gate reports alone", std::vector<Post>(run.begin() + 11, run.end()),
       "Nothing is removed: no announcement to race 1 opens the tamor messages at the end of "
       "the queue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDisk disk = Queued(c.posts);
    const std::string mess = disk.Bytes(kMess), pointers = disk.Bytes(kPointers);
    for (const bool apply : {false, true}) {
      const std::size_t calls = disk.calls.size();
      const Result r = Remove(disk, apply);
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(HasLine(r.out, c.line)) << r.out;
      EXPECT_EQ(disk.Bytes(kMess), mess);
      EXPECT_EQ(disk.Bytes(kPointers), pointers);
      ExpectOnlyReads(disk, calls);
    }
  }
}

TEST(LastRunRemovalRefusals, AnotherProgramsTextBehindTheBlockKeepsMessExtWhole) {
  // Another program's entry comes first, its text last in MESS.EXT, behind
  // the run's texts: the run's entries go, and MESS.EXT stays as it is.
  const std::vector<Post> run = OneRunsPosts();
  FakeDisk disk = Queued(run, std::string(40, 'm'));
  const std::string mess = disk.Bytes(kMess);
  ASSERT_EQ(mess.size(), 5556U);
  disk.files[kPointers].bytes =
      Int16Bytes(27) + MessagePointer(5, 5517, 40) + disk.Bytes(kPointers).substr(2);
  const std::string expected_tail =
      "\nRemoved: entries 2 to 27\n"
      "MESSPNT.EXT: Count 27 becomes 1, the file 10 bytes long\n"
      "MESS.EXT: left as it is (entry 1's text lies behind the block's first text); the "
      "block's texts then belong to no entry\n"
      "\n"
      "Check: 1 finding\n"
      "MESS.EXT positions 1 to 5516 (5516 bytes) belong to no entry\n";
  const Result r = Remove(disk, true);
  // Removed, but the queue not consistent: a status of its own.
  EXPECT_EQ(r.status, 3) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out.ends_with(expected_tail)) << r.out;
  EXPECT_EQ(disk.Bytes(kMess), mess);
  EXPECT_EQ(disk.Bytes(kPointers), Int16Bytes(1) + MessagePointer(5, 5517, 40));
}

TEST(LastRunRemovalRefusals, AnotherProgramsBytesWithoutAPointerFileAreKept) {
  // No entry references them, and they do not begin as one of tamor's posts.
  for (const bool empty_pointer_file : {false, true}) {
    SCOPED_TRACE(empty_pointer_file ? "an empty MESSPNT.EXT" : "no MESSPNT.EXT");
    FakeDisk disk;
    PutSampleGame(disk);
    disk.files[kMess].bytes = std::string(30, 'q');
    if (empty_pointer_file) disk.files[kPointers].bytes = "";
    for (const bool apply : {false, true}) {
      const Result r = Remove(disk, apply);
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_TRUE(HasLine(r.out,
                          "Nothing is removed: the queue has findings that are not the traces of "
                          "a run"))
          << r.out;
      EXPECT_EQ(disk.Bytes(kMess), std::string(30, 'q'));
      EXPECT_EQ(disk.Exists(kPointers), empty_pointer_file);
    }
  }
}

TEST(LastRunRemovalRefusals, FindingsBesideBytesBeyondCountAreRefused) {
  // An entry for race 12 among the run's, and a post's entry written
  // beyond Count: not the traces of a run alone.
  std::vector<Post> run = OneRunsPosts();
  run[20].race = 12;
  FakeDisk disk = Queued(run);
  disk.files[kPointers].bytes += MessagePointer(3, 5517, 10);
  const std::string mess = disk.Bytes(kMess), pointers = disk.Bytes(kPointers);
  for (const bool apply : {false, true}) {
    const Result r = Remove(disk, apply);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("\nNothing is removed: the queue has findings that are not the traces "
                         "of a run\n  entry 21: recipient 12 is not a race from 1 to 11\n\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(disk.Bytes(kMess), mess);
    EXPECT_EQ(disk.Bytes(kPointers), pointers);
  }
}

// A disk on which another program appends a text to MESS.EXT just as the
// removal opens it for writing.
class GrowingDisk : public FakeDisk {
 public:
  Handle Open(const std::string& name, OpenMode mode) override {
    if (name == kMess && mode != OpenMode::kRead && !grown) {
      files[kMess].bytes += std::string(40, 'm');
      grown = true;
    }
    return FakeDisk::Open(name, mode);
  }
  bool grown = false;
};

TEST(LastRunRemovalRefusals, MessExtChangedSinceItWasReadIsNotCut) {
  const std::vector<Post> run = OneRunsPosts();
  for (const bool apply : {false, true}) {
    SCOPED_TRACE(apply ? "applied" : "shown");
    GrowingDisk disk;
    static_cast<FakeDisk&>(disk) = Queued(run);
    const std::string mess = disk.Bytes(kMess), pointers = disk.Bytes(kPointers);
    const Result r = Remove(disk, apply);
    ASSERT_TRUE(disk.grown);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(HasLine(r.out,
                        "Nothing is removed: G\\MESS.EXT: open for writing: changed "
                        "since it was read (error 75)"))
        << r.out;
    EXPECT_EQ(disk.Bytes(kMess), mess + std::string(40, 'm'));
    EXPECT_EQ(disk.Bytes(kPointers), pointers);
    EXPECT_EQ(disk.OpenCount(), 0U);
  }
}

}  // namespace
}  // namespace tamor::tamor_messages

namespace tamor::tamor_messages {
namespace {

TEST(LastRunRemovalRefusals, EachStepThatFailsIsNamedInItsWholeLine) {
  // Two runs queued. The removal writes the new Count, shortens MESS.EXT,
  // then MESSPNT.EXT, then closes the two files: each write and close fails
  // in turn (with the in-memory disk's error, which names no file).
  const std::vector<Post> run = OneRunsPosts();
  std::vector<Post> two_runs = run;
  two_runs.insert(two_runs.end(), run.begin(), run.end());
  FakeDisk traced = Queued(two_runs);
  const std::size_t from = traced.calls.size();
  ASSERT_EQ(Remove(traced, true).status, 0);
  std::vector<std::pair<std::size_t, std::string>> steps;
  int writes = 0;
  for (std::size_t k = from; k < traced.calls.size(); ++k) {
    const auto& call = traced.calls[k];
    if (call.name != kMess && call.name != kPointers) continue;
    if (call.op == DiskOp::kWrite) {
      const char* names[] = {"write the new Count", "shorten MESS.EXT", "shorten MESSPNT.EXT"};
      ASSERT_LT(writes, 3);
      steps.emplace_back(k, names[writes++]);
    } else if (call.op == DiskOp::kClose && writes == 3 && steps.size() < 5) {
      steps.emplace_back(k, "close the files");  // the two written
    }
  }
  ASSERT_EQ(steps.size(), 5U);
  for (const auto& [call, step] : steps) {
    SCOPED_TRACE(step + ", call " + std::to_string(call) + " on " + traced.calls[call].name);
    FakeDisk disk = Queued(two_runs);
    tamor::testing::Fault fault;
    fault.call_index = call;
    fault.error = err::kDeviceFailure;
    disk.faults.push_back(fault);
    const Result r = Remove(disk, true);
    const std::string line = step + ": device failure (error 57)";
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tamor-messages: the removal stopped: " + line + "\n");
    EXPECT_TRUE(HasLine(r.out, "The removal stopped: " + line)) << r.out;
    EXPECT_EQ(disk.OpenCount(), 0U);
    EXPECT_EQ(disk.unopened_handle_calls, 0U) << "a handle used after its close";
  }
}

}  // namespace
}  // namespace tamor::tamor_messages

namespace tamor::tamor_messages {
namespace {

TEST(LastRunRemovalRefusals, TheJsonOfARefusalWhole) {
  // Byte for byte: a member a line, as the other commands' documents.
  FakeDisk disk;
  PutSampleGame(disk);
  const Result r = Inspect(disk, {"--remove-last-run", "--apply", "--json", "g"});
  EXPECT_EQ(r.status, 1);
  const std::string given = tamor::testing::tamor_messages::GivenDir("g");
  const std::string files = "[{\"name\":" + nlohmann::json(given + "MESSPNT.EXT").dump() +
                            ",\"present\":false,\"size\":0},"
                            "{\"name\":" +
                            nlohmann::json(given + "MESS.EXT").dump() +
                            ",\"present\":false,\"size\":0}]";
  EXPECT_EQ(r.out,
            "{\n\"format_version\": 1,\n\"game_dir\": \"g\",\n\"game_dir_shown\": "
            "\"G\\\\\",\n\"files\": " +
                files +
                ",\n\"count\": null,\n\"removal\": {\"applied\":false,\"refused\":{"
                "\"reason\":\"nothing is "
                "queued\",\"details\":[]},\"logged_run\":null},\n\"files_after\": " +
                files +
                ",\n\"check\": {\"consistent\":true,\"findings\":[]},\n\"exit_status\": "
                "1\n}\n");
}

}  // namespace
}  // namespace tamor::tamor_messages

namespace tamor::tamor_messages {
namespace {

TEST(LastRunRemovalPlan, ThePostCutShortBehindTheBlockIsCountedInItsLine) {
  // Two runs, and the first 30 bytes of a third run's first text behind them.
  const std::vector<Post> run = OneRunsPosts();
  std::vector<Post> two_runs = run;
  two_runs.insert(two_runs.end(), run.begin(), run.end());
  FakeDisk disk = Queued(two_runs, run.front().stored.substr(0, 30));
  const Result r = Remove(disk, true);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(HasLine(r.out,
                      "MESS.EXT: positions 5517 to 11062 (5546 bytes) go, 30 bytes of them no "
                      "entry's (a post cut short), the file 5516 bytes long"))
      << r.out;
  EXPECT_EQ(disk.Bytes(kMess).size(), 5516U);
  EXPECT_EQ(disk.OpenCount(), 0U);
  EXPECT_EQ(disk.unopened_handle_calls, 0U) << "a handle used after its close";
}

TEST(LastRunRemovalPlan, EveryFailedCloseOfMessExtInTheListingIsAReadFailure) {
  FakeDisk traced = Queued(OneRunsPosts());
  ASSERT_EQ(Inspect(traced, {"g"}).status, 0);
  std::vector<std::size_t> closes;
  for (std::size_t k = 0; k < traced.calls.size(); ++k) {
    if (traced.calls[k].op == DiskOp::kClose && traced.calls[k].name == kMess) closes.push_back(k);
  }
  ASSERT_GE(closes.size(), 2U) << "measured, then read";
  for (const std::size_t call : closes) {
    SCOPED_TRACE("call " + std::to_string(call));
    FakeDisk disk = Queued(OneRunsPosts());
    tamor::testing::Fault fault;
    fault.call_index = call;
    fault.error = err::kDeviceFailure;
    disk.faults.push_back(fault);
    const Result r = Inspect(disk, {"g"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tamor-messages: G\\MESS.EXT: device failure (error 57)\n");
  }
}
}  // namespace
}  // namespace tamor::tamor_messages
