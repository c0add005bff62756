// What holds for every map, checked over a few generated games: no number
// of a ship over any dot or gate, and no gate's name over another gate; a
// race's map as if the other races' ships were not there; a line for each
// sighting of the table, every race's; nothing drawn for a gate that is not
// configured; the grid's step for an extent; an empty game at the origin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "hostdata/tables.h"
#include "run/run_outcome.h"
#include "sightings/sighting_computation.h"
#include "support/svg_texts.h"
#include "tamor_messages/sighting_map.h"

namespace tamor::tamor_messages {
namespace {

using testing::All;

using tamor::testing::SvgText;
using tamor::testing::SvgTexts;

// A game of `gates` gates and `ships` ships in a square of `side` units,
// ship ids drawn from 1 to 500 (the first and the last among them), each
// of them a race's, the table filled as the run fills it.
RunTables GeneratedGame(unsigned seed, int gates, int ships, int side, std::int16_t range) {
  std::mt19937 random(seed);
  auto coordinate = [&] {
    return static_cast<std::int16_t>(1000 +
                                     static_cast<int>(random() % static_cast<unsigned>(side)));
  };
  RunTables run;
  run.sight_range = range;
  PresetAncientSightings(run.gates);
  run.gates[1] = {kAncientGateOwner, coordinate(), coordinate(), run.gates[1].seen_by};
  for (int k = 0; k < gates; ++k) {
    const int id = 2 + static_cast<int>(random() % 98);
    run.gates[id] = {
        static_cast<std::int16_t>(1 + random() % kRaces), coordinate(), coordinate(), {}};
  }
  std::vector<int> ids = {1, kShipIds};
  while (static_cast<int>(ids.size()) < ships)
    ids.push_back(1 + static_cast<int>(random() % kShipIds));
  for (const int id : ids) {
    run.ships[id] = {static_cast<std::int16_t>(1 + random() % kRaces), coordinate(), coordinate()};
  }
  // The last ship just right of the first, where the first's number would
  // go were its dot not kept clear (a unit of the map is about side / 100).
  run.ships[kShipIds] = {run.ships[1].owner, static_cast<std::int16_t>(run.ships[1].x + side / 60),
                         run.ships[1].y};
  ComputeSightings(run.gates, run.ships, range);
  run.gates_found = static_cast<std::int16_t>(gates + 1);
  run.ships_found = static_cast<std::int16_t>(ships);
  return run;
}

// The box of each ship's dot, from its circle.
std::vector<TextBox> Dots(const std::string& svg) {
  std::vector<TextBox> dots;
  const std::regex circle("<circle cx=\"(-?[\\d.]+)\" cy=\"(-?[\\d.]+)\" r=\"([\\d.]+)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), circle); it != std::sregex_iterator();
       ++it) {
    const double x = std::stod((*it)[1]), y = std::stod((*it)[2]), r = std::stod((*it)[3]);
    dots.push_back({x - r, y - r, x + r, y + r});
  }
  return dots;
}

// The box of each gate's shape, from the corners of its polygon.
std::vector<TextBox> GateShapes(const std::string& svg) {
  std::vector<TextBox> shapes;
  const std::regex polygon("<polygon points=\"([^\"]*)\"");
  const std::regex point("(-?[\\d.]+),(-?[\\d.]+)");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), polygon);
       it != std::sregex_iterator(); ++it) {
    const std::string points = (*it)[1];
    TextBox box{1e9, 1e9, -1e9, -1e9};
    for (auto p = std::sregex_iterator(points.begin(), points.end(), point);
         p != std::sregex_iterator(); ++p) {
      const double x = std::stod((*p)[1]), y = std::stod((*p)[2]);
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
             std::max(box.bottom, y)};
    }
    shapes.push_back(box);
  }
  return shapes;
}

