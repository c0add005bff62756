// The sighting table in the run log: the block byte for byte, the padding by
// the length of each number, and nothing of it on the screen.
#include "sightings/sighting_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "report/report_line.h"
#include "run/phases.h"
#include "sightings/sighting_computation.h"
#include "support/host_records.h"
#include "support/run_harness.h"

namespace tamor {
namespace {

using testing::FakeDisk;
using testing::LogText;
using testing::PhaseFixture;
using testing::RunOn;
using testing::Ship;

// 62 characters.
const std::string kHeader = " JG Owner  1    2    3    4    5    6    7    8    9    A    B";

// The whole block around the given rows.
std::string Block(const std::string& rows) {
  return " \r\n" + kHeader + "\r\n\r\n" + rows + " \r\n";
}

// In a run the table follows other lines, so ReportLine holds the one blank
// that every EmitLine leaves; a fresh fixture has emitted nothing yet.
void AfterALine(RunReport& r) { r.report_line = Text(" "); }

class SightingTableTest : public ::testing::Test {
 protected:
  SightingTableTest() { AfterALine(f.report); }
  void Gate(int id, std::int16_t owner, std::array<std::int16_t, kRaces> cells = {}) {
    f.gates[id].owner = owner;
    for (int race = 1; race <= kRaces; ++race) {
      f.gates[id].seen_by[race] = cells[static_cast<std::size_t>(race - 1)];
    }
  }
  // Logs the table and gives the log, checking that the screen got nothing.
  std::string LogTable() {
    LogSightingTable(f.report, SightingRows(f.gates));
    EXPECT_EQ(f.screen.text, "");
    EXPECT_EQ(f.report.report_line.bytes(), " ");
    EXPECT_FALSE(f.report.log_only);
    return f.Log();
  }

