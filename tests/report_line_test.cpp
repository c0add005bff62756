// The pending line, LogOnly, the screen and the run log.
#include "run/report_line.h"

#include <gtest/gtest.h>

#include <string>

#include "run/run_error.h"
#include "support/run_error_of.h"
#include "support/run_harness.h"

namespace tamor::testing {
namespace {

// The run forms this name from game_dir "G\" and the fake disk looks files up by exact name, so
// both must spell it the same way.
const std::string kLog = "G\\TAMOR.LOG";

struct ReportLineTest : ::testing::Test, PhaseFixture {};

TEST_F(ReportLineTest, FirstLineIsEmptyThenEachEmitLeavesOneBlank) {
  EmitLine(state);  // ReportLine has not been set in this run
  EmitLine(state);
  state.report_line = "abc";
  EmitLine(state);
  EmitLine(state);
  // An emit resets the pending line to one blank, not to nothing, which is why the second and
  // fourth emits print " " while the very first prints an empty line.
  EXPECT_EQ(state.report_line.bytes(), " ");
  EXPECT_EQ(screen.text, ScreenLines({"", " ", "abc", " "}));
  EXPECT_EQ(Log(), LogLines({"", " ", "abc", " "}));
}

TEST_F(ReportLineTest, LogOnlyHidesOneLineFromTheScreen) {
  state.report_line = "log only";
  state.log_only = true;
  EmitLine(state);
  // The emit uses up the flag. If it stayed set, "both" below would be missing from the screen.
  EXPECT_FALSE(state.log_only);
  EXPECT_EQ(screen.text, "");
  state.report_line = "both";
  EmitLine(state);
  state.log_only = true;  // LogOnly set before ReportLine counts the same
  state.report_line = "log again";
  EmitLine(state);
  EXPECT_EQ(screen.text, ScreenLines({"both"}));
  EXPECT_EQ(Log(), LogLines({"log only", "both", "log again"}));
}

TEST_F(ReportLineTest, BytesPassUnchangedAndUncut) {
  std::string line;
  // The values run 1 to 255, then 0 at index 255, then 1 to 44. With 44 bytes after the NUL, code
  // that treats the line as a C string would cut it and fail.
  for (int i = 0; i < 300; ++i) line += static_cast<char>((i + 1) % 256);  // NUL, 13, 10 included
  ASSERT_EQ(line.size(), 300u);
  state.report_line = line;
  EmitLine(state);
  EXPECT_EQ(screen.text, line + "\n");
  EXPECT_EQ(Log(), line + "\r\n");
}

TEST_F(ReportLineTest, LineHoldingCrLfWrittenLogOnlyIsTwoLogLines) {
  // The text's own CR LF goes through as it is and the emit adds one more at the end, so the log
  // holds "first\r\nsecond\r\n".
  EmitText(state, "first\r\nsecond", /*log_only=*/true);
  EXPECT_EQ(screen.text, "");
  EXPECT_EQ(Log(), LogLines({"first", "second"}));
}

TEST_F(ReportLineTest, ShowLineTouchesOnlyTheScreen) {
  // Both the pending line and the flag are set first, so that a ShowLine built on EmitLine, which
  // resets them, would be caught.
  state.report_line = "pending";
  state.log_only = true;
  ShowLine(state, "shown");
  EXPECT_EQ(state.report_line.bytes(), "pending");
  EXPECT_TRUE(state.log_only);
  EXPECT_EQ(screen.text, ScreenLines({"shown"}));
  EXPECT_EQ(Log(), "");
}

TEST_F(ReportLineTest, LogLargerThanAnyBufferIsCompleteAfterClose) {
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    // The 0 to 96 dots vary the line length, so line ends fall at many different places relative
    // to a buffer's edge. The whole comes to 172,575 bytes.
    const std::string line = "line" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), '.');
    EmitText(state, line, /*log_only=*/true);
    expected += line + "\r\n";
  }
  ASSERT_GT(expected.size(), 150'000u);
  EXPECT_EQ(Log(), expected);
  // The test makes no Close call of its own, so this check has to come after Log().
  EXPECT_EQ(disk.OpenCount(), 0u);
}

TEST(RunLogWrite, FailureRaisesItsNumberAndKeepsWhatWasStored) {
  for (int error : {err::kDiskFull, err::kDeviceFailure, err::kPathFileAccess,
                    err::kPermissionDenied, err::kDiskNotReady}) {
    // Each error needs a fresh fixture, because a fault is erased once it fires and the log is
    // closed in the process.
    PhaseFixture f;
    EmitText(f.state, "stored");
    EmitText(f.state, "lost");
    // The fault is added after both emits, so it meets the write made during Close. Its 8 bytes
    // are exactly "stored\r\n" (6 + 2), which leaves "lost" out.
    f.disk.faults.push_back(FaultOn(DiskOp::kWrite, "TAMOR.LOG", error, 8));
    EXPECT_EQ(RunErrorOf([&] { f.state.run_log->Close(); }), error);
    EXPECT_EQ(f.disk.Bytes(kLog), "stored\r\n");
    EXPECT_EQ(f.disk.OpenCount(), 0u) << "the handle is released";
  }
}

