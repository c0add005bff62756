// The pending line, LogOnly, the screen and the run log.
#include "report/report_line.h"

#include <gtest/gtest.h>

#include <string>

#include "ground/run_error.h"
#include "support/run_error_of.h"
#include "support/run_harness.h"

namespace tamor::testing {
namespace {

// The directory "G\\" given to StartRunLog with the log's name joined on; the fake disk finds its
// files under this full path.
const std::string kLog = "G\\TAMOR.LOG";

struct ReportLineTest : ::testing::Test, PhaseFixture {};

// EmitLine leaves a single blank in report_line, not an empty text. The first line is therefore
// "", and an emit with nothing newly set writes " ".
TEST_F(ReportLineTest, FirstLineIsEmptyThenEachEmitLeavesOneBlank) {
  EmitLine(report);  // ReportLine has not been set in this run
  EmitLine(report);
  report.report_line = "abc";
  EmitLine(report);
  EmitLine(report);
  EXPECT_EQ(report.report_line.bytes(), " ");
  EXPECT_EQ(screen.text, ScreenText({"", " ", "abc", " "}));
  EXPECT_EQ(Log(), LogText({"", " ", "abc", " "}));
}

// log_only holds for one line: EmitLine clears it, so "both" reaches the screen without the caller
// resetting anything.
TEST_F(ReportLineTest, LogOnlyHidesOneLineFromTheScreen) {
  report.report_line = "log only";
  report.log_only = true;
  EmitLine(report);
  EXPECT_FALSE(report.log_only);
  EXPECT_EQ(screen.text, "");
  report.report_line = "both";
  EmitLine(report);
  report.log_only = true;  // LogOnly set before ReportLine counts the same
  report.report_line = "log again";
  EmitLine(report);
  EXPECT_EQ(screen.text, ScreenText({"both"}));
  EXPECT_EQ(Log(), LogText({"log only", "both", "log again"}));
}

TEST_F(ReportLineTest, BytesPassUnchangedAndUncut) {
  std::string line;
  // The bytes run 1 to 255, then 0, then 1 to 44. The NUL sits at index 255, so a line treated as
  // a C string would lose its last 45 bytes.
  for (int i = 0; i < 300; ++i) line += static_cast<char>((i + 1) % 256);  // NUL, 13, 10 included
  ASSERT_EQ(line.size(), 300u);
  report.report_line = line;
  EmitLine(report);
  EXPECT_EQ(screen.text, line + "\n");
  EXPECT_EQ(Log(), line + "\r\n");
}

// The CR LF inside the text is the same pair that ends each log line, so the log cannot be told
// from one with two emitted lines.
TEST_F(ReportLineTest, LineHoldingCrLfWrittenLogOnlyIsTwoLogLines) {
  EmitText(report, "first\r\nsecond", /*log_only=*/true);
  EXPECT_EQ(screen.text, "");
  EXPECT_EQ(Log(), LogText({"first", "second"}));
}

// Both fields are set beforehand to show that ShowLine neither obeys log_only nor uses up the
// pending line.
TEST_F(ReportLineTest, ShowLineTouchesOnlyTheScreen) {
  report.report_line = "pending";
  report.log_only = true;
  ShowLine(report, "shown");
  EXPECT_EQ(report.report_line.bytes(), "pending");
  EXPECT_TRUE(report.log_only);
  EXPECT_EQ(screen.text, ScreenText({"shown"}));
  EXPECT_EQ(Log(), "");
}

TEST_F(ReportLineTest, LogLargerThanAnyBufferIsCompleteAfterClose) {
  std::string expected;
  // The lines vary in length, so their ends do not keep falling at the same place in a buffer.
  // With CR LF they come to 172,575 bytes.
  for (int i = 0; i < 3000; ++i) {
    const std::string line =
        "line" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), '.');
    EmitText(report, line, /*log_only=*/true);
    expected += line + "\r\n";
  }
  ASSERT_GT(expected.size(), 150'000u);
  EXPECT_EQ(Log(), expected);
  EXPECT_EQ(disk.OpenCount(), 0u);
}

TEST(RunLogWrite, FailureRaisesItsNumberAndKeepsWhatWasStored) {
  for (int error : {err::kDiskFull, err::kDeviceFailure, err::kPathFileAccess,
                    err::kPermissionDenied, err::kDiskNotReady}) {
    PhaseFixture f;
    EmitText(f.report, "stored");
    EmitText(f.report, "lost");
    // "stored" and its CR LF make 8 bytes, the count given to the fault and all that the file
    // holds afterwards. The fault is added after both lines were emitted and still strikes, so the
    // lines wait in memory until Close writes them.
    f.disk.faults.push_back(FaultOn(DiskOp::kWrite, "TAMOR.LOG", error, 8));
    EXPECT_EQ(RunErrorOf([&] { f.report.run_log->Close(); }), error);
    EXPECT_EQ(f.disk.Bytes(kLog), "stored\r\n");
    EXPECT_EQ(f.disk.OpenCount(), 0u) << "the handle is released";
  }
}

TEST_F(ReportLineTest, WriteFailureDuringTheRunRaisesFromEmitLine) {
  disk.faults.push_back(FaultOn(DiskOp::kWrite, "TAMOR.LOG", err::kDiskFull));
  const std::string line(100, 'x');
  int raised = 0;
  // Output is buffered, so the failure appears only in the EmitText that sets off a disk write.
  // Each line takes 102 bytes in the log, and 5000 of them, 510,000 bytes, are the limit for
  // reaching that point.
  for (int i = 0; i < 5000 && raised == 0; ++i) {
    raised = RunErrorOf([&] { EmitText(report, line); });
  }
  EXPECT_EQ(raised, err::kDiskFull);
  // After the failure nothing more is tried, and closing reports nothing new.
  EXPECT_EQ(RunErrorOf([&] { EmitText(report, line); }), 0);
  EXPECT_EQ(Log(), "");
}

// The bytes are written before the handle is closed, so the line is on the disk although Close
// raises.
TEST_F(ReportLineTest, CloseFailureRaisesItsNumber) {
  EmitText(report, "done");
  disk.faults.push_back(FaultOn(DiskOp::kClose, "TAMOR.LOG", err::kDeviceFailure));
  EXPECT_EQ(RunErrorOf([&] { report.run_log->Close(); }), err::kDeviceFailure);
  EXPECT_EQ(disk.Bytes(kLog), LogText({"done"}));
}

// The report lines on the fake disk before StartRunLog.
struct Unstarted {
  FakeDisk disk;
  CaptureScreen screen;
  // Members are built in the order they are declared, so screen has to stand before report, which
  // is constructed from it.
  RunReport report{screen};
  void Start() { StartRunLog(report, disk, "G\\"); }
};

TEST(StartRunLog, DeletesTheOldLogBeforeCreatingTheNewOne) {
  Unstarted u;
  u.disk.files[kLog].bytes = "old log\r\n";
  u.Start();
  // An ASSERT, because the two lines below index into calls and must not run if fewer were made.
  ASSERT_EQ(u.disk.calls.size(), 2u);
  EXPECT_EQ(u.disk.calls[0], (DiskCall{DiskOp::kRemove, kLog}));
  EXPECT_EQ(u.disk.calls[1], (DiskCall{DiskOp::kOpen, kLog}));
  EXPECT_EQ(u.disk.Bytes(kLog), "");
  EmitText(u.report, "new");
  u.report.run_log->Close();
  EXPECT_EQ(u.disk.Bytes(kLog), LogText({"new"}));
  EXPECT_EQ(u.screen.text, ScreenText({"new"}));
}

// The failed delete leaves the old bytes in place, so the empty file seen afterwards is the work
// of the open that follows.
TEST(StartRunLog, DeleteFailureIsIgnoredAndTheFileEmptied) {
  for (int error : {err::kFileNotFound, err::kPathFileAccess, err::kPathNotFound, err::kBadFileName,
                    err::kPermissionDenied, err::kDiskNotReady}) {
    Unstarted u;
    u.disk.files[kLog].bytes = "old log\r\n";
    u.disk.faults.push_back(FaultOn(DiskOp::kRemove, "TAMOR.LOG", error));
    EXPECT_EQ(RunErrorOf([&] { u.Start(); }), 0) << error;
    EXPECT_EQ(u.disk.Bytes(kLog), "") << error;
    EXPECT_EQ(u.screen.text, "");
  }
  Unstarted none;  // no old log at all
  EXPECT_EQ(RunErrorOf([&] { none.Start(); }), 0);
  EXPECT_TRUE(none.disk.Exists(kLog));
  EXPECT_EQ(none.screen.text, "");
}

TEST(StartRunLog, CreationFailureRaisesItsNumber) {
  for (int error :
       {err::kPathNotFound, err::kPathFileAccess, err::kBadFileName, err::kDeviceUnavailable,
        err::kTooManyFiles, err::kPermissionDenied, err::kDiskNotReady}) {
    Unstarted u;
    u.disk.faults.push_back(FaultOn(DiskOp::kOpen, "TAMOR.LOG", error));
    EXPECT_EQ(RunErrorOf([&] { u.Start(); }), error);
    // A failed start leaves run_log null, so there is no log to close afterwards.
    EXPECT_EQ(u.report.run_log, nullptr);
    EXPECT_EQ(u.screen.text, "");
  }
}

// A failed delete is passed over, so the error raised here comes from the open, which must leave
// the old bytes alone.
TEST(StartRunLog, ReadOnlyOldLogStaysAsItWas) {
  Unstarted u;
  u.disk.files[kLog] = ReadOnlyFile("old log\r\n");
  EXPECT_EQ(RunErrorOf([&] { u.Start(); }), err::kPathFileAccess);
  EXPECT_EQ(u.disk.Bytes(kLog), "old log\r\n");
}

// With no directory the delete cannot succeed either, but only the failure to create the log is
// raised, and no file appears.
TEST(StartRunLog, MissingDirectoryRaises76) {
  Unstarted u;
  u.disk.missing_directories.insert("G\\");
  EXPECT_EQ(RunErrorOf([&] { u.Start(); }), err::kPathNotFound);
  EXPECT_FALSE(u.disk.Exists(kLog));
}

}  // namespace
}  // namespace tamor::testing
