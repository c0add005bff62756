// tamor-messages --remove-last-run: the last run's posts taken back from the
// queue, on an in-memory disk: after two runs, after a run that failed at any
// of its writes, with a failure at any write of the removal itself, and every
// case that it refuses.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ground/run_error.h"
#include "support/fake_disk.h"
#include "support/host_records.h"
#include "support/pointer_file.h"
#include "support/run_harness.h"
#include "support/tamor_messages_expected.h"

namespace tamor::tamor_messages {
namespace {

// The game directory "g" as the reports name it.
const std::string kG = tamor::testing::tamor_messages::GivenDir("g");

using tamor::testing::FakeDisk;
using tamor::testing::Fault;
using tamor::testing::Int16Bytes;
using tamor::testing::MessagePointer;
using tamor::testing::ParsePointerFile;
using tamor::testing::PointerEntry;
using namespace tamor::testing::tamor_messages;

// Both spellings matter: the in-memory disk is keyed by name, and the refused cases below add
// "G\Mess.Ext" as a second file beside this one.
const std::string kMess = "G\\MESS.EXT";
const std::string kPointers = "G\\MESSPNT.EXT";

// The two message files; a missing one as "<missing>".
struct QueueBytes {
  // Files() fills these by position, MESS.EXT first, so swapping the two members would exchange
  // the files without a compile error.
  std::string mess, pointers;
  // Equality covers both files byte for byte. The tests lean on it to show that a refusal changed
  // nothing and that a removal gives back exactly the earlier queue.
  bool operator==(const QueueBytes&) const = default;
};

// A missing file and an empty one give different values, so a comparison also notices a file that
// a command created or deleted, not only changed bytes.
QueueBytes Files(const FakeDisk& disk) {
  auto bytes = [&](const std::string& name) {
    return disk.Exists(name) ? disk.Bytes(name) : std::string("<missing>");
  };
  return {bytes(kMess), bytes(kPointers)};
}

// What the host delivers: each counted entry's race and text.
std::vector<std::pair<int, std::string>> HostView(const QueueBytes& q) {
  std::vector<std::pair<int, std::string>> view;
  // Without a pointer file nothing is delivered, whatever bytes MESS.EXT holds.
  if (q.pointers == "<missing>") return view;
  const tamor::testing::PointerFile index = ParsePointerFile(q.pointers);
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot stand in a
  // function that returns one. The loop below therefore keeps its own bound on the entries
  // present.
  EXPECT_LE(static_cast<std::size_t>(index.count), index.entries.size())
      << "Count claims entries that are not there";
  // Entries beyond Count are skipped. That is what makes a half-finished removal readable: once
  // Count is lowered, the old entries still in the file no longer matter.
  for (std::size_t k = 0; k < index.entries.size() && k < static_cast<std::size_t>(index.count);
       ++k) {
    const PointerEntry& e = index.entries[k];
    // Positions count from 1, so a text's last byte is at position - 1 + length: position 5517
    // with length 40 ends at 5556, which is allowed in a file of 5556 bytes. The sum is taken in
    // 64 bits so that a wild position cannot overflow it.
    EXPECT_LE(static_cast<std::int64_t>(e.position) - 1 + e.length,
              static_cast<std::int64_t>(q.mess.size()))
        << "entry " << k + 1 << " points past MESS.EXT";
    view.emplace_back(e.recipient, q.mess.substr(static_cast<std::size_t>(e.position - 1),
                                                 static_cast<std::size_t>(e.length)));
  }
  return view;
}

// Shows the removal, or carries it out with `apply`. The result holds the exit status and both
// output streams; the changes, if any, are left on `disk`, so a second call continues from them.
Result Remove(FakeDisk& disk, bool apply, bool json = false) {
  // --only-run: the mechanics of every removal, the only run's too; the
  // guard against taking the only run has tests of its own.
  std::vector<std::string> args{"--remove-last-run", "--only-run"};
  if (apply) args.push_back("--apply");
  if (json) args.push_back("--json");
  args.push_back("g");
  return Inspect(disk, args);
}

// The games the runs start from: no message files, or two messages of
// another program already queued.
struct Start {
  const char* what;
  // File name to contents. An empty map means that neither message file exists, which is not the
  // same as two empty files.
  std::map<std::string, std::string> queued;
};

// The second start proves that the removal counts from the run's own first entry: two foreign
// entries shift entry numbers by 2 and text positions by the length of the foreign texts, and both
// must survive.
std::vector<Start> Starts() {
  const tamor::testing::QueuedTexts queued = tamor::testing::OtherProgramsTexts(100, 50);
  return {{"no message files", {}},
          {"another program's messages", {{kMess, queued.mess}, {kPointers, queued.pointers}}}};
}

// Each call builds a new disk with the same contents and an empty fault list, so a call index
// measured on one such disk holds for another as long as both are put through the same commands.
FakeDisk Game(const Start& start) {
  FakeDisk disk;
  PutSampleGame(disk);
  for (const auto& [name, bytes] : start.queued) disk.files[name].bytes = bytes;
  return disk;
}

// The state after the first run is kept as the expected result, and the removal after the second
// run must restore it exactly. The removal is first only shown, which must leave the two-run files
// alone, and then applied.
TEST(LastRunRemoval, TwoRunsThenTheRemovalGiveTheFilesOfOneRun) {
  for (const Start& start : Starts()) {
    SCOPED_TRACE(start.what);
    FakeDisk disk = Game(start);
    // Entries queued ahead of the runs. It shifts the expected numbers below: the second run is
    // entries 27 to 52 on an empty queue, and 29 to 54 behind two foreign messages.
    const std::size_t before = start.queued.empty() ? 0 : 2;
    ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
    const QueueBytes one_run = Files(disk);
    ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
    const QueueBytes two_runs = Files(disk);

    // Shown, and nothing changed.
    const std::size_t calls = disk.calls.size();
    const Result shown = Remove(disk, false);
    EXPECT_EQ(shown.status, 0) << shown.out << shown.err;
    EXPECT_EQ(shown.err, "");
    EXPECT_EQ(Files(disk), two_runs);
    ExpectOnlyReads(disk, calls);
    const std::string first = std::to_string(before + 27), last = std::to_string(before + 52);
    // The run as TAMOR.LOG names it (the second's, the test clock's time).
    const std::string listed = "The last run of tamor: entries " + first + " to " + last +
                               " (26 entries)\n"
                               "TAMOR.LOG names the last run: 03-21-1997 - 14:05:09, complete, "
                               "15 gate reports sent: as many posts as the block holds\n" +
                               (before == 0 ? ExpectedEntries(SampleGameMessages(), 1) : "");
    // The entries themselves are compared only for the start without foreign messages; for the
    // other start the expected text ends after the line about TAMOR.LOG.
    EXPECT_NE(shown.out.find(listed), std::string::npos) << shown.out;
    const std::string mess_after = std::to_string(one_run.mess.size());
    // The expected sizes come from the snapshots and not from constants. On an empty queue they
    // read: Count 52 becomes 26, the pointer file 2 + 26 * 8 = 210 bytes, positions 5517 to 11032
    // (5516 bytes) go.
    EXPECT_NE(
        shown.out.find("To be removed: entries " + first + " to " + last + "\nMESSPNT.EXT: Count " +
                       last + " becomes " + std::to_string(before + 26) + ", the file " +
                       std::to_string(one_run.pointers.size()) + " bytes long\nMESS.EXT: " +
                       "positions " + std::to_string(one_run.mess.size() + 1) + " to " +
                       std::to_string(two_runs.mess.size()) + " (" +
                       std::to_string(two_runs.mess.size() - one_run.mess.size()) +
                       " bytes) go, the file " + mess_after + " bytes long\n"),
        std::string::npos)
        << shown.out;
    // When the removal is only shown, the closing check judges the queue as it would be
    // afterwards. The queue on the disk still holds the doubled run at this point.
    EXPECT_TRUE(shown.out.ends_with("would be then:\n\nCheck: consistent\n")) << shown.out;

    const Result removed = Remove(disk, true);
    EXPECT_EQ(removed.status, 0) << removed.out << removed.err;
    EXPECT_EQ(removed.err, "");
    EXPECT_EQ(Files(disk), one_run);
    EXPECT_EQ(disk.OpenCount(), 0U);
    EXPECT_TRUE(removed.out.ends_with(" bytes long\n\nCheck: consistent\n")) << removed.out;
    ASSERT_EQ(disk.locks.size(), 4U) << "two runs and both commands take the lock";
    EXPECT_EQ(disk.locks.back(), "G\\");
  }
}

// A later command must find no trace of the removed run. The preview of a game run once is
// compared in full with that of a game run twice and then put back.
TEST(LastRunRemoval, ThePreviewAfterwardsShowsOneRunsPosts) {
  FakeDisk once;
  PutSampleGame(once);
  ASSERT_EQ(tamor::testing::RunOn(once, "g").status, 0);
  const Result expected = Inspect(once, {"--preview", "g"});
  ASSERT_EQ(expected.status, 0);
  // Guards the comparison at the end: two previews that both lacked the posts would also be equal.
  // With 26 entries queued, the next run's posts are numbered 27 to 52.
  ASSERT_NE(expected.out.find("Messages the run would post: 26, as entries 27 to 52"),
            std::string::npos);

  FakeDisk twice;
  PutSampleGame(twice);
  ASSERT_EQ(tamor::testing::RunOn(twice, "g").status, 0);
  ASSERT_EQ(tamor::testing::RunOn(twice, "g").status, 0);
  ASSERT_EQ(Remove(twice, true).status, 0);
  const Result preview = Inspect(twice, {"--preview", "g"});
  EXPECT_EQ(preview.status, 0);
  EXPECT_EQ(preview.out, expected.out);
}

// The writes of a run to the message files, by the index of the call.
std::vector<std::size_t> MessageWrites(const FakeDisk& disk, std::size_t from) {
  // The indexes count from the start of the disk's whole call history, not from `from`, because
  // Fault::call_index is matched against that history. `from` only leaves out calls made before
  // the command under test.
  std::vector<std::size_t> writes;
  for (std::size_t k = from; k < disk.calls.size(); ++k) {
    const auto& call = disk.calls[k];
    // Reads, opens and closes are passed over, and so are writes to other files of the game.
    if (call.op == DiskOp::kWrite && (call.name == kMess || call.name == kPointers))
      writes.push_back(k);
  }
  return writes;
}

// One clean run is traced to learn its writes to the message files. Then each of them is made to
// fail on a disk of its own, followed by a removal and a full rerun, which must end with the same
// bytes as the clean run.
TEST(LastRunRemoval, RunFailedAtAnyWriteThenRemovalThenRerunGiveOneCleanRun) {
  for (const Start& start : Starts()) {
    SCOPED_TRACE(start.what);
    FakeDisk clean = Game(start);
    ASSERT_EQ(tamor::testing::RunOn(clean, "g").status, 0);
    const QueueBytes one_run = Files(clean);
    const std::vector<std::size_t> writes = MessageWrites(clean, 0);
    // Three writes for each of the 26 posts, 78 in all. If this number changes, the way a post is
    // written has changed, and the states a killed run can leave have to be thought through again.
    ASSERT_EQ(writes.size(), 3U * 26U);
    for (const std::size_t call : writes) {
      // The write stores nothing, or a part of its bytes, and the run ends there.
      for (const std::size_t kept : {0U, 1U, 100U}) {
        // Of the kept sizes above, 1 splits an entry or a Count, while 100 is more than an entry's
        // 8 bytes but falls inside an announcement's 247, so texts are cut in the middle as well.
        SCOPED_TRACE("failing call " + std::to_string(call) + ", bytes kept " +
                     std::to_string(kept));
        FakeDisk disk = Game(start);
        Fault fault;
        fault.call_index = call;
        fault.error = err::kDiskFull;
        fault.bytes_kept = kept;
        disk.faults.push_back(fault);
        // The failure must reach the run's exit status. Otherwise the fault missed its call, and
        // the rest of the case would test a run that went through.
        ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 1);
        const QueueBytes killed = Files(disk);

        // The fault belongs to one call index that has already passed, so the removal and the
        // rerun work on a healthy disk with the damaged files.
        const Result removed = Remove(disk, true);
        if (removed.status == 1) {
          // Refused only when the run left nothing whole behind it.
          EXPECT_EQ(Files(disk), killed);
          EXPECT_NE(removed.out.find("Nothing is removed: "), std::string::npos) << removed.out;
        } else {
          EXPECT_EQ(removed.status, 0) << removed.out << removed.err;
          // Which ending appears depends on what is left: foreign messages or nothing at all. Both
          // must be free of findings.
          EXPECT_TRUE(removed.out.ends_with("\nCheck: consistent\n") ||
                      removed.out.ends_with("\nCheck: consistent, nothing queued\n"))
              << removed.out;
        }
        // Holds after a refusal too: whatever the failed run left, a rerun must not count it,
        // repeat it or leave stray bytes between the texts.
        ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
        EXPECT_EQ(Files(disk), one_run) << removed.out;
      }
    }
  }
}

// The removal's own writes are traced on a copy and then failed one by one. After each failure the
// host's view must be one of two whole queues, and a second removal must arrive at the one-run
// files.
TEST(LastRunRemoval, FailureAtAnyWriteOfTheRemovalLeavesAQueueTheHostReads) {
  for (const Start& start : Starts()) {
    SCOPED_TRACE(start.what);
    FakeDisk base = Game(start);
    ASSERT_EQ(tamor::testing::RunOn(base, "g").status, 0);
    const QueueBytes one_run = Files(base);
    ASSERT_EQ(tamor::testing::RunOn(base, "g").status, 0);
    const QueueBytes two_runs = Files(base);

    // Copying the disk copies its call history as well. The traced removal and the failing ones
    // below therefore start at the same index, and a write found here is hit there.
    FakeDisk traced = base;
    const std::size_t from = traced.calls.size();
    ASSERT_EQ(Remove(traced, true).status, 0);
    const std::vector<std::size_t> writes = MessageWrites(traced, from);
    ASSERT_EQ(writes.size(), 3U) << "Count, then MESS.EXT, then MESSPNT.EXT";
    // The order keeps each intermediate state readable. With Count lowered first, from 52 to 26,
    // no counted entry needs the texts cut next. Were MESS.EXT cut from 11032 to 5516 bytes first,
    // entries 27 to 52 would still be counted and point past its end.
    EXPECT_EQ(traced.calls[writes[0]].name, kPointers);
    EXPECT_EQ(traced.calls[writes[1]].name, kMess);
    EXPECT_EQ(traced.calls[writes[2]].name, kPointers);

    for (const std::size_t call : writes) {
      for (const std::size_t kept : {0U, 1U}) {
        // With one byte kept, a Count is half old and half new. The counts here, 52 to 26 or 54 to
        // 28, fit in a single byte, and the view compared below must still be the old queue or the
        // new one.
        SCOPED_TRACE("failing call " + std::to_string(call) + ", bytes kept " +
                     std::to_string(kept));
        FakeDisk disk = base;
        Fault fault;
        fault.call_index = call;
        fault.error = err::kDeviceFailure;
        fault.bytes_kept = kept;
        disk.faults.push_back(fault);
        const Result failed = Remove(disk, true);
        // Status 2 marks a removal that broke off while writing, as opposed to 1 for one refused
        // before it touched anything.
        EXPECT_EQ(failed.status, 2);
        EXPECT_NE(failed.err.find("tamor-messages: the removal stopped: "), std::string::npos)
            << failed.err;
        EXPECT_NE(failed.out.find("\nThe removal stopped: "), std::string::npos) << failed.out;
        EXPECT_EQ(disk.OpenCount(), 0U);
        // The host reads the queue whole: with the last run, or without it.
        const auto view = HostView(Files(disk));
        // Whole views are compared and not just their sizes, so a queue holding part of the last
        // run, or altered texts, matches neither.
        EXPECT_TRUE(view == HostView(two_runs) || view == HostView(one_run));
        // Run again, the removal finishes what it began, or removes the run.
        const Result again = Remove(disk, true);
        // The second removal must tell its own unfinished work from a queue that still has a whole
        // run to give up. Taking the remaining run by mistake would not be stopped by the guard,
        // since Remove passes --only-run; the comparison with `one_run` catches it.
        EXPECT_EQ(again.status, 0) << again.out << again.err;
        EXPECT_EQ(Files(disk), one_run) << again.out;
      }
    }
  }
}

// A queue that one run made, then changed by `change`.
struct Refused {
  const char* what;
  // A plain function pointer, so the lambdas in the table cannot capture anything; they reach the
  // files through the constants and helpers of this file.
  void (*change)(FakeDisk&);
  // Where the refusal lists findings, the indented lines below it are part of the reason and are
  // compared too.
  std::string reason;  // the line after "Nothing is removed: "
};

// Gives write access to a file's contents without passing through the disk's calls, so the edit
// leaves no trace in `calls`.
std::string& Bytes(FakeDisk& disk, const std::string& name) { return disk.files[name].bytes; }

// `k` counts from 1 as in the reports. Entry 3 occupies the 8 bytes from offset 2 + 8 * 2 = 18,
// after the 2 bytes of Count. Eight bytes replace eight, so neither Count nor the file's size
// changes. The entry must already exist.
void SetEntry(FakeDisk& disk, int k, std::int16_t race, std::int32_t position,
              std::int16_t length) {
  Bytes(disk, kPointers)
      .replace(static_cast<std::size_t>(2 + 8 * (k - 1)), 8,
               MessagePointer(race, position, length));
}

// Each case damages the queue of one finished run in its own way, then asks for the removal twice,
// shown and applied. Both must give the same reason and make no write.
TEST(LastRunRemoval, RefusedCasesChangeNothingAndSayWhy) {
  // One run of the sample game: entries 1 to 26, MESS.EXT of 5516 bytes.
  const Refused cases[] = {
      {"another program posted after the run",
       [](FakeDisk& d) {
         // A complete foreign post takes three consistent changes: 40 bytes of text, Count raised
         // to 27, and an entry at 5517, the first position behind the run's 5516 bytes. With one
         // left out, the queue would have findings and be refused for another reason.
         Bytes(d, kMess) += std::string(40, 'm');
         Bytes(d, kPointers).replace(0, 2, Int16Bytes(27));
         Bytes(d, kPointers) += MessagePointer(5, 5517, 40);
       },
       "entry 27, the last of the queue, is not one of tamor's messages: another program posted "
       "after the last run of tamor"},
      {"another program posted after the run, then the start of a text of its own",
       [](FakeDisk& d) {
         // The two further bytes belong to no entry. They must not change the reason: the foreign
         // last entry is still what is reported.
         Bytes(d, kMess) += std::string(40, 'm') + "zz";
         Bytes(d, kPointers).replace(0, 2, Int16Bytes(27));
         Bytes(d, kPointers) += MessagePointer(5, 5517, 40);
       },
       "entry 27, the last of the queue, is not one of tamor's messages: another program posted "
       "after the last run of tamor"},
      {"two entries beyond Count that name counted texts",
       [](FakeDisk& d) {
         // Count stays 26, so these two entries are 16 uncounted bytes, where a single interrupted
         // post leaves at most one entry of 8. They name the texts that entries 1 and 2 already
         // hold.
         Bytes(d, kPointers) += MessagePointer(1, 1, 247) + MessagePointer(2, 248, 247);
       },
       "MESSPNT.EXT holds 16 bytes beyond the entries Count claims, more than a post leaves, and "
       "they are not what a removal cut short leaves"},
      {"the announcements out of order, and the start of a post behind them",
       [](FakeDisk& d) {
         // Only the recipients of entries 1 and 2 are exchanged; the positions stay, so no texts
         // overlap. The run then seems to begin at entry 2, the announcement to race 1, and entry
         // 3 is to race 3 where race 2 is due.
         SetEntry(d, 1, 2, 1, 247);
         SetEntry(d, 2, 1, 248, 247);
         // Leaves the beginning of an announcement behind the last text, as an interrupted post
         // would. The broken order must still be refused, with the same reason as in the case
         // without these bytes.
         Bytes(d, kMess) += Stored("<<< Jump");
       },
       "entry 3 does not follow the order of a run that begins at entry 2: the announcement to "
       "race 3 where race 2 comes next"},
      {"Count claims an entry that is missing",
       [](FakeDisk& d) { Bytes(d, kPointers).replace(0, 2, Int16Bytes(27)); },
       "the queue has findings that are not the traces of a run\n  MESSPNT.EXT is 210 bytes "
       "long, Count 27 needs 218: entry 27 is missing"},
      {"a text beyond the end of MESS.EXT", [](FakeDisk& d) { SetEntry(d, 3, 3, 9000, 247); },
       "the queue has findings that are not the traces of a run\n  entry 3: position 9000 lies "
       "beyond the end of MESS.EXT (5516 bytes)"},
      {"the run's texts shared with another entry", [](FakeDisk& d) { SetEntry(d, 2, 2, 1, 247); },
       "the queue has findings that are not the traces of a run\n  entries 1 and 2 overlap at "
       "positions 1 to 247"},
      {"a second spelling of MESS.EXT", [](FakeDisk& d) { d.files["G\\Mess.Ext"].bytes = "x"; },
       "MESS.EXT is in the game directory in 2 spellings: the host reads one of them"},
      {"the announcements out of order",
       [](FakeDisk& d) {
         // The same exchange as above with nothing behind the texts, so the order alone causes the
         // refusal.
         SetEntry(d, 1, 2, 1, 247);
         SetEntry(d, 2, 1, 248, 247);
       },
       "entry 3 does not follow the order of a run that begins at entry 2: the announcement to "
       "race 3 where race 2 comes next"},
      {"a gate report changed by a byte", [](FakeDisk& d) { Bytes(d, kMess)[5516 - 3] = 'x'; },
       "entry 26, the last of the queue, is not one of tamor's messages: another program "
       "posted after the last run of tamor"},
      {"a gate report between the run's changed",
       [](FakeDisk& d) {
         // Index 14 is entry 15, a gate report, since the 11 announcements are entries 1 to 11.
         // The entries after it remain intact but have no announcement to race 1 among them, so
         // they cannot be taken as a run.
         const PointerEntry e = ParsePointerFile(Bytes(d, kPointers)).entries[14];
         // `position` counts from 1 and the string from 0, so this changes the 32nd byte of the
         // text and leaves its length and its neighbours as they were.
         Bytes(d, kMess)[static_cast<std::size_t>(e.position + 30)] = 'x';
       },
       "entry 15 is not one of tamor's messages, and no announcement to race 1 follows it: "
       "entries 16 to 26 are no whole run's posts"},
      {"a read-only MESS.EXT", [](FakeDisk& d) { d.files[kMess].read_only = true; },
       "path/file access error (error 75)"},
      {"MESSPNT.EXT with a second name", [](FakeDisk& d) { d.files[kPointers].links = 2; },
       "path/file access error (error 75)"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDisk disk;
    PutSampleGame(disk);
    ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
    ASSERT_EQ(disk.Bytes(kMess).size(), 5516U);
    c.change(disk);
    // Taken after the damage, because the refusal must preserve the damaged files, not the run's
    // original ones.
    const QueueBytes before = Files(disk);
    for (const bool apply : {false, true}) {
      const std::size_t calls = disk.calls.size();
      const Result r = Remove(disk, apply);
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(Files(disk), before);
      ExpectOnlyReads(disk, calls);
      // The blank line before and the line end after pin the reason down: text added to the end of
      // its last line would make the search fail.
      EXPECT_NE(r.out.find("\n\nNothing is removed: " + c.reason + "\n"), std::string::npos)
          << r.out;
    }
  }
}

TEST(LastRunRemoval, NothingQueuedIsRefused) {
  FakeDisk disk;
  PutSampleGame(disk);
  const Result r = Remove(disk, true);
  EXPECT_EQ(r.status, 1);
  // The whole output is compared, so the absence of any plan or further message is checked as
  // well.
  EXPECT_EQ(r.out, "" + kG + "MESSPNT.EXT: missing\n" + kG +
                       "MESS.EXT: missing\n\nNothing is removed: nothing is "
                       "queued\n\nCheck: consistent, nothing queued\n");
  // Even with --apply, a refusal must not create the files by opening them for writing.
  EXPECT_FALSE(disk.Exists(kMess));
  EXPECT_FALSE(disk.Exists(kPointers));
}

// A first post cut short before its entry was whole: the text's first bytes
// in MESS.EXT, and the pointer file missing or too short to hold Count. The
// removal leaves no text and, where there is a pointer file, Count 0: never
// the zero-padded reading of a short file.
TEST(LastRunRemoval, TracesOfAFirstPostCutShortGoWithCountZero) {
  // Supplies both the first bytes of a real post and the files that a rerun must produce after the
  // cleanup.
  FakeDisk clean;
  PutSampleGame(clean);
  ASSERT_EQ(tamor::testing::RunOn(clean, "g").status, 0);
  const QueueBytes one_run = Files(clean);
  struct Case {
    const char* what;
    // Absent means that the file does not exist, while an empty string means that it exists with
    // no bytes. The removal treats them differently: only an existing file gets a Count written.
    std::optional<std::string> pointers;
    const char* pointer_line;  // the plan's line for the pointer file; "" for none
  };
  for (const Case& c :
       {Case{"no pointer file", std::nullopt, ""},
        Case{"an empty pointer file", "", "MESSPNT.EXT: Count 0 written, the file 2 bytes long\n"},
        Case{"one byte 0x41", "A", "MESSPNT.EXT: Count 0 written, the file 2 bytes long\n"}}) {
    SCOPED_TRACE(c.what);
    FakeDisk disk;
    PutSampleGame(disk);
    // Thirty bytes are less than the first text's 247, so no entry could name them as a whole
    // post.
    disk.files[kMess].bytes = one_run.mess.substr(0, 30);
    if (c.pointers) disk.files[kPointers].bytes = *c.pointers;
    const Result removed = Remove(disk, true);
    EXPECT_EQ(removed.status, 0) << removed.out << removed.err;
    EXPECT_NE(removed.out.find("\nRemoved: no entry\n" + std::string(c.pointer_line) +
                               "MESS.EXT: positions 1 to 30 (30 bytes) go, 30 bytes of them no "
                               "entry's (a post cut short), the file 0 bytes long\n"),
              std::string::npos)
        << removed.out;
    EXPECT_TRUE(removed.out.ends_with("\nCheck: consistent, nothing queued\n")) << removed.out;
    EXPECT_EQ(Files(disk).mess, "");
    // A pointer file that was missing stays missing. One that existed ends as exactly two bytes of
    // Count 0; the lone byte 0x41, padded with a zero, would have read as a Count of 65.
    EXPECT_EQ(Files(disk).pointers, c.pointers ? Int16Bytes(0) : std::string("<missing>"));
    ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
    EXPECT_EQ(Files(disk), one_run);
  }
}

// The removal is shown first and applied second on the same disk. As showing it changes nothing,
// both documents describe the same queue and may differ in "applied" only as far as these checks
// go.
TEST(LastRunRemoval, JsonDescribesTheRemovalAsTheListingDoes) {
  FakeDisk disk;
  PutSampleGame(disk);
  ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
  ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
  for (const bool apply : {false, true}) {
    SCOPED_TRACE(apply ? "applied" : "shown");
    const Result r = Remove(disk, apply, true);
    EXPECT_EQ(r.status, 0) << r.err;
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["format_version"], 1);
    EXPECT_EQ(doc["game_dir"], "g");
    EXPECT_EQ(doc["game_dir_shown"], "G\\");
    // "count" and "files" describe the queue before the removal even when it has been applied;
    // "count_after" and "files_after" hold the state behind it. Hence 52 entries and 2 * 5516 =
    // 11032 bytes here, against 26 and 5516 below.
    EXPECT_EQ(doc["count"], 52);
    EXPECT_EQ(doc["files"][1]["size"], 11032);
    const auto& removal = doc["removal"];
    EXPECT_EQ(removal["applied"], apply);
    EXPECT_TRUE(removal["refused"].is_null());
    EXPECT_EQ(removal["first_entry"], 27);
    EXPECT_EQ(removal["last_entry"], 52);
    ASSERT_EQ(removal["entries"].size(), 26U);
    EXPECT_EQ(removal["entries"][0]["number"], 27);
    EXPECT_EQ(removal["entries"][0]["position"], 5517);
    EXPECT_EQ(removal["entries"][0]["lines"][0], "<<< Jump Gate Visibility >>>");
    EXPECT_EQ(removal["count_after"], 26);
    // 2 bytes of Count and 26 entries of 8 bytes: 210.
    EXPECT_EQ(removal["pointer_file_size_after"], 210);
    EXPECT_EQ(removal["text_removed"]["first_position"], 5517);
    EXPECT_EQ(removal["text_removed"]["bytes"], 5516);
    EXPECT_EQ(doc["files_after"][1]["size"], 5516);
    EXPECT_EQ(doc["check"]["consistent"], true);
    EXPECT_EQ(doc["exit_status"], 0);
  }
  FakeDisk empty;
  // A refusal still prints a document that parses, with the reason under "refused", which is null
  // in the documents above.
  const Result refused = Remove(empty, true, true);
  const auto doc = nlohmann::json::parse(refused.out);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(doc["removal"]["applied"], false);
  EXPECT_EQ(doc["removal"]["refused"]["reason"], "nothing is queued");
  EXPECT_EQ(doc["exit_status"], 1);
}

// Options that do not go together are turned down before the disk is touched, with the usage hint
// on the error stream only. --apply needs --remove-last-run, which in turn takes neither --race
// nor --preview.
TEST(LastRunRemoval, CommandLine) {
  FakeDisk disk;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--apply", "g"},
                                               {"--remove-last-run", "--race", "3", "g"},
                                               {"--remove-last-run", "--preview", "g"}}) {
    const Result r = Inspect(disk, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.ends_with("\nTry 'tamor-messages --help' for more information.\n")) << r.err;
  }
  EXPECT_TRUE(disk.calls.empty());
}

