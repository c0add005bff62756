/*
 * Checks how the sight range of the gates is read from the configuration file and how a run ends
 * without that file. The phase first probes for the file and then opens and reads it, so a fault
 * on an open meets the probe and a fault on a read meets the step after it. Two outcomes are kept
 * apart: a file known to be missing ends the run in an orderly way with two lines and status 0,
 * while one that cannot be opened or read raises a run error.
 */
#include "hostdata/jump_gate_config.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ground/run_error.h"
#include "report/handlers.h"
#include "run/phases.h"
#include "support/fake_disk.h"
#include "support/run_harness.h"

namespace tamor {
namespace {

using testing::Dashes;
using testing::FakeDisk;
using testing::FakeFile;
using testing::LogBanner;
using testing::LogText;
using testing::PhaseFixture;
using testing::RunOn;
using testing::ScreenBanner;
using testing::ScreenText;

const std::string kConfig = "G\\JGCONFIG.HST";

// `length` bytes of FF with bytes 8 and 9 as given (as far as the file reaches).
std::string ConfigBytes(std::size_t length, unsigned char low, unsigned char high) {
  // FF as the filler makes a read from a wrong offset show, where zeros might pass for a valid
  // range. A file of 8 bytes gets neither value, and one of 9 gets the low byte alone.
  std::string bytes(length, '\xff');
  if (length > 8) bytes[8] = static_cast<char>(low);
  if (length > 9) bytes[9] = static_cast<char>(high);
  return bytes;
}

// The next operation of this kind on the configuration fails with `error`.
testing::Fault ConfigFault(DiskOp op, int error) {
  return testing::FaultOn(op, "JGCONFIG.HST", error);
}

struct RangeCase {
  const char* name;
  std::string bytes;
  bool read_only;
  int sight_range;
};

TEST(JumpGateConfig, SightRangeComesFromBytes8And9) {
  // The two bytes are a signed 16-bit number, low byte first: 2C 01 is 0x012C = 300, and 38 FF is
  // 0xFF38 = 65,336, less 65,536 = -200. A byte beyond the end of the file counts as 0, so FF as
  // the ninth and last byte gives 255 and not -1. What follows byte 9 has no influence, as the
  // file of 1,000 bytes shows.
  const RangeCase cases[] = {
      {"empty file", "", false, 0},
      {"2C 01", std::string(8, '\0') + "\x2C\x01" + std::string(22, '\0'), false, 300},
      {"38 FF", std::string(8, '\0') + "\x38\xFF" + std::string(22, '\0'), false, -200},
      {"FF 7F", ConfigBytes(32, 0xFF, 0x7F), false, 32767},
      {"00 80", ConfigBytes(32, 0x00, 0x80), false, -32768},
      {"8 bytes", ConfigBytes(8, 0, 0), false, 0},
      {"9 bytes, byte 8 is 96", ConfigBytes(9, 0x96, 0), false, 150},
      {"9 bytes, byte 8 is FF", ConfigBytes(9, 0xFF, 0), false, 255},
      {"1,000 bytes", ConfigBytes(1000, 0x5A, 0x00), false, 90},
      {"read-only", ConfigBytes(32, 0x2C, 0x01), true, 300},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    PhaseFixture f;
    // Contents and read-only flag are compared again after the phase, which must leave the file as
    // it found it.
    f.disk.files[kConfig] = FakeFile{c.bytes, c.read_only, false};
    EXPECT_EQ(ReadJumpGateConfig(f.report, f.disk, f.game_dir), c.sight_range);
    EXPECT_EQ(f.disk.Bytes(kConfig), c.bytes);
    EXPECT_EQ(f.disk.files[kConfig].read_only, c.read_only);
    EXPECT_EQ(f.disk.OpenCount(), 1u) << "only the run log stays open";
    EXPECT_EQ(f.screen.text, "") << "the phase writes no line";
    EXPECT_EQ(f.Log(), "");
  }
}

// A way to make the configuration unavailable; arrange changes the fixture's disk before the phase
// runs.
struct MissingCase {
  const char* name;
  std::function<void(FakeDisk&)> arrange;
};

TEST(JumpGateConfig, AConfigurationThatIsThereButCannotBeOpenedIsAFailure) {
  // Not known to be missing: the run error goes on to the fatal ending, and
  // the phase shows no line of its own.
  const MissingCase cases[] = {
      {"may not be read",
       [](FakeDisk& d) {
         d.files[kConfig].bytes = "x";
         // Error 70 on the first open says that the file is refused, not that it is absent, so the
         // phase may not claim that the configuration does not exist.
         d.faults.push_back(ConfigFault(DiskOp::kOpen, 70));
       }},
      {"directory does not exist", [](FakeDisk& d) { d.missing_directories.insert("G\\"); }},
  };
  for (const MissingCase& c : cases) {
    SCOPED_TRACE(c.name);
    PhaseFixture f;
    c.arrange(f.disk);
    int error = 0;
    try {
      ReadJumpGateConfig(f.report, f.disk, f.game_dir);
    } catch (const RunError& e) {
      error = e.number();
    }
    // 0 stands for no error at all. Any number will do, as the two cases fail for different
    // reasons.
    EXPECT_NE(error, 0);
    EXPECT_EQ(f.screen.text, "");
  }
}

TEST(JumpGateConfig, AConfigurationThatIsNotThereEndsTheRunWithTwoLines) {
  const MissingCase cases[] = {
      {"missing", [](FakeDisk&) {}},
      {"a directory of that name", [](FakeDisk& d) { d.files[kConfig].directory = true; }},
  };
  for (const MissingCase& c : cases) {
    SCOPED_TRACE(c.name);
    PhaseFixture f;
    c.arrange(f.disk);
    // A copy is needed because the phase works on the same map; comparing the sizes later shows
    // whether it added a file.
    const auto files_before = f.disk.files;  // the run log and what the case arranged
    bool stopped = false;
    try {
      ReadJumpGateConfig(f.report, f.disk, f.game_dir);
    } catch (const RunStop& stop) {
      // The ending is checked along with the exception, since a RunStop for another reason would
      // not mean a missing configuration.
      stopped = stop.ending == Ending::kMissingConfig;
    }
    EXPECT_TRUE(stopped);
    f.disk.missing_directories.clear();
    EXPECT_EQ(f.screen.text,
              ScreenText({" Jump Gate configuration does not exist,", " no reasons to run TAMOR"}));
    EXPECT_EQ(f.Log(),
              LogText({" Jump Gate configuration does not exist,", " no reasons to run TAMOR"}));
    EXPECT_EQ(f.disk.files.size(), files_before.size()) << "no file is created";
    // The directory was there before and must remain, while the missing file must still be
    // missing.
    EXPECT_EQ(f.disk.Exists(kConfig), files_before.count(kConfig) != 0);
  }
}

TEST(JumpGateConfig, AReadFailureAfterTheProbeIsARunErrorUnderFatalHandler) {
  PhaseFixture f;
  f.disk.files[kConfig].bytes = ConfigBytes(32, 1, 0);
  // The probe opens the file without reading, so this fault waits for the read that follows it.
  f.disk.faults.push_back(ConfigFault(DiskOp::kRead, 57));
  int error = 0;
  try {
    ReadJumpGateConfig(f.report, f.disk, f.game_dir);
  } catch (const RunError& e) {
    error = e.number();
  }
  EXPECT_EQ(error, 57);
  // The file still open is the run log.
  EXPECT_EQ(f.disk.OpenCount(), 1u) << "the configuration is released";
}

TEST(JumpGateConfig, AMissingConfigurationEndsAWholeRunAndTouchesNoOtherFile) {
  FakeDisk disk;
  // The old text shows that the log is begun anew even when the run ends at the configuration.
  disk.files["G\\TAMOR.LOG"].bytes = "old log";
  disk.files["G\\MESS.EXT"].bytes = "m";
  const testing::RunResult run = RunOn(disk, "g");
  // A missing configuration is no failure to the caller of the program, in contrast to the status
  // 1 of a fatal ending.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen,
            ScreenBanner() + ScreenText({" ", " Jump Gate configuration does not exist,",
                                         " no reasons to run TAMOR", " ", Dashes()}));
  EXPECT_EQ(disk.Bytes("G\\TAMOR.LOG"),
            LogBanner() +
                LogText({" 03-21-1997 - 14:05:09", " ", " Jump Gate configuration does not exist,",
                         " no reasons to run TAMOR"}));
  // These are the two files put there at the start, so the run created neither the configuration
  // nor any other file.
  EXPECT_EQ(disk.files.size(), 2u);
  EXPECT_EQ(disk.Bytes("G\\MESS.EXT"), "m");
  EXPECT_EQ(disk.OpenCount(), 0u);
}

}  // namespace
}  // namespace tamor
