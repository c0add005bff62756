// Which race's ship sees which gate: the box test, the highest id of a race,
// the preset of gate 1 and the gates and ships that take no part.
#include "sightings/sighting_computation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace tamor {
namespace {

// Every field of every gate, SeenBy column 0 included: a write outside the
// races' cells shows up here.
std::vector<std::int16_t> GateFields(const GateTable& gates) {
  std::vector<std::int16_t> fields;
  for (int g = 1; g <= kGateIds; ++g) {
    const GateEntry& gate = gates[g];
    fields.push_back(gate.owner);
    fields.push_back(gate.x);
    fields.push_back(gate.y);
    for (std::int16_t cell : gate.seen_by) fields.push_back(cell);
  }
  return fields;
}

// What the computation is handed: the tables and the range.
struct SightingInput {
  GateTable gates;
  ShipTable ships;
  std::int16_t sight_range = 0;
};

class SightingTest : public ::testing::Test {
 protected:
  SightingTest() { PresetAncientSightings(s.gates); }

  void Gate(int id, std::int16_t owner, std::int16_t x, std::int16_t y) {
    s.gates[id].owner = owner;
    s.gates[id].x = x;
    s.gates[id].y = y;
  }
  void Ship(int id, std::int16_t owner, std::int16_t x, std::int16_t y) {
    s.ships[id] = {owner, x, y};
  }
  std::int16_t Cell(int gate, int race) const { return s.gates[gate].seen_by[race]; }

  // Runs the computation and checks that it changed only `changed` cells,
  // given as {gate, race, ship}.
  struct Change {
    int gate, race;
    std::int16_t ship;
  };
  void ExpectOnly(std::initializer_list<Change> changed) {
    GateTable expected = s.gates;
    for (const Change& c : changed) expected[c.gate].seen_by[c.race] = c.ship;
    ComputeSightings(s.gates, s.ships, s.sight_range);
    EXPECT_EQ(GateFields(s.gates), GateFields(expected));
  }

