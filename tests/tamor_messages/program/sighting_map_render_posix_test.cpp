// The maps tamor-messages writes, of the sample game and of a game whose
// gates stand at the 16-bit edge, checked for their marks and rendered by a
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

#include "support/host_records.h"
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

struct Expected {
  const char* game;
  std::size_t gates, boxes, blind_boxes, pieces, ships, sightings;
};

TEST(SightingMapRender, MapsHoldTheirMarksAndRender) {
  Scratch scratch;
  CopySampleGame(scratch.work() / "sample_game");
  MakeWrapGame(scratch.work() / "wrap_game");
  const Expected cases[] = {
      {"sample_game", 4, 4, 0, 4, 7, 5},
      // Gate 1 (ancient) is sighted by ship 5 for race 7, gate 9 by ship 4.
      {"wrap_game", 4, 2, 2, 2 + 2 + 4, 4, 2},
  };
  std::vector<std::string> maps;
  for (const Expected& c : cases) {
    const std::string svg_name = std::string(c.game) + ".svg";
    const Result r = scratch.Run(TAMOR_MESSAGES_BINARY, {"--preview", "--map", svg_name, c.game});
    ASSERT_EQ(r.status, 0) << c.game << ": " << r.err;
    const std::string svg = ReadFile((scratch.work() / svg_name).string());
    EXPECT_EQ(Count(svg,
                    "<g class=\"gate[^\"]*\" id=\"gate-\\d+\"><title>[^<]*</title><polygon "
                    "[^>]*/><text [^>]*>\\d+: (race \\d+|ancient)</text></g>"),
              c.gates)
        << c.game;
    EXPECT_EQ(Count(svg, "<g class=\"box\" id="), c.boxes) << c.game;
    EXPECT_EQ(Count(svg, "<g class=\"box blind\" id="), c.blind_boxes) << c.game;
    EXPECT_EQ(Count(svg, "<rect class=\"piece\""), c.pieces) << c.game;
    EXPECT_EQ(Count(svg, "<g class=\"ship\" id=\"ship-\\d+\"><title>[^<]*</title><circle "),
              c.ships)
        << c.game;
    EXPECT_EQ(Count(svg, "<line class=\"sighting\""), c.sightings) << c.game;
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
