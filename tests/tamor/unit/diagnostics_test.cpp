// The run's lock on its game directory, the diagnostic line of a fatal
// ending, and failures beyond the disk (memory, an id out of range), on the
// fake disk.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "ground/run_error.h"
#include "hostdata/gate_scan.h"
#include "hostdata/tables.h"
#include "report/diagnostic_line.h"
#include "support/host_records.h"
#include "support/run_error_of.h"
#include "support/run_harness.h"

namespace tamor::testing {
namespace {

// The sample game on the fake disk under "G\".
void LoadGame(FakeDisk& disk) {
  disk.files["G\\JGCONFIG.HST"].bytes = ConfigRecord(81);
  disk.files["G\\UFO.HST"].bytes = AncientGateUfo(1500, 2000) + GateUfo(5, 7, 1234, 2345);
  disk.files["G\\SHIPXY.HST"].bytes = ShipXyFile({{17, {1250, 2300, 3}}});
  // The old log gives the run a file to delete, so the lock tests can tell whether it was touched
  // and when.
  disk.files["G\\TAMOR.LOG"].bytes = "old log\r\n";
}

// The fake disk records locks apart from file calls, and calls_before_lock shows their order. Were
// the log removed first, a run that then failed to get the lock would already have destroyed
// another run's log.
TEST(GameDirectoryLock, TakenBeforeTheOldLogIsDeleted) {
  FakeDisk disk;
  LoadGame(disk);
  const RunResult run = RunOn(disk, "g");
  EXPECT_EQ(run.status, 0);
  // The command line "g" is locked in capitals with a closing backslash, the same prefix that the
  // file names carry.
  EXPECT_EQ(disk.locks, (std::vector<std::string>{"G\\"}));
  EXPECT_EQ(disk.calls_before_lock, 0u);
  ASSERT_FALSE(disk.calls.empty());
  EXPECT_EQ(disk.calls[0], (DiskCall{DiskOp::kRemove, "G\\TAMOR.LOG"}));
  EXPECT_EQ(run.diagnostics, "") << "a complete run writes nothing on standard error";
}

TEST(GameDirectoryLock, AWaitThatLastsTooLongEndsWith70BeforeTheBannerTouchingNothing) {
  FakeDisk disk;
  LoadGame(disk);
  // A copy, since the run works on disk.files itself. The size check below catches an added or
  // removed file, the loop changed bytes.
  const auto before = disk.files;
  disk.lock_error = err::kPermissionDenied;
  const RunResult run = RunOn(disk, "g");
  EXPECT_EQ(run.status, 1);
  // The whole screen is compared, so a banner printed before the lock would fail here.
  EXPECT_EQ(run.screen, FatalScreen(70));
  EXPECT_EQ(run.diagnostics, "tamor: permission denied (error 70)\n");
  EXPECT_TRUE(disk.calls.empty()) << "no file was opened, deleted or created";
  EXPECT_EQ(disk.files.size(), before.size());
  for (const auto& [name, file] : before) EXPECT_EQ(disk.Bytes(name), file.bytes) << name;
}

TEST(GameDirectoryLock, ALockHeldByAnotherRunEndsWithTheStatusOfAFailureThatMayPass) {
  FakeDisk disk;
  LoadGame(disk);
  disk.lock_held = true;
  const RunResult run = RunOn(disk, "g");
  // This 75 is the exit status, not a run error: the screen and the diagnostic still say 70. The
  // failed wait in the test above ends with status 1.
  EXPECT_EQ(run.status, 75);
  EXPECT_EQ(run.screen, FatalScreen(70));
  EXPECT_EQ(run.diagnostics,
            "tamor: G\\: lock: another process holds the game directory's lock (error 70)\n");
  EXPECT_TRUE(disk.calls.empty()) << "no file was opened, deleted or created";
}

// The empty disk has no JGCONFIG.HST. That ending counts as a normal one, with status 0, so
// standard error stays empty.
TEST(Diagnostics, NothingForTheMissingConfigurationEnding) {
  FakeDisk disk;
  const RunResult run = RunOn(disk, "g");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.diagnostics, "");
}

TEST(Diagnostics, OneLineNamingTheFileAndRecordOfABadGate) {
  // The scan reads many records at a time: a record within the first batch,
  // its last, the first of the next batch and one inside it, each named by
  // its true number.
  constexpr int kBatch = static_cast<int>(kUfoReadAhead / kUfoRecordSize);
  for (const int record : {17, kBatch, kBatch + 1, 2000}) {
    SCOPED_TRACE(record);
    FakeDisk disk;
    LoadGame(disk);
    std::string ufo;
    // Fills records 1 to record - 1, so that the bad gate gets exactly the number under test.
    // Every seventh is a valid gate: for record 17 these are 7 and 14, with first arguments 9 and
    // 16.
    for (int i = 1; i < record; ++i) {
      ufo += i % 7 == 0 ? GateUfo(static_cast<std::int16_t>(2 + i % 90), 3, 10, 10)
                        : UfoRecord("Cargo pod", "lost", 10, 10);
    }
    ufo += UfoRecord("Jump Gate", GateInfo("% ", "345"), 100, 100);
    // A valid gate follows, so the bad record is not the last one in the file.
    ufo += GateUfo(4, 4, 100, 100);
    disk.files["G\\UFO.HST"].bytes = ufo;
    const RunResult run = RunOn(disk, "g");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.diagnostics, "tamor: G\\UFO.HST record " + std::to_string(record) +
                                   ": type mark in the gate's info text (error 13)\n");
    EXPECT_NE(run.screen.find("*** Unrecoverable Error:  13  0 \n"), std::string::npos);
  }
}