  PhaseFixture f;
};

TEST_F(SightingTableTest, EmptyTableIsBlankHeaderEmptyBlank) {
  PresetAncientSightings(f.gates);  // gate 1 holds 999s but has no owner: no row
  EXPECT_EQ(LogTable(), Block(""));
}

TEST_F(SightingTableTest, WorkedRows) {
  PresetAncientSightings(f.gates);
  Gate(1, 99, {999, 999, 999, 999, 17, 999, 999, 999, 999, 999, 999});
  Gate(7, 3, {0, 12, 345});
  EXPECT_EQ(LogTable(),
            Block(LogText({"  1   99  999  999  999  999   17  999  999  999  999  999  999",
                           "  7    3    0   12  345    0    0    0    0    0    0    0    0"})));
}

TEST_F(SightingTableTest, NegativeOwnerGetsARowAndGateIdsRightAligned) {
  Gate(9, 5, {0, 7, 42, 345, 999});
  Gate(10, -3);
  Gate(99, 11, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 500});
  EXPECT_EQ(LogTable(),
            Block(LogText({"  9    5    0    7   42  345  999    0    0    0    0    0    0",
                           " 10   -3    0    0    0    0    0    0    0    0    0    0    0",
                           " 99   11    0    0    0    0    0    0    0    0    0    0  500"})));
}

TEST_F(SightingTableTest, RowsOfSixtyThreeCharactersUpToTheWideValues) {
  struct Case {
    std::int16_t owner, cell;
    std::string row;  // gate 4, the cell in race 2
  };
  const Case cases[] = {
      {-99, -9999, "  4  -99    0-9999    0    0    0    0    0    0    0    0    0"},
      {-9, -1, "  4   -9    0   -1    0    0    0    0    0    0    0    0    0"},
      {99, 9999, "  4   99    0 9999    0    0    0    0    0    0    0    0    0"},
      // Wider owners and cells shift what follows.
      {100, 0, "  4   100    0    0    0    0    0    0    0    0    0    0    0"},
      {-100, 0, "  4  -100    0    0    0    0    0    0    0    0    0    0    0"},
      {-32768, 0, "  4  -32768    0    0    0    0    0    0    0    0    0    0    0"},
      {3, 10000, "  4    3    0 10000    0    0    0    0    0    0    0    0    0"},
      {3, -10000, "  4    3    0-10000    0    0    0    0    0    0    0    0    0"},
      {32767, -32768, "  4   32767    0-32768    0    0    0    0    0    0    0    0    0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("owner " + std::to_string(c.owner) + " cell " + std::to_string(c.cell));
    PhaseFixture fixture;
    AfterALine(fixture.report);
    fixture.gates[4].owner = c.owner;
    fixture.gates[4].seen_by[2] = c.cell;
    LogSightingTable(fixture.report, SightingRows(fixture.gates));
    EXPECT_EQ(fixture.Log(), Block(c.row + "\r\n"));
    const bool narrow = c.owner >= -99 && c.owner <= 99 && c.cell >= -9999 && c.cell <= 9999;
    EXPECT_EQ(c.row.size() == 63, narrow);
  }
}

TEST_F(SightingTableTest, OnlyTheBlockIsWrittenAfterWhatTheLogHeld) {
  EmitText(f.report, " Figuring out visibility; range considered 81LY");
  Gate(2, 1);
  LogSightingTable(f.report, SightingRows(f.gates));
  EXPECT_EQ(f.screen.text, " Figuring out visibility; range considered 81LY\n");
  EXPECT_EQ(f.Log(),
            " Figuring out visibility; range considered 81LY\r\n" +
                Block("  2    1    0    0    0    0    0    0    0    0    0    0    0\r\n"));
}

// A whole run: the screen-only line, then the block in the log only, between
// the range line and the message phase.
TEST(SightingTableRun, LoggedBetweenRangeLineAndMessagePhase) {
  FakeDisk disk;
  disk.files["G\\JGCONFIG.HST"].bytes = testing::ConfigRecord(81);
  disk.files["G\\UFO.HST"].bytes = testing::GateUfo(7, 3, 100, 100) +
                                   testing::AncientGateUfo(1500, 2000) +
                                   testing::GateUfo(12, 5, -200, 300);
  disk.files["G\\SHIPXY.HST"].bytes = testing::ShipXyFile({{12, Ship{100, 181, 2}},
                                                           {17, Ship{1500, 2000, 5}},
                                                           {345, Ship{150, 150, 3}},
                                                           {346, Ship{-200, 381, 3}},
                                                           {347, Ship{-200, 382, 4}}});
  const testing::RunResult result = RunOn(disk, "G");
  EXPECT_EQ(result.status, 0);

  const std::string rows = LogText({
      "  1   99  999  999  999  999   17  999  999  999  999  999  999",
      "  7    3    0   12  345    0    0    0    0    0    0    0    0",
      " 12    5    0    0  346    0    0    0    0    0    0    0    0",
  });
  const std::string log = disk.Bytes("G\\TAMOR.LOG");
  const std::string expected_part = " Figuring out visibility; range considered 81LY\r\n" +
                                    Block(rows) + " Processing messages in MESS/MESSPNT.EXT\r\n";
  EXPECT_NE(log.find(expected_part), std::string::npos) << log;
  EXPECT_EQ(log.find("Logging table"), std::string::npos);

  EXPECT_NE(result.screen.find(" Figuring out visibility; range considered 81LY\n"
                               " Logging table in G\\TAMOR.LOG\n"
                               " Processing messages in MESS/MESSPNT.EXT\n"),
            std::string::npos)
      << result.screen;
  EXPECT_EQ(result.screen.find("JG Owner"), std::string::npos);
  EXPECT_EQ(result.screen.find("  999"), std::string::npos);
}

// The rows as data, which the log's table and tamor-messages' reports are
// both made from.
TEST(SightingRows, ARowPerGateWithAnOwnerOtherThanZero) {
  GateTable gates;
  PresetAncientSightings(gates);
  gates[7] = {3, 0, 0, {}};
  gates[7].seen_by[2] = 12;
  gates[7].seen_by[3] = 345;
  gates[9] = {-3, 0, 0, {}};
  gates[40].seen_by[1] = 5;  // no owner: no row
  std::vector<SightingRow> rows = SightingRows(gates);
  ASSERT_EQ(rows.size(), 2U);  // gate 1 has no owner: its presets give no row
  EXPECT_EQ(rows[0].gate_id, 7);
  EXPECT_EQ(rows[0].owner, 3);
  EXPECT_EQ(rows[0].seen_by, (std::array<std::int16_t, kRaces + 1>{0, 0, 12, 345}));
  EXPECT_EQ(rows[1].gate_id, 9);
  EXPECT_EQ(rows[1].owner, -3);
  gates[1].owner = kAncientGateOwner;
  rows = SightingRows(gates);
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[0].gate_id, 1);
  for (int race = 1; race <= kRaces; ++race) EXPECT_EQ(rows[0].seen_by[race], 999);
}

}  // namespace
}  // namespace tamor