  SightingInput s;
};

TEST_F(SightingTest, PresetGivesGateOne999ForEveryRaceAndNothingElse) {
  GateTable expected;
  for (int race = 1; race <= kRaces; ++race) expected[1].seen_by[race] = 999;
  EXPECT_EQ(GateFields(s.gates), GateFields(expected));
}

TEST(SightingBox, InclusiveSquareOfSideTwoRangePlusOne) {
  struct Case {
    std::int16_t range, ship_x, ship_y;
    bool sighted;
  };
  // Gate 5 at (1000, 2000).
  const Case cases[] = {
      {10, 1000, 2000, true},                            // on the gate
      {10, 1010, 1990, true},                            // GX + R, GY - R
      {10, 990, 2010, true},                             // GX - R, GY + R
      {10, 1010, 2010, true},                            // corners
      {10, 990, 1990, true},   {10, 1011, 2000, false},  // GX + R + 1
      {10, 989, 2000, false},                            // GX - R - 1
      {10, 1000, 2011, false},                           // GY + R + 1
      {10, 1000, 1989, false},                           // GY - R - 1
      {10, 1011, 2011, false}, {0, 1000, 2000, true},    // range 0: only the gate's own position
      {0, 1001, 2000, false},  {0, 1000, 1999, false},
      {-5, 1000, 2000, false},  // a negative range: low bounds above high bounds
      {-5, 997, 2003, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("range " + std::to_string(c.range) + " ship at " + std::to_string(c.ship_x) + "," +
                 std::to_string(c.ship_y));
    SightingInput state;
    PresetAncientSightings(state.gates);
    state.sight_range = c.range;
    state.gates[5] = {2, 1000, 2000, {}};
    state.ships[7] = {4, c.ship_x, c.ship_y};
    ComputeSightings(state.gates, state.ships, state.sight_range);
    EXPECT_EQ(state.gates[5].seen_by[4], c.sighted ? 7 : 0);
  }
}

TEST_F(SightingTest, NegativeRangeLeavesGateOneAt999) {
  s.sight_range = -5;
  Gate(1, 99, 1500, 2000);
  Gate(3, 2, 100, 100);
  Ship(17, 5, 1500, 2000);
  Ship(18, 6, 100, 100);
  ExpectOnly({});
}

TEST(SightingBounds, WrapAroundAtTheSixteenBitEdge) {
  EXPECT_EQ(WrapAdd16(32700, 100), -32736);
  EXPECT_EQ(WrapSub16(-32700, 100), 32736);
  EXPECT_EQ(WrapAdd16(32767, 1), -32768);
  EXPECT_EQ(WrapSub16(-32768, 1), 32767);
  EXPECT_EQ(WrapAdd16(100, -5), 95);
  EXPECT_EQ(WrapSub16(100, -32768), -32668);
}

TEST_F(SightingTest, WrappedBoundSightsNoShip) {
  // Gate 2 at X 32700 has a high X bound of -32736; gate 3 at X -32700 a low
  // X bound of 32736: no X passes either test.
  s.sight_range = 100;
  Gate(2, 4, 32700, 0);
  Gate(3, 4, -32700, 0);
  const std::int16_t xs[] = {32700, 32767, 32600, -32768, -32736, -32700, 0};
  int id = 0;
  for (std::int16_t x : xs) {
    ++id;
    Ship(id, static_cast<std::int16_t>(id), x, 0);  // races 1 to 7
  }
  ExpectOnly({});
}

TEST_F(SightingTest, HighestShipIdOfARaceWinsWhateverTheDistance) {
  s.sight_range = 20;
  Gate(4, 1, 500, 500);
  Ship(10, 3, 500, 500);   // on the gate
  Ship(300, 3, 520, 480);  // on a corner, the higher id
  Ship(301, 3, 521, 500);  // outside
  Ship(120, 8, 505, 505);  // another race
  ExpectOnly({{4, 3, 300}, {4, 8, 120}});
}

TEST_F(SightingTest, OwnRaceSightsItsOwnGate) {
  s.sight_range = 5;
  Gate(6, 4, -100, -100);
  Ship(44, 4, -100, -95);
  ExpectOnly({{6, 4, 44}});
}

TEST_F(SightingTest, GatesWithOwnerZeroOrNegativeGetNoSighting) {
  s.sight_range = 50;
  Gate(1, 0, 100, 100);  // gate 1 empty: keeps its preset
  Gate(6, 0, 100, 100);
  Gate(7, -3, 100, 100);
  Gate(8, 2, 100, 100);
  Ship(9, 5, 100, 100);
  ExpectOnly({{8, 5, 9}});
}

TEST_F(SightingTest, SightingOfGateOneReplacesThePresetForThatRaceOnly) {
  s.sight_range = 81;
  Gate(1, 99, 1500, 2000);
  Ship(17, 5, 1581, 1919);
  ExpectOnly({{1, 5, 17}});
}

TEST_F(SightingTest, OneShipSightsSeveralGates) {
  s.sight_range = 10;
  Gate(2, 1, 500, 505);
  Gate(3, 7, 495, 500);
  Gate(4, 7, 600, 600);
  Gate(99, 3, 510, 490);
  Ship(42, 6, 500, 500);
  ExpectOnly({{2, 6, 42}, {3, 6, 42}, {99, 6, 42}});
}

TEST_F(SightingTest, ShipsWithoutAValidRaceSightNothing) {
  // Owner 0 or negative: no ship. Owner above 11: no SeenBy column.
  s.sight_range = 10;
  Gate(1, 99, 0, 0);
  Gate(5, 2, 0, 0);
  Gate(kGateIds, 2, 0, 0);
  Ship(1, 0, 0, 0);
  Ship(2, -1, 0, 0);
  Ship(3, 12, 0, 0);
  Ship(4, 32767, 0, 0);
  Ship(kShipIds, 13, 0, 0);
  Ship(6, 11, 0, 0);  // race 11, the last column, does sight
  ExpectOnly({{1, 11, 6}, {5, 11, 6}, {kGateIds, 11, 6}});
}

TEST(SightingComputation, AgreesWithEveryPairCheckedInTurn) {
  // Random tables: gates live, empty and of negative owner, near the 16-bit
  // edges too; ships of races 1 to 11, of none and beyond 11; ranges small,
  // large and negative. The computation over the live gates and their boxes
  // gives every field of the table that the definition gives: ships
  // ascending, gates ascending, CheckSighting for each pair of a live ship
  // and a live gate.
  std::mt19937 random(3);
  auto coordinate = [&]() -> std::int16_t {
    switch (random() % 4) {
      case 0:
        return static_cast<std::int16_t>(32767 - static_cast<int>(random() % 200));
      case 1:
        return static_cast<std::int16_t>(-32768 + static_cast<int>(random() % 200));
      default:
        return static_cast<std::int16_t>(1000 + static_cast<int>(random() % 300));
    }
  };
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    SightingInput in;
    PresetAncientSightings(in.gates);
    const std::int16_t ranges[] = {0, 1, 50, 81, 300, 20000, -5, -32768, 32767};
    in.sight_range = ranges[random() % std::size(ranges)];
    for (int g = 1; g <= kGateIds; ++g) {
      const int kind = static_cast<int>(random() % 5);
      in.gates[g].owner =
          static_cast<std::int16_t>(kind == 0   ? 0
                                    : kind == 1 ? -3
                                                : static_cast<int>(random() % 12) + 1);
      in.gates[g].x = coordinate();
      in.gates[g].y = coordinate();
    }
    for (int id = 1; id <= kShipIds; ++id) {
      const int kind = static_cast<int>(random() % 8);
      const std::int16_t owner =
          static_cast<std::int16_t>(kind == 0   ? 0
                                    : kind == 1 ? 12 + static_cast<int>(random() % 3)
                                    : kind == 2 ? -1
                                                : static_cast<int>(random() % 11) + 1);
      in.ships[id] = {owner, coordinate(), coordinate()};
    }
    GateTable by_pairs = in.gates;
    for (int id = 1; id <= kShipIds; ++id) {
      for (int g = 1; g <= kGateIds; ++g) {
        if (in.ships[id].owner > 0 && by_pairs[g].owner > 0)
          CheckSighting(by_pairs, in.ships, in.sight_range, id, g);
      }
    }
    ComputeSightings(in.gates, in.ships, in.sight_range);
    ASSERT_EQ(GateFields(in.gates), GateFields(by_pairs));
  }
}

}  // namespace
}  // namespace tamor
