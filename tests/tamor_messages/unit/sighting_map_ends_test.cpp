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

}  // namespace
}  // namespace tamor::tamor_messages
