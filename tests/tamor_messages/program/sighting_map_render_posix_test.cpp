// The maps tamor-messages writes, of the sample game, of a game whose gates
// stand at the 16-bit edge and of a crowded game (490 ships, 50 gates; whole
// and for one race, where no two texts overlap), checked for their marks and
// rendered by a
// real SVG renderer (rsvg-convert, Debian: librsvg2-bin), which rejects a
// malformed file. Without the renderer the rendering is skipped, unless
// TAMOR_REQUIRE_SVG_RENDERER is set (as CI sets it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/crowded_game.h"
#include "support/host_records.h"
#include "support/svg_texts.h"
#include "support/tamor_messages_expected.h"

namespace tamor::tamor_messages {
namespace {

namespace fs = std::filesystem;
using namespace tamor::testing::tamor_messages;
using namespace tamor::testing;

// The renderer on PATH, or "".
std::string FindRenderer() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const fs::path candidate = fs::path(dir.empty() ? "." : dir) / "rsvg-convert";
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) return candidate.string();
  }
  return {};
}

std::size_t Count(const std::string& text, const std::string& pattern) {
  const std::regex re(pattern);
  return static_cast<std::size_t>(
      std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

// Gates at the edge: gate 3's box crosses it in X, gate 8's in X and Y,
// gate 9 stands near the corner with its box inside.
void MakeWrapGame(const fs::path& dir) {
  fs::create_directory(dir);
  WriteFile((dir / "jgconfig.hst").string(), ConfigRecord(100));
  WriteFile((dir / "ufo.hst").string(), AncientGateUfo(1500, 2000) + GateUfo(3, 4, 32700, 0) +
                                            GateUfo(8, 6, 32700, -32700) +
                                            GateUfo(9, 1, -32000, 32000));
  WriteFile((dir / "shipxy.hst").string(), ShipXyFile({{2, {32710, 5, 4}},
                                                       {3, {-32740, -32740, 5}},
                                                       {4, {-32050, 32050, 1}},
                                                       {5, {1510, 2010, 7}}}));
}

// The crowded game, the ancient gate among its 51 gates.
void MakeCrowdedGame(const fs::path& dir) {
  fs::create_directory(dir);
  const CrowdedGame game = tamor::testing::MakeCrowdedGame();
  std::string ufo = AncientGateUfo(2000, 2000);
  for (const CrowdedGate& g : game.gates) ufo += GateUfo(g.id, g.owner, g.x, g.y);
  WriteFile((dir / "jgconfig.hst").string(), ConfigRecord(81));
  WriteFile((dir / "ufo.hst").string(), ufo);
  WriteFile((dir / "shipxy.hst").string(), ShipXyFile(game.ships));
}

// A count that the case leaves to the unit tests.
constexpr std::size_t kUncounted = SIZE_MAX;

struct Expected {
  const char* game;
  std::size_t gates, boxes, blind_boxes, pieces, ships, sightings;
  std::vector<std::string> options = {};
};

TEST(SightingMapRender, MapsHoldTheirMarksAndRender) {
  Scratch scratch;
  CopySampleGame(scratch.work() / "sample_game");
  MakeWrapGame(scratch.work() / "wrap_game");
  MakeCrowdedGame(scratch.work() / "crowded_game");
  std::size_t race_5_ships = 0;
  for (const auto& [id, ship] : tamor::testing::MakeCrowdedGame().ships) {
    if (ship.owner == 5) ++race_5_ships;
  }
  const Expected cases[] = {
      {"sample_game", 4, 4, 0, 4, 7, 5},
      // Gate 1 (ancient) is sighted by ship 5 for race 7, gate 9 by ship 4.
      {"wrap_game", 4, 2, 2, 2 + 2 + 4, 4, 2},
      {"sample_game", 2, 2, 0, 2, 2, 2, {"--race", "2"}},
      {"crowded_game", 51, 51, 0, 51, 490, kUncounted},
      {"crowded_game",
       kUncounted,
       kUncounted,
       0,
       kUncounted,
       race_5_ships,
       kUncounted,
       {"--race", "5"}},
  };
  std::vector<std::string> maps;
  for (const Expected& c : cases) {
    const std::string svg_name =
        std::string(c.game) + (c.options.empty() ? "" : "-race" + c.options[1]) + ".svg";
    std::vector<std::string> args = c.options;
    for (const std::string& a :
         {std::string("--preview"), std::string("--map"), svg_name, std::string(c.game)}) {
      args.push_back(a);
    }
    const Result r = scratch.Run(TAMOR_MESSAGES_BINARY, args);
    ASSERT_EQ(r.status, 0) << c.game << ": " << r.err;
    const std::string svg = ReadFile((scratch.work() / svg_name).string());
    EXPECT_EQ(OverlappingTexts(SvgTexts(svg)), std::vector<std::string>{}) << svg_name;
    auto expect_count = [&](const std::string& pattern, std::size_t expected) {
      if (expected != kUncounted) {
        EXPECT_EQ(Count(svg, pattern), expected) << svg_name << pattern;
      }
    };
    // A gate's label may be left to its title where it finds no place.
    expect_count(
        "<g class=\"gate[^\"]*\" id=\"gate-\\d+\"><title>[^<]*</title><polygon "
        "[^>]*/>(<text [^>]*>\\d+: (race \\d+|ancient)</text>)?</g>",
        c.gates);
    expect_count("<g class=\"box\" id=", c.boxes);
    expect_count("<g class=\"box blind\" id=", c.blind_boxes);
    expect_count("<rect class=\"piece\"", c.pieces);
    expect_count("<g class=\"ship\" id=\"ship-\\d+\"><title>[^<]*</title><circle ", c.ships);
    expect_count("<line class=\"sighting\"", c.sightings);
    maps.push_back(svg_name);
  }

  const std::string renderer = FindRenderer();
  if (renderer.empty()) {
    if (std::getenv("TAMOR_REQUIRE_SVG_RENDERER") != nullptr) {
      FAIL() << "rsvg-convert not found, and TAMOR_REQUIRE_SVG_RENDERER is set";
    }
    GTEST_SKIP() << "rsvg-convert not found (Debian: librsvg2-bin): the maps were checked but "
                    "not rendered";
  }
  for (const std::string& svg : maps) {
    const std::string png = svg + ".png";
    const ProcessResult r = RunProgram(renderer, {"-o", png, svg}, scratch.work().string());
    ASSERT_FALSE(r.timed_out) << svg << ": the renderer did not end within its limit";
    EXPECT_EQ(r.status, 0) << svg << ": " << r.err;
    EXPECT_EQ(r.err, "") << svg;
    const std::string bytes = ReadFile((scratch.work() / png).string());
    ASSERT_GT(bytes.size(), 24U) << svg;
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n") << svg;
  }

  // The renderer does reject a malformed file.
  WriteFile((scratch.work() / "broken.svg").string(),
            "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"><g></svg>");
  EXPECT_NE(
      RunProgram(renderer, {"-o", "broken.png", "broken.svg"}, scratch.work().string()).status, 0);
}

}  // namespace
}  // namespace tamor::tamor_messages