TEST(SightingMapProperties, NoNumberOverADotAndNoLabelOverAGate) {
  for (const unsigned seed : {1U, 2U, 3U, 4U, 5U}) {
    for (const std::optional<std::int16_t> race : {std::optional<std::int16_t>(), {3}}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + (race ? ", race 3" : ""));
      const RunTables run = GeneratedGame(seed, 8, 60, 600, 81);
      const std::string svg = SightingMapSvg("GEN\\", run, race);
      const std::string ships = svg.substr(svg.find("<g class=\"ships\">"));
      const std::vector<TextBox> dots = Dots(svg);
      const std::vector<TextBox> gates = GateShapes(svg);
      ASSERT_FALSE(dots.empty());
      ASSERT_FALSE(gates.empty());
      // Every text of the map: the ships' numbers stand clear of every dot
      // and gate, the gates' names clear of every gate.
      const std::string ship_layer = ships.substr(0, ships.find("<g class=\"gates\">"));
      const std::string gate_layer =
          ships.substr(ships.find("<g class=\"gates\">"),
                       ships.find("<g class=\"heading\"") - ships.find("<g class=\"gates\">"));
      for (const SvgText& t : SvgTexts(ship_layer)) {
        for (const TextBox& d : dots) EXPECT_FALSE(t.box.Overlaps(d)) << "ship " << t.content;
        for (const TextBox& g : gates) EXPECT_FALSE(t.box.Overlaps(g)) << "ship " << t.content;
      }
      for (const SvgText& t : SvgTexts(gate_layer)) {
        for (const TextBox& g : gates) EXPECT_FALSE(t.box.Overlaps(g)) << "gate " << t.content;
      }
      // The last ship, beside the first, is on the map as every other.
      if (!race || run.ships[kShipIds].owner == *race) {
        EXPECT_NE(ship_layer.find("id=\"ship-500\""), std::string::npos);
      }
    }
  }
}

TEST(SightingMapProperties, ARacesMapIsAsIfNoOtherShipWereThere) {
  for (const unsigned seed : {6U, 7U, 8U}) {
    for (const std::int16_t race : {2, 5, 11}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", race " + std::to_string(race));
      const RunTables run = GeneratedGame(seed, 6, 80, 400, 81);
      RunTables alone = run;
      for (int s = 1; s <= kShipIds; ++s) {
        if (alone.ships[s].owner != race) alone.ships[s] = {};
      }
      EXPECT_EQ(SightingMapSvg("GEN\\", run, race), SightingMapSvg("GEN\\", alone, race));
    }
  }
}

TEST(SightingMapProperties, NothingForAGateNotConfiguredNorForAShipNotThere) {
  for (const unsigned seed : {9U, 10U}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RunTables run = GeneratedGame(seed, 4, 30, 300, 81);
    // Gate 98 not configured, though its row names ships of every race; gate
    // 97's row names ships that are not there.
    run.gates[98] = {0, 1100, 1100, {}};
    run.gates[97] = {5, 1200, 1200, {}};
    run.ships[250] = {};
    for (int r = 1; r <= kRaces; ++r) {
      run.gates[98].seen_by[static_cast<std::size_t>(r)] = 1;
      run.gates[97].seen_by[static_cast<std::size_t>(r)] =
          static_cast<std::int16_t>(r == 1 ? 250 : 999);
    }
    for (const std::optional<std::int16_t> race : {std::optional<std::int16_t>(), {4}}) {
      const std::string svg = SightingMapSvg("GEN\\", run, race);
      EXPECT_EQ(svg.find("gate-98\""), std::string::npos);
      EXPECT_EQ(svg.find("box-98\""), std::string::npos);
      EXPECT_EQ(svg.find("sight-98-"), std::string::npos);
      EXPECT_EQ(svg.find("gate 98"), std::string::npos);
      EXPECT_EQ(svg.find("sight-97-"), std::string::npos);
    }
  }
}

