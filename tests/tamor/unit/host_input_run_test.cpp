// A run through the host data input on a game directory in memory: the lines
// of the banner up to the range line, byte for byte, on the screen and in the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "support/fake_disk.h"
#include "support/host_records.h"
#include "support/run_harness.h"

namespace tamor {
namespace {

using testing::AncientGateUfo;
using testing::ConfigRecord;
using testing::FakeDisk;
using testing::GateUfo;
using testing::LogBanner;
using testing::LogText;
using testing::RunOn;
using testing::ScreenBanner;
using testing::ScreenText;
using testing::ShipXyFile;
using testing::UfoRecord;

const std::string kDir = "C:\\VGAP\\GAME1\\";

// The start of `text` as long as `head`, or a little more to show where it differs.
std::string HeadOf(const std::string& text, const std::string& head) {
  // A match returns head itself, so EXPECT_EQ holds whatever follows in the text. On a mismatch
  // the result cannot equal head, and the cut after 80 more characters keeps the failure message
  // short.
  return text.substr(0, head.size()) == head ? head : text.substr(0, head.size() + 80);
}

struct Expected {
  std::string screen;  // through the range line
  std::string log;     // through the range line
};

// gates, ships and range bring their own leading blank or minus sign: " 90" gives "considered
// 90LY" and "-200" gives "considered-200LY". The log has three lines that the screen lacks: the
// date and the two totals.
Expected LinesUpToTheRangeLine(const std::string& dir, const std::string& gates,
                               const std::string& ships, const std::string& range) {
  const std::string ufo = " Digesting " + dir + "UFO.HST";
  const std::string shipxy = " Digesting " + dir + "SHIPXY.HST";
  const std::string range_line = " Figuring out visibility; range considered" + range + "LY";
  return {ScreenBanner() + ScreenText({" ", ufo, shipxy, range_line}),
          LogBanner() + LogText({" 03-21-1997 - 14:05:09", " ", ufo, shipxy,
                                 " Total jump gate evaluated:" + gates,
                                 " Total ships evaluated:" + ships, range_line})};
}

// The calls on one file form one block: opened first, closed last.
struct Block {
  std::size_t first = 0, last = 0;
};

Block BlockOf(const FakeDisk& disk, const std::string& name) {
  // Starting first at the number of calls lets the minimum settle on the earliest match. The name
  // must occur among the calls; if it does not, first stays one past the last call and is no valid
  // index.
  Block block{disk.calls.size(), 0};
  for (std::size_t i = 0; i < disk.calls.size(); ++i) {
    if (disk.calls[i].name != name) continue;
    block.first = std::min(block.first, i);
    block.last = i;
  }
  return block;
}

TEST(HostInputRun, BannerToRangeLineOnScreenAndInTheLog) {
  FakeDisk disk;
  const std::string config = ConfigRecord(90);
  // Three of the five records count: the ancient gate and gates 5 and 12. The wreck is another
  // UFO, and the name in capitals does not match.
  const std::string ufo = UfoRecord("Freighter wreck", "drifting", 900, 900) +
                          AncientGateUfo(1500, 2000) + GateUfo(5, 7, 1234, 2345) +
                          GateUfo(12, 3, 2600, 1400) + UfoRecord("JUMP GATE", "", 1, 1);
  const std::string ships = ShipXyFile(
      {{4, {1500, 2050, 2}}, {17, {1250, 2300, 3}}, {200, {2650, 1350, 7}}, {500, {100, 100, 12}}});
  disk.files[kDir + "JGCONFIG.HST"].bytes = config;
  disk.files[kDir + "UFO.HST"].bytes = ufo;
  disk.files[kDir + "SHIPXY.HST"].bytes = ships;

  const testing::RunResult run = RunOn(disk, "c:\\vgap\\game1");
  const std::string log = disk.Bytes(kDir + "TAMOR.LOG");
  const Expected want = LinesUpToTheRangeLine(kDir, " 3", " 4", " 90");

  EXPECT_EQ(run.status, 0);
  // The screen is compared one line further than the log, through the line that names the log
  // file.
  EXPECT_EQ(HeadOf(run.screen, want.screen + " Logging table in " + kDir + "TAMOR.LOG\n"),
            want.screen + " Logging table in " + kDir + "TAMOR.LOG\n");
  EXPECT_EQ(HeadOf(log, want.log), want.log);

  // The host files are read, never changed; each is open only within its
  // phase, one after the other, beside the run log.
  EXPECT_EQ(disk.Bytes(kDir + "JGCONFIG.HST"), config);
  EXPECT_EQ(disk.Bytes(kDir + "UFO.HST"), ufo);
  EXPECT_EQ(disk.Bytes(kDir + "SHIPXY.HST"), ships);
  const Block jg = BlockOf(disk, kDir + "JGCONFIG.HST");
  const Block gates = BlockOf(disk, kDir + "UFO.HST");
  const Block shipxy = BlockOf(disk, kDir + "SHIPXY.HST");
  // The last call on one file comes before the first call on the next, so the blocks cannot
  // overlap.
  EXPECT_LT(jg.last, gates.first);
  EXPECT_LT(gates.last, shipxy.first);
  for (const Block& b : {jg, gates, shipxy}) {
    EXPECT_EQ(disk.calls[b.first].op, DiskOp::kOpen);
    EXPECT_EQ(disk.calls[b.last].op, DiskOp::kClose);
  }
  // Two handles are enough for the run log and one host file at a time.
  EXPECT_LE(disk.max_open, 2u);
  EXPECT_EQ(disk.OpenCount(), 0u);
}

TEST(HostInputRun, MissingGateAndShipFilesAreCreatedEmptyAndCountZero) {
  FakeDisk disk;
  // The range is a signed 16-bit number after eight other bytes, low byte first: 38 FF is FF38,
  // and 65,336 - 65,536 = -200. The zeros come from the string constructor because a plain literal
  // would end at its first NUL.
  disk.files["G\\JGCONFIG.HST"].bytes = std::string(8, '\0') + "\x38\xFF";
  const testing::RunResult run = RunOn(disk, "g");
  const std::string log = disk.Bytes("G\\TAMOR.LOG");
  const Expected want = LinesUpToTheRangeLine("G\\", " 0", " 0", "-200");

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(HeadOf(run.screen, want.screen), want.screen);
  EXPECT_EQ(HeadOf(log, want.log), want.log);
  ASSERT_TRUE(disk.Exists("G\\UFO.HST"));
  ASSERT_TRUE(disk.Exists("G\\SHIPXY.HST"));
  EXPECT_EQ(disk.Bytes("G\\UFO.HST"), "");
  EXPECT_EQ(disk.Bytes("G\\SHIPXY.HST"), "");
}

TEST(HostInputRun, CountsOfManyGatesAndShips) {
  FakeDisk disk;
  std::string ufo;
  // The 250 records share 99 ids, with 1 to 52 used three times and the others twice. The total is
  // still 250, since records are counted and not table entries.
  for (int i = 0; i < 250; ++i) ufo += GateUfo(1 + i % 99, 1 + i % 11, 10, 10);
  std::map<int, testing::Ship> ships;
  for (int id = 1; id <= 500; ++id) ships[id] = {1, 1, static_cast<std::int16_t>(1 + id % 11)};
  // 32,767 is the largest signed 16-bit range, the opposite end from the negative one above.
  disk.files["G\\JGCONFIG.HST"].bytes = ConfigRecord(32767);
  disk.files["G\\UFO.HST"].bytes = ufo;
  // The second copy repeats all 500 ships, yet the expected total stays 500: what follows the
  // first copy adds nothing to the count.
  disk.files["G\\SHIPXY.HST"].bytes = ShipXyFile(ships) + ShipXyFile(ships);
  const testing::RunResult run = RunOn(disk, "g");
  const std::string log = disk.Bytes("G\\TAMOR.LOG");
  const Expected want = LinesUpToTheRangeLine("G\\", " 250", " 500", " 32767");
  EXPECT_EQ(HeadOf(run.screen, want.screen), want.screen);
  EXPECT_EQ(HeadOf(log, want.log), want.log);
}

}  // namespace
}  // namespace tamor