TEST(Diagnostics, ExactlyOneLineWhenTheLogAlsoCannotBeCompleted) {
  FakeDisk disk;
  LoadGame(disk);
  disk.files["G\\UFO.HST"].bytes = UfoRecord("Jump Gate", GateInfo("% ", "345"), 100, 100);
  // The close of the log fails as well, after the bad gate has already ended the scan. The first
  // error must remain the one reported, and the second must add no line.
  disk.faults.push_back(FaultOn(DiskOp::kClose, "TAMOR.LOG", err::kDeviceFailure));
  const RunResult run = RunOn(disk, "g");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.diagnostics,
            "tamor: G\\UFO.HST record 1: type mark in the gate's info text (error 13)\n");
}

TEST(DiagnosticLine, JoinsWhatIsKnown) {
  struct Case {
    RunError error;
    std::string line;
  };
  // Record 0 and empty texts are left out together with their separators. The number's own words,
  // such as "file not found" for 53, appear only when both operation and reason are empty: the 13
  // case has an operation and gets no such words.
  const Case cases[] = {
      {RunError(75, {"/srv/vgap/game7/mess.ext", 0, "open for writing", "Permission denied"}),
       "tamor: /srv/vgap/game7/mess.ext: open for writing: Permission denied (error 75)"},
      {RunError(13, {"UFO.HST", 17, "type mark in the gate's info text", ""}),
       "tamor: UFO.HST record 17: type mark in the gate's info text (error 13)"},
      {RunError(61, {"game/tamor.log", 0, "", "No space left on device"}),
       "tamor: game/tamor.log: No space left on device (error 61)"},
      {RunError(7), "tamor: out of memory (error 7)"},
      {RunError(53, {"G\\X.HST", 0, "", ""}), "tamor: G\\X.HST: file not found (error 53)"},
  };
  for (const Case& c : cases) EXPECT_EQ(DiagnosticLine(c.error), c.line);
}

// A disk on which reading exhausts memory, or asks for more than a string
// can hold.
class MemoryExhaustingDisk : public FakeDisk {
 public:
  bool beyond_a_string = false;
  // Only reading is replaced, so the exception strikes while the file being read is still open.
  std::size_t ReadAt(Handle, std::uint64_t, unsigned char*, std::size_t) override {
    if (beyond_a_string) throw std::length_error("basic_string::_M_create");
    throw std::bad_alloc();
  }
};

TEST(OutOfMemory, IsRunError7WithItsClosingLines) {
  for (const bool beyond_a_string : {false, true}) {
    SCOPED_TRACE(beyond_a_string ? "std::length_error" : "std::bad_alloc");
    MemoryExhaustingDisk disk;
    disk.beyond_a_string = beyond_a_string;
    LoadGame(disk);
    const RunResult run = RunOn(disk, "g");
    EXPECT_EQ(run.status, 1);
    // Only the end of the screen is compared, because output shown before the failed read may
    // precede the fatal lines.
    EXPECT_EQ(run.screen.substr(run.screen.size() - FatalScreen(7).size()), FatalScreen(7));
    EXPECT_EQ(run.diagnostics, "tamor: out of memory (error 7)\n");
    // Each handle must be closed even though an exception cut the read short.
    EXPECT_EQ(disk.OpenCount(), 0u);
  }
}

TEST(IdTable, AnIdOutOfRangeIsRunError5) {
  GateTable gates;
  // The const reference selects the const operator[], whose range check is tested separately from
  // the mutable one.
  const GateTable& read_only = gates;
  // The values just outside 0 to 99, then the two ends of the 16-bit range.
  for (int id : {-1, 100, 32767, -32768}) {
    EXPECT_EQ(RunErrorOf([&] { gates[id].owner = 1; }), err::kIllegalFunctionCall) << id;
    EXPECT_EQ(RunErrorOf([&] { static_cast<void>(read_only[id]); }), err::kIllegalFunctionCall)
        << id;
  }
  // RunErrorOf gives 0 when nothing is thrown; 99 and 0 are the last and first valid ids.
  EXPECT_EQ(RunErrorOf([&] { gates[99].owner = 1; }), 0);
  EXPECT_EQ(RunErrorOf([&] { gates[0].owner = 1; }), 0);
}

}  // namespace
}  // namespace tamor::testing
