// The map at the ends of the ship table: the first ship and the last one
// are drawn as every other ship is.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "hostdata/tables.h"
#include "run/driver.h"
#include "tamor_messages/sighting_map.h"

namespace tamor::tamor_messages {
namespace {

std::vector<std::string> ShipIds(const std::string& svg) {
  std::vector<std::string> ids;
  const std::regex mark("<g class=\"ship\" id=\"ship-(\\d+)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), mark); it != std::sregex_iterator();
       ++it) {
    ids.push_back((*it)[1]);
  }
  return ids;
}

TEST(SightingMapEnds, TheFirstAndTheLastShipAreDrawn) {
  RunTables run;
  run.sight_range = 81;
  // The first ship and the last lie outermost: the picture reaches them.
  run.ships[1] = ShipEntry{3, 3000, 3000};
  run.ships[250] = ShipEntry{4, 1500, 1500};
  run.ships[kShipIds] = ShipEntry{5, 100, 100};
  run.ships_found = 3;
  const std::string svg = SightingMapSvg("G\\", run);
  EXPECT_EQ(ShipIds(svg), (std::vector<std::string>{"1", "250", std::to_string(kShipIds)}));
  EXPECT_NE(svg.find("<title>ship 1, race 3, at (3000, 3000)</title>"), std::string::npos) << svg;
  std::smatch box;
  ASSERT_TRUE(std::regex_search(
      svg, box, std::regex("viewBox=\"(-?[\\d.]+) (-?[\\d.]+) ([\\d.]+) ([\\d.]+)\"")));
  const double x = std::stod(box[1]), y = std::stod(box[2]), w = std::stod(box[3]),
               h = std::stod(box[4]);
  for (const auto& [sx, sy] : {std::pair{3000, 3000}, std::pair{100, 100}}) {
    EXPECT_GE(sx, x);
    EXPECT_LE(sx, x + w);
    EXPECT_GE(-sy, y);  // the picture's y grows downwards
    EXPECT_LE(-sy, y + h);
  }
}

// The radius of ship `id`'s dot.
std::string ShipRadius(const std::string& svg, int id) {
  std::smatch found;
  const std::regex dot("id=\"ship-" + std::to_string(id) +
                       "\"[^\\n]*?<circle [^>]*r=\"([\\d.]+)\"");
  return std::regex_search(svg, found, dot) ? std::string(found[1]) : std::string("none");
}

TEST(SightingMapEnds, TheMarksScaleWithEverythingOnTheMap) {
  // The unit of the marks is the map's span over 120 (at least 1): a dot's
  // radius is 0.7 units. The first ship and a gate no race can sight count
  // for the span with their positions, that gate's box does not.
  {
    RunTables run;
    run.sight_range = 81;
    run.ships[1] = ShipEntry{3, 0, 0};
    run.ships[2] = ShipEntry{4, 1200, 0};
    run.ships_found = 2;
    EXPECT_EQ(ShipRadius(SightingMapSvg("G\\", run), 2), "7");  // a span of 1200: 10 units
  }
  {
    RunTables run;
    run.sight_range = 81;
    run.gates[5].owner = -1;  // a gate, but of no race
    run.gates[5].x = 0;
    run.gates[5].y = 0;
    run.gates_found = 1;
    run.ships[1] = ShipEntry{3, 2400, 0};
    run.ships_found = 1;
    EXPECT_EQ(ShipRadius(SightingMapSvg("G\\", run), 1), "14");  // a span of 2400: 20 units
  }
}

}  // namespace
}  // namespace tamor::tamor_messages