TEST_F(ReportLineTest, WriteFailureDuringTheRunRaisesFromEmitLine) {
  disk.faults.push_back(FaultOn(DiskOp::kWrite, "TAMOR.LOG", err::kDiskFull));
  const std::string line(100, 'x');
  int raised = 0;
  // Lines are buffered, so the emit that meets the failing write is not known beforehand. The
  // limit of 5,000 lines of 102 bytes only keeps the loop from running forever if no error comes.
  for (int i = 0; i < 5000 && raised == 0; ++i) {
    raised = RunErrorOf([&] { EmitText(state, line); });
  }
  EXPECT_EQ(raised, err::kDiskFull);
  // After the failure nothing more is tried, and closing reports nothing new.
  EXPECT_EQ(RunErrorOf([&] { EmitText(state, line); }), 0);
  // The fault stored no bytes and was used up by its first hit. Another write would therefore
  // succeed and show here, so an empty log proves that none was made.
  EXPECT_EQ(Log(), "");
}

TEST_F(ReportLineTest, CloseFailureRaisesItsNumber) {
  EmitText(state, "done");
  disk.faults.push_back(FaultOn(DiskOp::kClose, "TAMOR.LOG", err::kDeviceFailure));
  EXPECT_EQ(RunErrorOf([&] { state.run_log->Close(); }), err::kDeviceFailure);
  // Only the close fails; the write before it went through, so the line is on the disk although an
  // error is raised.
  EXPECT_EQ(disk.Bytes(kLog), LogLines({"done"}));
}

// A run state on the fake disk before StartRunLog.
struct Unstarted {
  FakeDisk disk;
  CaptureScreen screen;
  FixedClock clock;
  // state is built from the three members above it, and members are constructed in order of
  // declaration, so it has to stay below them.
  RunState state{disk, screen, clock, "G"};
  Unstarted() { state.game_dir = "G\\"; }
};

TEST(StartRunLog, DeletesTheOldLogBeforeCreatingTheNewOne) {
  Unstarted u;
  u.disk.files[kLog].bytes = "old log\r\n";
  StartRunLog(u.state);
  // Exactly two operations: the fake records each call, so an extra open or a look at the old
  // file's length would fail here.
  ASSERT_EQ(u.disk.calls.size(), 2u);
  EXPECT_EQ(u.disk.calls[0], (DiskCall{DiskOp::kRemove, kLog}));
  EXPECT_EQ(u.disk.calls[1], (DiskCall{DiskOp::kOpen, kLog}));
  EXPECT_EQ(u.disk.Bytes(kLog), "");
  EXPECT_EQ(u.state.active_handler, Handler::kFatal);
  EmitText(u.state, "new");
  u.state.run_log->Close();
  EXPECT_EQ(u.disk.Bytes(kLog), LogLines({"new"}));
  EXPECT_EQ(u.screen.text, ScreenLines({"new"}));
}

TEST(StartRunLog, DeleteFailureIsIgnoredAndTheFileEmptied) {
  for (int error : {err::kFileNotFound, err::kPathFileAccess, err::kPathNotFound,
                    err::kBadFileName, err::kPermissionDenied, err::kDiskNotReady}) {
    Unstarted u;
    u.disk.files[kLog].bytes = "old log\r\n";
    // The fault makes the delete fail with the old file still in place, so only the truncating
    // open can empty it.
    u.disk.faults.push_back(FaultOn(DiskOp::kRemove, "TAMOR.LOG", error));
    EXPECT_EQ(RunErrorOf([&] { StartRunLog(u.state); }), 0) << error;
    EXPECT_EQ(u.disk.Bytes(kLog), "") << error;
    EXPECT_EQ(u.state.active_handler, Handler::kFatal);
    EXPECT_EQ(u.screen.text, "");
  }
  // No fault is needed here, since the fake's Remove itself raises kFileNotFound for a name it
  // does not hold.
  Unstarted none;  // no old log at all
  EXPECT_EQ(RunErrorOf([&] { StartRunLog(none.state); }), 0);
  EXPECT_TRUE(none.disk.Exists(kLog));
  EXPECT_EQ(none.screen.text, "");
}

TEST(StartRunLog, CreationFailureRaisesItsNumber) {
  for (int error : {err::kPathNotFound, err::kPathFileAccess, err::kBadFileName,
                    err::kDeviceUnavailable, err::kTooManyFiles, err::kPermissionDenied,
                    err::kDiskNotReady}) {
    Unstarted u;
    u.disk.faults.push_back(FaultOn(DiskOp::kOpen, "TAMOR.LOG", error));
    EXPECT_EQ(RunErrorOf([&] { StartRunLog(u.state); }), error);
    // The log object must not be left behind half made: after a failed creation the state still
    // has none, and the error goes to the caller with nothing shown.
    EXPECT_EQ(u.state.run_log, nullptr);
    EXPECT_EQ(u.screen.text, "");
  }
}

TEST(StartRunLog, ReadOnlyOldLogStaysAsItWas) {
  Unstarted u;
  u.disk.files[kLog] = ReadOnlyFile("old log\r\n");
  // Delete and create both fail with kPathFileAccess here. The first failure is ignored and the
  // second is raised, and the fake refuses before it clears any bytes.
  EXPECT_EQ(RunErrorOf([&] { StartRunLog(u.state); }), err::kPathFileAccess);
  EXPECT_EQ(u.disk.Bytes(kLog), "old log\r\n");
}

TEST(StartRunLog, MissingDirectoryRaises76) {
  Unstarted u;
  u.disk.missing_directories.insert("G\\");
  // The fake raises kPathNotFound from Remove and again from Open; the one that reaches the caller
  // is from Open.
  EXPECT_EQ(RunErrorOf([&] { StartRunLog(u.state); }), err::kPathNotFound);
  EXPECT_FALSE(u.disk.Exists(kLog));
}

}  // namespace
}  // namespace tamor::testing