TEST(SightingMapProperties, EverySightingOfTheTableIsALineAndNoOther) {
  for (const unsigned seed : {11U, 12U, 13U}) {
    const RunTables run = GeneratedGame(seed, 12, 120, 300, 81);
    for (const std::optional<std::int16_t> race : {std::optional<std::int16_t>(), {1}, {6}, {11}}) {
      SCOPED_TRACE("seed " + std::to_string(seed) +
                   (race ? ", race " + std::to_string(*race) : std::string()));
      std::vector<std::string> expected;
      for (int g = 1; g <= kGateIds; ++g) {
        if (!GateCanBeSighted(run.gates[g])) continue;
        for (int r = 1; r <= kRaces; ++r) {
          const int ship = run.gates[g].seen_by[static_cast<std::size_t>(r)];
          if ((race && r != *race) || !ShipTable::Holds(ship) || !ShipExists(run.ships[ship]))
            continue;
          expected.push_back(std::to_string(g) + "-" + std::to_string(r));
        }
      }
      if (!race) {
        // Every race sights something, the last one included.
        for (int r = 1; r <= kRaces; ++r) {
          ASSERT_TRUE(std::any_of(
              expected.begin(), expected.end(),
              [&](const std::string& e) { return e.ends_with("-" + std::to_string(r)); }))
              << "race " << r << " sights nothing";
        }
      }
      EXPECT_EQ(All(SightingMapSvg("GEN\\", run, race), "id=\"sight-(\\d+-\\d+)\""), expected);
    }
  }
}

// The x of each vertical line of the grid.
std::vector<long long> GridColumns(const std::string& svg) {
  const std::size_t at = svg.find("<g class=\"grid\">");
  const std::string layer = svg.substr(at, svg.find("</g>", at) - at);
  std::vector<long long> columns;
  for (const std::string& x : All(layer, "<line x1=\"(-?\\d+)\" y1=\"(-?[\\d.]+)\" x2=\"\\1\""))
    columns.push_back(std::stoll(x));
  return columns;
}

TEST(SightingMapProperties, TheGridsStepFollowsTheExtent) {
  struct Case {
    int extent;  // between two ships, along x
    long long step;
  };
  const Case cases[] = {{8, 10},    {80, 10},    {81, 20},     {400, 50},    {800, 100},
                        {801, 200}, {1600, 200}, {8000, 1000}, {20000, 5000}};
  for (const Case& c : cases) {
    SCOPED_TRACE("extent " + std::to_string(c.extent));
    RunTables run;
    run.ships[1] = {1, -10000, 1000};
    run.ships[2] = {2, static_cast<std::int16_t>(-10000 + c.extent), 1000};
    run.ships_found = 2;
    const std::vector<long long> columns = GridColumns(SightingMapSvg("GEN\\", run));
    ASSERT_GE(columns.size(), 1U);
    EXPECT_EQ(columns.front() % c.step, 0);
    for (std::size_t k = 1; k < columns.size(); ++k) {
      EXPECT_EQ(columns[k] - columns[k - 1], c.step) << columns[k];
    }
    EXPECT_LE(static_cast<long long>(columns.size() - 1) * c.step, c.extent);
    EXPECT_GT(static_cast<long long>(columns.size() + 1) * c.step, c.extent);
  }
}

TEST(SightingMapProperties, AnEmptyGameIsTheOrigin) {
  RunTables run;
  const std::string svg = SightingMapSvg("EMPTY\\", run);
  const std::size_t at = svg.find("<g class=\"grid\">");
  ASSERT_NE(at, std::string::npos);
  const std::string layer = svg.substr(at, svg.find("</g>", at) - at);
  // One line each way, through 0,0, and numbered 0; no mark.
  const std::string origin = "x1=\"0\" y1=\"0\" x2=\"0\" y2=\"0\"";
  EXPECT_EQ(All(layer, "<line (x1=\"[^\"]*\" y1=\"[^\"]*\" x2=\"[^\"]*\" y2=\"[^\"]*\")"),
            (std::vector<std::string>{origin, origin}));
  EXPECT_EQ(All(layer, "<text (x=\"[^\"]*\")[^>]*>0</text>"),
            (std::vector<std::string>{"x=\"0\"", "x=\"-2\""}));
  EXPECT_NE(svg.find("<g class=\"ships\">\n</g>\n<g class=\"gates\">\n</g>"), std::string::npos);
}

}  // namespace
}  // namespace tamor::tamor_messages
