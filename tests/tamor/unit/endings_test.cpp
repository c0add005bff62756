// Each ending of a run: its exact screen, its exact log, its exit status.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ground/run_error.h"
#include "ground/version.h"
#include "support/host_records.h"
#include "support/pointer_file.h"
#include "support/run_harness.h"

namespace tamor::testing {
namespace {

// Runs the whole program through RunOn against an in-memory FakeDisk and compares what is left
// behind with text written out in full here. A test seeds the disk's files, may queue a fault for
// an operation on a named file, then reads the result's status and screen and the disk's stored
// bytes. The screen and the log are checked separately because they carry different lines. The
// cases follow the run's own order: log creation first, then the configuration, the host files,
// the messages, and finally the completion of the log.
const std::string kDateLine = " 03-21-1997 - 14:05:09";  // FixedClock's
const std::string kLog = "G\\TAMOR.LOG";
const std::string kConfig = "G\\JGCONFIG.HST";

const std::string kScreenBanner = ScreenBanner();
const std::string kLogBanner = LogBanner();

TEST(Banner, CreditTextIsPrintableSevenBitAscii) {
  // The loop variable is unsigned and printed through int{c}, so a bad byte is reported as its
  // number: 200 shows as 200, not as -56 or a raw character.
  const std::string credit = kCreditText;
  EXPECT_FALSE(credit.empty());
  for (unsigned char c : credit) EXPECT_TRUE(c >= 32 && c < 127) << int{c};
}

TEST(MissingConfigEnding, ExactScreenAndLogAndNothingElseTouched) {
  FakeDisk disk;
  // Valid host and message files are present, so a run that went on without its configuration
  // would have something to read or change.
  const std::map<std::string, std::string> others = {
      {"G\\UFO.HST", GateUfo(5, 7, 1000, 1000)},
      {"G\\SHIPXY.HST", ShipXyFile({{1, {1000, 1000, 3}}})},
      {"G\\MESS.EXT", "text"},
      {"G\\MESSPNT.EXT", Int16Bytes(0)}};
  for (const auto& [name, bytes] : others) disk.files[name].bytes = bytes;

  // The directory is given in lower case, yet the names checked below start with "G\\", so the run
  // must reach the disk under the upper-case name.
  const RunResult run = RunOn(disk, "g");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen, kScreenBanner + ScreenText({" ", " Jump Gate configuration does not exist,",
                                                    " no reasons to run TAMOR", " ", Dashes()}));
  // The log stops at the last message line; the blank line and dashes that close the screen are
  // not in it.
  EXPECT_EQ(disk.Bytes(kLog),
            kLogBanner + LogText({kDateLine, " ", " Jump Gate configuration does not exist,",
                                  " no reasons to run TAMOR"}));
  // The one extra file is the log. Looking for the configuration must not create it.
  EXPECT_EQ(disk.files.size(), others.size() + 1);
  for (const auto& [name, bytes] : others) EXPECT_EQ(disk.Bytes(name), bytes) << name;
  // Unchanged bytes would not reveal a file that was merely opened or read, so the names in the
  // recorded calls are checked too.
  for (const DiskCall& call : disk.calls) {
    EXPECT_TRUE(call.name == kLog || call.name == kConfig) << call.name;
  }
  EXPECT_EQ(disk.OpenCount(), 0u);
}

TEST(MissingConfigEnding, OnlyForAConfigurationThatIsNotThere) {
  // The disk tells that the file is not there, or a directory is in its
  // place: the missing-configuration ending, status 0.
  for (const bool directory : {false, true}) {
    FakeDisk disk;
    if (directory) {
      disk.files[kConfig].directory = true;
    } else {
      // The bytes are there, but the fault makes the open report file-not-found; the ending must
      // follow the disk's answer.
      disk.files[kConfig].bytes = ConfigRecord(90);
      disk.faults.push_back(FaultOn(DiskOp::kOpen, "JGCONFIG.HST", err::kFileNotFound));
    }
    const RunResult run = RunOn(disk, "G");
    EXPECT_EQ(run.status, 0) << directory;
    // The banner is cut off by length. A screen shorter than the banner makes substr throw, which
    // also fails the test.
    EXPECT_EQ(run.screen.substr(kScreenBanner.size()),
              ScreenText({" ", " Jump Gate configuration does not exist,",
                          " no reasons to run TAMOR", " ", Dashes()}))
        << directory;
  }
}

TEST(FatalEnding, AConfigurationThatIsThereButCannotBeOpened) {
  // No permission, the lock of another program, no free handle, no disk:
  // each tells nothing of whether the configuration is there, so the run
  // ends with the fatal line and the error's number, and touches nothing
  // else (no host file created, no message posted).
  for (int error : {err::kPathFileAccess, err::kPermissionDenied, err::kTooManyFiles,
                    err::kDiskNotReady, err::kDeviceFailure}) {
    FakeDisk disk;
    disk.files[kConfig].bytes = ConfigRecord(90);
    disk.faults.push_back(FaultOn(DiskOp::kOpen, "JGCONFIG.HST", error));
    const RunResult run = RunOn(disk, "G");
    EXPECT_EQ(run.status, 1) << error;
    // The " \n" is the blank line printed after the banner, before the configuration is opened, so
    // it precedes the fatal text.
    EXPECT_EQ(run.screen.substr(kScreenBanner.size()), " \n" + FatalScreen(error)) << error;
    EXPECT_EQ(disk.files.size(), 2u) << "only the configuration and the run log: " << error;
  }
}

TEST(FatalEnding, LogCannotBeCreated) {
  struct Case {
    int error;
    // When set, the error comes from the disk lacking the directory itself; otherwise a queued
    // fault raises it on the log's open.
    bool missing_directory;
  };
  const Case cases[] = {{err::kPathNotFound, true},  {err::kPathFileAccess, false},
                        {err::kBadFileName, false},  {err::kDeviceUnavailable, false},
                        {err::kTooManyFiles, false}, {err::kPermissionDenied, false},
                        {err::kDiskNotReady, false}};
  for (const Case& c : cases) {
    FakeDisk disk;
    disk.files[kConfig].bytes = ConfigRecord(90);
    if (c.missing_directory) {
      disk.missing_directories.insert("G\\");
    } else {
      disk.faults.push_back(FaultOn(DiskOp::kOpen, "TAMOR.LOG", c.error));
    }
    const RunResult run = RunOn(disk, "G");
    EXPECT_EQ(run.status, 1) << c.error;
    // The whole screen is compared: no banner comes before the fatal text, because the log is
    // opened before anything is printed.
    EXPECT_EQ(run.screen, FatalScreen(c.error));
    EXPECT_FALSE(disk.Exists(kLog)) << c.error;
    EXPECT_EQ(disk.files.size(), 1u) << c.error;
  }
}

TEST(FatalEnding, ReadOnlyOldLogStaysAsItWas) {
  FakeDisk disk;
  disk.files[kLog] = ReadOnlyFile("old\r\n");
  const RunResult run = RunOn(disk, "G");
  EXPECT_EQ(run.status, 1);
  // No configuration exists here either, but the log is opened first, so its refusal decides the
  // ending instead of the missing-configuration one.
  EXPECT_EQ(run.screen, FatalScreen(75));
  EXPECT_EQ(disk.Bytes(kLog), "old\r\n");
}

TEST(FatalEnding, LaterFailureLogKeepsEarlierLinesOnly) {
  const std::string before_scan = kScreenBanner + ScreenText({" ", " Digesting G\\UFO.HST"});
  const std::string log_before_scan =
      kLogBanner + LogText({kDateLine, " ", " Digesting G\\UFO.HST"});
  // Log lines from the second host file up to the message phase. The totals and the table heading
  // go to the log only, while the screen has " Logging table in" instead.
  const std::string through_ships =
      LogText({" Digesting G\\SHIPXY.HST", " Total jump gate evaluated: 0",
               " Total ships evaluated: 0", " Figuring out visibility; range considered 90LY", " ",
               " JG Owner  1    2    3    4    5    6    7    8    9    A    B", "", " ",
               " Processing messages in MESS/MESSPNT.EXT"});
  struct Case {
    Fault fault;
    std::string screen, log;
  };
  // A phase is announced before its file is touched, so the announcement of the failing phase is
  // expected in both outputs, and the fatal text on the screen only. The literal 57, 67 and 61
  // must stay in step with the error injected in the same row.
  const Case cases[] = {
      {FaultOn(DiskOp::kRead, "UFO.HST", err::kDeviceFailure), before_scan + FatalScreen(57),
       log_before_scan},
      {FaultOn(DiskOp::kOpen, "SHIPXY.HST", err::kTooManyFiles),
       before_scan + ScreenText({" Digesting G\\SHIPXY.HST"}) + FatalScreen(67),
       log_before_scan + LogText({" Digesting G\\SHIPXY.HST"})},
      {FaultOn(DiskOp::kWrite, "MESS.EXT", err::kDiskFull),
       before_scan +
           ScreenText(
               {" Digesting G\\SHIPXY.HST", " Figuring out visibility; range considered 90LY",
                " Logging table in G\\TAMOR.LOG", " Processing messages in MESS/MESSPNT.EXT"}) +
           FatalScreen(61),
       log_before_scan + through_ships},
  };
  for (const Case& c : cases) {
    FakeDisk disk;
    disk.files[kConfig].bytes = ConfigRecord(90);
    disk.faults.push_back(c.fault);
    const RunResult run = RunOn(disk, "G");
    EXPECT_EQ(run.status, 1) << c.fault.name;
    EXPECT_EQ(run.screen, c.screen) << c.fault.name;
    EXPECT_EQ(disk.Bytes(kLog), c.log) << c.fault.name;
    EXPECT_EQ(disk.OpenCount(), 0u) << c.fault.name << ": every file closed";
  }
}

TEST(FatalEnding, FailureWhileEndRunCompletesTheLog) {
  const std::string missing_config_screen =
      kScreenBanner + ScreenText({" ", " Jump Gate configuration does not exist,",
                                  " no reasons to run TAMOR", " ", Dashes()});
  struct Case {
    Fault fault;
    std::string stored;
  };
  // The fourth argument, 2, is how many bytes the failing write still stores, leaving just "\r\n".
  // A failing close comes after the writes, so there the log is complete.
  const Case cases[] = {
      {FaultOn(DiskOp::kWrite, "TAMOR.LOG", err::kDiskFull, 2), "\r\n"},
      {FaultOn(DiskOp::kWrite, "TAMOR.LOG", err::kDeviceFailure), ""},
      {FaultOn(DiskOp::kClose, "TAMOR.LOG", err::kDiskNotReady),
       kLogBanner + LogText({kDateLine, " ", " Jump Gate configuration does not exist,",
                             " no reasons to run TAMOR"})},
  };
  for (const Case& c : cases) {
    FakeDisk disk;
    disk.faults.push_back(c.fault);
    const RunResult run = RunOn(disk, "G");
    EXPECT_EQ(run.status, 1) << c.fault.error;
    // The closing dashes are already on the screen when the log fails, so only the error line
    // follows, without a second closing: for 61 it is "*** Unrecoverable Error:  61  0 ". The
    // status still turns from 0 to 1.
    EXPECT_EQ(run.screen, missing_config_screen + "*** Unrecoverable Error:  " +
                              std::to_string(c.fault.error) + "  0 \n");
    EXPECT_EQ(disk.Bytes(kLog), c.stored);
    EXPECT_EQ(disk.OpenCount(), 0u);
  }
}

TEST(CompleteEnding, NoHostFilesGivesTheAnnouncementsOnly) {
  FakeDisk disk;
  disk.files[kConfig].bytes = ConfigRecord(90);
  const RunResult run = RunOn(disk, "G");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(
      run.screen,
      kScreenBanner + ScreenText({" ", " Digesting G\\UFO.HST", " Digesting G\\SHIPXY.HST",
                                  " Figuring out visibility; range considered 90LY",
                                  " Logging table in G\\TAMOR.LOG",
                                  " Processing messages in MESS/MESSPNT.EXT", " ", Dashes()}));
  // The total stays 0 although eleven announcements are posted, as checked below.
  EXPECT_EQ(disk.Bytes(kLog),
            kLogBanner +
                LogText({kDateLine, " ", " Digesting G\\UFO.HST", " Digesting G\\SHIPXY.HST",
                         " Total jump gate evaluated: 0", " Total ships evaluated: 0",
                         " Figuring out visibility; range considered 90LY", " ",
                         " JG Owner  1    2    3    4    5    6    7    8    9    A    B", "", " ",
                         " Processing messages in MESS/MESSPNT.EXT", " Total sent messages: 0"}));
  // Existence is asserted first, so that the empty contents below mean a file created empty rather
  // than no file.
  ASSERT_TRUE(disk.Exists("G\\UFO.HST"));
  ASSERT_TRUE(disk.Exists("G\\SHIPXY.HST"));
  EXPECT_EQ(disk.Bytes("G\\UFO.HST"), "");
  EXPECT_EQ(disk.Bytes("G\\SHIPXY.HST"), "");
  EXPECT_EQ(disk.Bytes(kConfig), ConfigRecord(90));

  // Eleven announcements, races 1 to 11, one text after the other.
  const std::string& mess = disk.Bytes("G\\MESS.EXT");
  const std::string& pointers = disk.Bytes("G\\MESSPNT.EXT");
  // A two-byte count and eleven eight-byte entries make 90 bytes. This is an ASSERT because the
  // entries are indexed below.
  ASSERT_EQ(pointers.size(), 2u + 11 * 8);
  const PointerFile file = ParsePointerFile(pointers);
  EXPECT_EQ(file.count, 11);
  ASSERT_EQ(file.entries.size(), 11u);
  const std::size_t length = static_cast<std::size_t>(file.entries[0].length);
  ASSERT_EQ(mess.size(), 11 * length);
  for (int k = 0; k < 11; ++k) {
    const PointerEntry& entry = file.entries[static_cast<std::size_t>(k)];
    EXPECT_EQ(entry.recipient, k + 1);
    // Positions count from 1, not 0: if the length were 100, k = 2 would give 201.
    EXPECT_EQ(entry.position, static_cast<std::int32_t>(1 + length * static_cast<std::size_t>(k)));
    EXPECT_EQ(static_cast<std::size_t>(entry.length), length);
    EXPECT_EQ(mess.substr(length * static_cast<std::size_t>(k), length), mess.substr(0, length));
  }
  EXPECT_EQ(disk.OpenCount(), 0u);
  // A peak of two means MESS.EXT and MESSPNT.EXT are not held open together while the log is open.
  EXPECT_EQ(disk.max_open, 2u) << "the log and one other file at most";
}

}  // namespace
}  // namespace tamor::testing