// The removal as the operator types it: without --only-run.
Result RemoveApplied(FakeDisk& disk, bool only_run = false) {
  std::vector<std::string> args{"--remove-last-run", "--apply"};
  if (only_run) args.push_back("--only-run");
  args.push_back("g");
  return Inspect(disk, args);
}

// Each outcome its own status, and a removal run once too often refused:
// runs queued three times are taken back one at a time (3 while still
// doubled, 0 when consistent), then the one run left stays unless
// --only-run asks for it.
TEST(LastRunRemoval, EachOutcomeItsStatusAndTheOnlyRunKept) {
  FakeDisk disk;
  PutSampleGame(disk);
  // Three runs give 78 entries. The first removal leaves 52, still a doubled queue, and the second
  // leaves the 26 of a single run.
  for (int run = 0; run < 3; ++run) ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);

  const Result first = RemoveApplied(disk);
  // The removal itself succeeded. Status 3 says that the queue left behind has findings, so a
  // script can tell "done, look again" from 0.
  EXPECT_EQ(first.status, 3) << first.out;
  EXPECT_TRUE(first.out.ends_with(
      "\nCheck: 1 finding\n"
      "entries 27-52 repeat entries 1-26: the same messages queued twice (a second run in one "
      "turn?)\n"))
      << first.out;
  const Result second = RemoveApplied(disk);
  EXPECT_EQ(second.status, 0) << second.out;
  EXPECT_TRUE(
      second.out.ends_with("\nRemoved: entries 27 to 52\n"
                           "MESSPNT.EXT: Count 52 becomes 26, the file 210 bytes long\n"
                           "MESS.EXT: positions 5517 to 11032 (5516 bytes) go, the file "
                           "5516 bytes long\n"
                           "\n"
                           "Check: consistent\n"))
      << second.out;

  // Once too often: the turn's one run stays, with or without --apply.
  const QueueBytes one_run = Files(disk);
  for (const bool apply : {false, true}) {
    // Spelled out here because Remove would add --only-run and so switch off the very guard under
    // test.
    const Result once_too_often =
        apply ? RemoveApplied(disk) : Inspect(disk, {"--remove-last-run", "g"});
    EXPECT_EQ(once_too_often.status, 1) << once_too_often.out;
    EXPECT_EQ(once_too_often.err, "");
    EXPECT_EQ(
        once_too_often.out,
        "" + kG +
            "MESSPNT.EXT: 210 bytes, Count 26\n"
            "" +
            kG +
            "MESS.EXT: 5516 bytes\n"
            "\n"
            "Nothing is removed: entries 1 to 26, the last run's 26 entries, are queued once: "
            "the queue is not doubled, and without them this turn has no run's messages\n"
            "  --only-run takes them all the same (after a run that failed or was killed, when "
            "no good run is queued in this turn)\n"
            "  TAMOR.LOG names the last run: 03-21-1997 - 14:05:09, complete, 15 gate reports "
            "sent\n"
            "\n"
            "Check: consistent\n");
    EXPECT_EQ(Files(disk), one_run);
  }
  // Asked for: taken.
  const Result asked = RemoveApplied(disk, true);
  // The same queue that was refused twice just before; --only-run is the only difference, and it
  // empties the queue.
  EXPECT_EQ(asked.status, 0) << asked.out;
  EXPECT_TRUE(asked.out.ends_with("\nCheck: consistent, nothing queued\n")) << asked.out;
}

// A run cut short in its announcements is a broken run's, taken without
// --only-run.
TEST(LastRunRemoval, ARunCutShortInItsAnnouncementsNeedsNoOnlyRun) {
  FakeDisk disk;
  PutSampleGame(disk);
  ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
  // Five announcements posted whole, the run killed then.
  std::string pointers = disk.Bytes(kPointers);
  // Count 5 and the first five entries of 8 bytes, 42 bytes in all, are what the pointer file
  // holds when the sixth post has not begun.
  pointers = Int16Bytes(5) + pointers.substr(2, 5 * 8);
  // Must be read before the shortened pointer file is stored, since that one no longer has a sixth
  // entry.
  const PointerEntry sixth = ParsePointerFile(disk.Bytes(kPointers)).entries[5];
  disk.files[kPointers].bytes = pointers;
  // Cuts just before the sixth text's first byte. No partial text stays behind, so the queue is
  // consistent and only the run is incomplete.
  disk.files[kMess].bytes =
      disk.Bytes(kMess).substr(0, static_cast<std::size_t>(sixth.position - 1));
  // Called without --only-run. The five entries are queued just once, like the complete run that
  // is refused above, yet they are taken because the run stops before its last announcement.
  const Result broken = RemoveApplied(disk);
  EXPECT_EQ(broken.status, 0) << broken.out;
  EXPECT_NE(broken.out.find("\nRemoved: entries 1 to 5\n"), std::string::npos) << broken.out;
}
}  // namespace
}  // namespace tamor::tamor_messages
