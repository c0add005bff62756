// The map of a run's sightings: the boxes drawn are the boxes the run tests,
// and the picture holds one mark per gate, box, counted ship and sighting.
#include "tamor_messages/sighting_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "hostdata/gate_scan.h"
#include "hostdata/jump_gate_config.h"
#include "hostdata/ship_positions.h"
#include "run/phases.h"
#include "sightings/sighting_computation.h"
#include "support/crowded_game.h"
#include "support/run_harness.h"
#include "support/svg_texts.h"
#include "support/tamor_messages_expected.h"
#include "tamor_messages/byte_text.h"
#include "tamor_messages/map_scale.h"

namespace tamor::tamor_messages {
namespace {

using testing::All;

// ---- The box drawn against the box tested.

bool InPieces(const std::vector<AxisSpan>& pieces, int v) {
  for (const AxisSpan& p : pieces) {
    // Both ends count as inside, so a range of 0 still leaves the one value {10, 10} that can
    // match. With no pieces at all, as for a range of -5, the loop never runs and the answer is
    // false.
    if (v >= p.low && v <= p.high) return true;
  }
  return false;
}

// Two checks run per case: SightBoxOf must return the listed pieces, and CheckSighting must then
// agree with those pieces at every pair of probes. The second check ties the picture to the run's
// own test, so a change to either side alone shows up here.
TEST(SightBox, DrawnPiecesAreWhatTheRunTests) {
  struct Case {
    const char* what;
    std::int16_t x, y, range;
    std::vector<AxisSpan> pieces_x, pieces_y;
    // False when no ship can satisfy both axes. This is kept apart from the pieces because a box
    // that wraps still has pieces to draw although it sights nothing.
    bool admits;
  };
  // Bounds are taken in 16 bits. For x 32700 and range 100 the upper bound 32800 becomes 32800 -
  // 65536 = -32736, so the interval is drawn as 32600..32767 and -32768..-32736. No value is both
  // at least 32600 and at most -32736, hence admits is false. With x 32700 and range -100 the
  // lower bound wraps instead, giving the ordinary interval -32736..32600 in X, while Y runs from
  // 100 to -100 and is empty.
  const Case cases[] = {
      {"an ordinary box", 1234, 2345, 81, {{1153, 1315}}, {{2264, 2426}}, true},
      {"range 0", 10, -10, 0, {{10, 10}}, {{-10, -10}}, true},
      {"at the upper edge", 32667, 0, 100, {{32567, 32767}}, {{-100, 100}}, true},
      {"across the upper edge in X",
       32700,
       0,
       100,
       {{32600, 32767}, {-32768, -32736}},
       {{-100, 100}},
       false},
      {"across the lower edge in Y",
       0,
       -32700,
       100,
       {{-100, 100}},
       {{32736, 32767}, {-32768, -32600}},
       false},
      {"across both edges",
       32700,
       -32700,
       100,
       {{32600, 32767}, {-32768, -32736}},
       {{32736, 32767}, {-32768, -32600}},
       false},
      {"a negative range", 100, 100, -5, {}, {}, false},
      {"a negative range that wraps", 32700, 0, -100, {{-32736, 32600}}, {}, false},
      {"the whole axis", 0, 0, 32767, {{-32767, 32767}}, {{-32767, 32767}}, true},
  };
  // The values sit on the bounds of the cases above and one step beyond several of them, such as
  // 1153 and 1152, 1315 and 1316, or -32736 and -32735, so that a bound off by one is noticed.
  const std::int16_t probes[] = {-32768, -32767, -32736, -32735, -32600, -101,  -100,  -10,
                                 0,      10,     100,    101,    1153,   1152,  1315,  1316,
                                 2264,   2426,   2427,   32566,  32567,  32600, 32736, 32767};
  for (const Case& c : cases) {
    const SightBox box = SightBoxOf(c.x, c.y, c.range);
    EXPECT_EQ(box.x, c.pieces_x) << c.what;
    EXPECT_EQ(box.y, c.pieces_y) << c.what;
    EXPECT_EQ(box.admits_ships, c.admits) << c.what;
    // A ship sights the gate exactly where the box admits ships.
    for (const std::int16_t sx : probes) {
      for (const std::int16_t sy : probes) {
        // New tables for each probe: a sighting left over from an earlier position would otherwise
        // count for this one.
        GateTable gates;
        ShipTable ships;
        gates[5] = {7, c.x, c.y, {}};
        ships[33] = {4, sx, sy};
        CheckSighting(gates, ships, c.range, 33, 5);
        // admits_ships has to be part of the condition. A ship at (32700, 0) lies in a drawn piece
        // of the box that crosses the upper edge in X, yet the run does not record it.
        const bool drawn_in = box.admits_ships && InPieces(box.x, sx) && InPieces(box.y, sy);
        // The row is indexed by the ship's race, here 4, and holds the id of the sighting ship,
        // here 33; the gate's own owner 7 plays no part in the index.
        EXPECT_EQ(gates[5].seen_by[4] == 33, drawn_in)
            << c.what << ": ship at (" << sx << ", " << sy << ")";
      }
    }
  }
}

// ---- Reading the picture.

// The element of the given class and id, up to its closing tag.
std::string Element(const std::string& svg, const std::string& tag, const std::string& id) {
  const std::string open = "<" + tag + " ";
  // The closing quote belongs to the search, so that "ship-4" does not find "ship-400".
  const std::size_t at = svg.find("id=\"" + id + "\"");
  // An absent element gives an empty string, which the crowded game's test relies on to show that
  // a mark was not drawn.
  if (at == std::string::npos) return {};
  // The id may follow other attributes, so the search goes back from it to the nearest opening of
  // the tag. The text then ends at the first closing tag after the id, which is right only for
  // elements that hold no other element of the same tag.
  const std::size_t start = svg.rfind(open, at);
  const std::size_t end = svg.find("</" + tag + ">", at);
  return svg.substr(start, end - start);
}

// Every rectangle of a box group as "x y width height".
std::vector<std::string> Pieces(const std::string& box) {
  std::vector<std::string> pieces;
  // Only whole numbers match, as gate positions and ranges are integers. Width and height take no
  // sign, so a piece with a negative size would be missing from the result.
  const std::regex re(
      "<rect class=\"piece\" x=\"(-?\\d+)\" y=\"(-?\\d+)\" width=\"(\\d+)\" height=\"(\\d+)\"");
  for (auto it = std::sregex_iterator(box.begin(), box.end(), re); it != std::sregex_iterator();
       ++it) {
    pieces.push_back((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str() + " " +
                     (*it)[4].str());
  }
  return pieces;
}

// In SVG coordinates, where Y grows downwards: x and y are the left and top edges, so y + h is the
// bottom.
struct ViewBox {
  double x, y, w, h;
};

ViewBox ViewBoxOf(const std::string& svg) {
  std::smatch m;
  const std::regex re("viewBox=\"(-?[\\d.]+) (-?[\\d.]+) ([\\d.]+) ([\\d.]+)\"");
  EXPECT_TRUE(std::regex_search(svg, m, re));
  return {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
}

// Every coordinate of a mark lies inside the view.
void ExpectAllInView(const std::string& svg) {
  const ViewBox v = ViewBoxOf(svg);
  for (const char* attr : {"x", "cx", "x1", "x2"}) {
    // The space before the name keeps "x" from also matching the end of "cx".
    for (const std::string& n : All(svg, std::string(" ") + attr + "=\"(-?[\\d.]+)\"")) {
      EXPECT_GE(std::stod(n), v.x) << attr;
      EXPECT_LE(std::stod(n), v.x + v.w) << attr;
    }
  }
  // The same for Y, compared with the negated map coordinates as they stand in the picture.
  for (const char* attr : {"y", "cy", "y1", "y2"}) {
    for (const std::string& n : All(svg, std::string(" ") + attr + "=\"(-?[\\d.]+)\"")) {
      EXPECT_GE(std::stod(n), v.y) << attr;
      EXPECT_LE(std::stod(n), v.y + v.h) << attr;
    }
  }
  // Whole marks, not their anchors alone: every corner of a gate's shape,
  // the far side of a box and the rim of a dot.
  const auto inside = [&](double x, double y, const std::string& what) {
    EXPECT_GE(x, v.x) << what;
    EXPECT_LE(x, v.x + v.w) << what;
    EXPECT_GE(y, v.y) << what;
    EXPECT_LE(y, v.y + v.h) << what;
  };
  for (const std::string& points : All(svg, "<polygon points=\"([^\"]*)\"")) {
    const std::regex pair("(-?[\\d.]+),(-?[\\d.]+)");
    for (auto it = std::sregex_iterator(points.begin(), points.end(), pair);
         it != std::sregex_iterator(); ++it) {
      // Each corner is tested by itself, since a polygon's points are in one attribute that the
      // loops above do not read.
      inside(std::stod((*it)[1]), std::stod((*it)[2]), "polygon " + points);
    }
  }
  const std::regex rect("<rect [^>]*>");
  const auto number = [](const std::string& element, const char* name) {
    std::smatch m;
    const std::regex re(std::string(" ") + name + "=\"(-?[\\d.]+)\"");
    // A missing attribute counts as 0, which is also SVG's default for a rectangle's x and y.
    return std::regex_search(element, m, re) ? std::stod(m[1]) : 0.0;
  };
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rect); it != std::sregex_iterator();
       ++it) {
    const std::string element = it->str();
    if (element.find(" width=\"100%\"") != std::string::npos) continue;  // the white ground
    // Only the far corner is left to test; the near one is the rectangle's x and y, which the
    // attribute loops have covered.
    inside(number(element, "x") + number(element, "width"),
           number(element, "y") + number(element, "height"), element);
  }
  const std::regex circle("<circle cx=\"(-?[\\d.]+)\" cy=\"(-?[\\d.]+)\" r=\"([\\d.]+)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), circle); it != std::sregex_iterator();
       ++it) {
    const double x = std::stod((*it)[1]), y = std::stod((*it)[2]), r = std::stod((*it)[3]);
    // The centre minus and plus the radius gives two opposite corners of the square round the dot,
    // which together bound all four sides.
    inside(x - r, y - r, "circle " + it->str());
    inside(x + r, y + r, "circle " + it->str());
  }
}

// The picture must display from its own text alone: no script, no outside resource, no document
// type. The words are looked for in the whole text, titles included, so a game directory used in
// these tests must not contain one of them unescaped.
void ExpectSelfContained(const std::string& svg) {
  EXPECT_TRUE(svg.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\""));
  EXPECT_NE(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\""),
            std::string::npos);
  for (const char* banned :
       {"<script", "href", "url(", "<image", "<!DOCTYPE", "<foreignObject", "onload", "@import"}) {
    EXPECT_EQ(svg.find(banned), std::string::npos) << banned;
  }
}

// The sample game's tables, read by the run's own phases.
struct SampleRun {
  testing::PhaseFixture f;
  std::int16_t range = 0, gates_found = 0, ships_found = 0;
  // The order matters: gate 1's presets go in first, then the configuration, gates and ships are
  // read, and ComputeSightings comes last because it works on the filled tables and the range.
  SampleRun() {
    testing::tamor_messages::PutSampleGame(f.disk);
    PresetAncientSightings(f.gates);
    range = ReadJumpGateConfig(f.report, f.disk, f.game_dir);
    gates_found = ScanGatePhase(f.report, f.disk, f.game_dir, f.gates);
    ships_found = LoadShipPhase(f.report, f.disk, f.game_dir, f.ships);
    ComputeSightings(f.gates, f.ships, range);
  }
  // No race is passed on, so this is the map of the whole game; the test of single races calls
  // SightingMapSvg itself.
  std::string Svg(std::string_view game_dir = "SAMPLE_GAME\\") const {
    return SightingMapSvg(game_dir, {range, gates_found, ships_found, f.gates, f.ships, {}});
  }
};

TEST(SightingMap, SampleGameHoldsEveryGateBoxShipAndSighting) {
  const SampleRun run;
  const std::string svg = run.Svg();
  ExpectSelfContained(svg);
  ExpectAllInView(svg);

  // A gate mark per gate, with its label; the ancient gate apart.
  const std::map<std::string, std::string> labels = {
      {"1", "1: ancient"}, {"5", "5: race 7"}, {"12", "12: race 3"}, {"20", "20: race 2"}};
  // The open class pattern takes both "gate" and "gate ancient"; the next check then picks out the
  // ancient one. Comparing whole vectors also fixes the order of the marks, by ascending id.
  EXPECT_EQ(All(svg, "<g class=\"gate[^\"]*\" id=\"gate-(\\d+)\""),
            (std::vector<std::string>{"1", "5", "12", "20"}));
  EXPECT_EQ(All(svg, "<g class=\"gate ancient\" id=\"gate-(\\d+)\""),
            std::vector<std::string>{"1"});
  for (const auto& [id, label] : labels) {
    EXPECT_NE(Element(svg, "g", "gate-" + id).find(">" + label + "</text>"), std::string::npos)
        << id;
  }

  // A box per gate, 2 x 81 on each side, around the gate (map Y upwards).
  EXPECT_EQ(All(svg, "<g class=\"box\" id=\"box-(\\d+)\""),
            (std::vector<std::string>{"1", "5", "12", "20"}));
  // The x is the gate's less the range, and the y is the negated top edge. Gate 1 at (1500, 2000)
  // gives 1500 - 81 = 1419 and -(2000 + 81) = -2081, with sides of 2 x 81 = 162.
  EXPECT_EQ(Pieces(Element(svg, "g", "box-1")), std::vector<std::string>{"1419 -2081 162 162"});
  EXPECT_EQ(Pieces(Element(svg, "g", "box-5")), std::vector<std::string>{"1153 -2426 162 162"});
  EXPECT_EQ(Pieces(Element(svg, "g", "box-12")), std::vector<std::string>{"2519 -1481 162 162"});
  EXPECT_EQ(Pieces(Element(svg, "g", "box-20")), std::vector<std::string>{"2919 -3081 162 162"});

  // A dot per counted ship, in its race's colour.
  EXPECT_EQ(All(svg, "<g class=\"ship\" id=\"ship-(\\d+)\""),
            (std::vector<std::string>{"4", "17", "123", "200", "310", "400", "450"}));
  EXPECT_NE(Element(svg, "g", "ship-17").find("<circle cx=\"1250\" cy=\"-2300\""),
            std::string::npos);
  // Ships 17 and 123 are both of race 3 and share a colour; ship 200 is of race 7 and must differ.
  // The colours are compared with each other, so the palette can change without touching this
  // test.
  EXPECT_EQ(All(Element(svg, "g", "ship-17"), "fill=\"(#[0-9a-f]{6})\""),
            All(Element(svg, "g", "ship-123"), "fill=\"(#[0-9a-f]{6})\""));
  EXPECT_NE(All(Element(svg, "g", "ship-17"), "fill=\"(#[0-9a-f]{6})\""),
            All(Element(svg, "g", "ship-200"), "fill=\"(#[0-9a-f]{6})\""));

  // A line per ship in the table; the presets 999 of gate 1 name no ship.
  EXPECT_EQ(All(svg, "<line class=\"sighting\" id=\"sight-(\\d+-\\d+)\""),
            (std::vector<std::string>{"1-2", "5-3", "12-7", "12-9", "20-2"}));
  // The line runs from the gate at (2600, 1400) to the ship at (2550, 1460), both with Y negated.
  EXPECT_NE(svg.find("id=\"sight-12-9\" x1=\"2600\" y1=\"-1400\" x2=\"2550\" y2=\"-1460\""),
            std::string::npos);
  // Ship 17 at (1250, 2300) also lies in gate 5's box, but a gate's row has one place per race,
  // and for race 3 it holds ship 123.
  EXPECT_NE(svg.find("gate 5 sighted for race 3 by ship 123"), std::string::npos);

  // The legend's 11 races, and the title.
  EXPECT_EQ(All(svg, ">race (\\d+)</text>").size(), 11U);
  EXPECT_NE(svg.find("<title>TAMOR sightings: SAMPLE_GAME\\</title>"), std::string::npos);
  // The 5 counts the lines checked above; the presets of gate 1 are not among them.
  EXPECT_NE(svg.find("range 81 LY; 4 gates, 7 ships evaluated; 5 sightings by ship"),
            std::string::npos);
}

TEST(SightingMap, BoxesAcrossTheEdgeAreDrawnInPiecesAndSightNothing) {
  GateTable gates;
  ShipTable ships;
  PresetAncientSightings(gates);
  gates[3] = {4, 32700, 0, {}};       // crosses the edge in X
  gates[8] = {6, 32700, -32700, {}};  // in X and in Y
  gates[9] = {1, -32000, 32000, {}};  // near the corner but inside
  gates[10] = {-3, 500, 500, {}};     // a negative owner: drawn, never tested
  // Its x is within 32600..32800, but the upper bound has wrapped to -32736, so the run records no
  // sighting.
  ships[2] = {4, 32710, 5};           // inside gate 3's nominal box
  ships[3] = {5, -32740, -32740};     // in gate 8's corner piece
  // Both coordinates are 50 away from gate 9, within the range of 100, which makes this the one
  // sighting of the test.
  ships[4] = {1, -32050, 32050};      // sights gate 9
  ships[5] = {30, 0, 0};              // an owner beyond race 11
  ComputeSightings(gates, ships, 100);
  const std::string svg = SightingMapSvg("WRAP\\", {100, 4, 4, gates, ships, {}});
  ExpectSelfContained(svg);
  ExpectAllInView(svg);

  EXPECT_EQ(All(svg, "<g class=\"gate[^\"]*\" id=\"gate-(\\d+)\""),
            (std::vector<std::string>{"3", "8", "9", "10"}));
  EXPECT_NE(Element(svg, "g", "gate-10").find(">10: race -3</text>"), std::string::npos);
  EXPECT_EQ(All(svg, "<g class=\"box blind\" id=\"box-(\\d+)\""),
            (std::vector<std::string>{"3", "8"}));
  // Gate 10 is in neither list of boxes: it has a mark and a label, but a gate with a negative
  // owner gets no box.
  EXPECT_EQ(All(svg, "<g class=\"box\" id=\"box-(\\d+)\""), std::vector<std::string>{"9"});
  // A piece's size is its high end less its low end: 32767 - 32600 = 167 and -32736 + 32768 = 32.
  // The two widths together are one short of the nominal 200, because the step from 32767 to
  // -32768 belongs to neither piece.
  EXPECT_EQ(Pieces(Element(svg, "g", "box-3")),
            (std::vector<std::string>{"32600 -100 167 200", "-32768 -100 32 200"}));
  // Two pieces in X times two in Y give four rectangles. The Y piece 32736..32767 becomes top
  // -32767 and height 31, and -32768..-32600 becomes top 32600 and height 168.
  EXPECT_EQ(Pieces(Element(svg, "g", "box-8")),
            (std::vector<std::string>{"32600 -32767 167 31", "32600 32600 167 168",
                                      "-32768 -32767 32 31", "-32768 32600 32 168"}));
  EXPECT_NE(Element(svg, "g", "box-3").find("crosses the 16-bit edge"), std::string::npos);

  EXPECT_EQ(All(svg, "<g class=\"ship\" id=\"ship-(\\d+)\""),
            (std::vector<std::string>{"2", "3", "4", "5"}));
  // Ships 2 and 3 lie in drawn pieces of blind boxes and still get no line.
  EXPECT_EQ(All(svg, "<line class=\"sighting\" id=\"sight-(\\d+-\\d+)\""),
            std::vector<std::string>{"9-1"});
  EXPECT_NE(svg.find("owner beyond race 11"), std::string::npos);
  EXPECT_NE(svg.find("box whose bounds wrap: sees nothing"), std::string::npos);
  EXPECT_EQ(svg.find("the ancient gate</text>"), std::string::npos);  // gate 1 has no owner
}

TEST(SightingMap, GateOneOfAnOrdinaryRaceIsNoAncientGate) {
  GateTable gates;
  ShipTable ships;
  PresetAncientSightings(gates);
  gates[1] = {5, 100, 200, gates[1].seen_by};  // the presets stay: no ship of any race
  ships[7] = {5, 120, 210};
  // Ship 7 is 20 and 10 away from the gate, within the range of 50, so gate 1 is sighted like any
  // other gate.
  ComputeSightings(gates, ships, 50);
  const std::string svg = SightingMapSvg("ONE\\", {50, 1, 1, gates, ships, {}});
  ExpectSelfContained(svg);
  EXPECT_EQ(All(svg, "<g class=\"gate[^\"]*\" id=\"gate-(\\d+)\""), std::vector<std::string>{"1"});
  EXPECT_EQ(All(svg, "<g class=\"gate ancient\" id=\"gate-(\\d+)\""), std::vector<std::string>{});
  EXPECT_NE(Element(svg, "g", "gate-1").find(">1: race 5</text>"), std::string::npos) << svg;
  // The word may appear nowhere, neither in a title nor in the legend; what makes a gate ancient
  // is its owner, not its id of 1.
  EXPECT_EQ(svg.find("ancient"), std::string::npos);
}

TEST(SightingMap, GameDirectoryBytesAreEscaped) {
  const SampleRun run;
  // The bytes cover the kinds of treatment: markup characters become named entities, \x7f, \xe9
  // and the tab become numeric references, and \x01 is dropped because XML 1.0 has no way to write
  // it.
  const std::string svg = run.Svg("A&B<C>\"D'\x01\x7f\xe9\tZ\\");
  EXPECT_NE(svg.find("<title>TAMOR sightings: A&amp;B&lt;C&gt;&quot;D&apos;&#127;&#233;&#9;Z\\"
                     "</title>"),
            std::string::npos);
  EXPECT_EQ(svg.find('\x01'), std::string::npos);
  EXPECT_EQ(svg.find('\xe9'), std::string::npos);
  ExpectSelfContained(svg);
}

// Every gate and ship still has its group, titled; the labels shown are
// those that fit.
TEST(SightingMap, ACrowdedGameShowsNoTwoTextsOverlapping) {
  GateTable gates;
  ShipTable ships;
  PresetAncientSightings(gates);
  gates[1] = {kAncientGateOwner, 2000, 2000, gates[1].seen_by};
  const testing::CrowdedGame game = testing::MakeCrowdedGame();
  for (const testing::CrowdedGate& g : game.gates) gates[g.id] = {g.owner, g.x, g.y, {}};
  for (const auto& [id, ship] : game.ships) ships[id] = {ship.owner, ship.x, ship.y};
  ComputeSightings(gates, ships, 81);
  // The whole game, then race 3, then race 11, the last one, to reach the upper end of a gate's
  // row.
  for (const std::optional<std::int16_t> race : {std::optional<std::int16_t>(), {3}, {11}}) {
    const std::string svg = SightingMapSvg("CROWD\\", {81, 51, 490, gates, ships, {}}, race);
    const std::string label = race ? "race " + std::to_string(*race) : "all";
    ExpectSelfContained(svg);
    ExpectAllInView(svg);
    const std::vector<testing::SvgText> texts = testing::SvgTexts(svg);
    EXPECT_EQ(testing::OverlappingTexts(texts), std::vector<std::string>{}) << label;

    std::size_t ships_shown = 0, ship_labels = 0;
    // Every id is visited, not just the ships of the game, so a mark drawn for an empty entry or
    // for another race's ship is found too.
    for (int s = 1; s <= kShipIds; ++s) {
      if (!ShipExists(ships[s]) || (race && ships[s].owner != *race)) {
        EXPECT_EQ(Element(svg, "g", "ship-" + std::to_string(s)), "") << label << " ship " << s;
        continue;
      }
      ++ships_shown;
      const std::string group = Element(svg, "g", "ship-" + std::to_string(s));
      EXPECT_NE(group.find("<title>ship " + std::to_string(s) + ", race "), std::string::npos)
          << label << " ship " << s;
      // Ending the search with "</text>" counts the visible label only; the number in the group's
      // title does not match.
      if (group.find(">" + std::to_string(s) + "</text>") != std::string::npos) ++ship_labels;
    }
    EXPECT_EQ(All(svg, "<g class=\"ship\" id=\"ship-(\\d+)\"").size(), ships_shown) << label;
    // Most labels find a place; those crowded round a gate do not all.
    EXPECT_GT(ship_labels, ships_shown / 2) << label;
    if (!race) {
      // At least one label has to be left out of the full map; if all of them fitted, the overlap
      // check would prove little.
      EXPECT_LT(ship_labels, ships_shown) << label;
    }
    for (const testing::CrowdedGate& g : game.gates) {
      const std::string group = Element(svg, "g", "gate-" + std::to_string(g.id));
      // A row entry of 0 means the race has no sighting of this gate. Without a race the value is
      // not used, and index 0 merely keeps the expression valid.
      const bool told = gates[g.id].seen_by[race ? static_cast<std::size_t>(*race) : 0U] != 0;
      if (race && !told) {
        EXPECT_EQ(group, "") << label << " gate " << g.id;
        continue;
      }
      EXPECT_NE(group.find("<title>gate " + std::to_string(g.id) + ", owner "), std::string::npos)
          << label << " gate " << g.id;
    }
  }
}

// Lines at round coordinates, numbered in map coordinates (Y upwards) below
// the map and to its left.
TEST(SightingMap, AGridOfRoundCoordinatesIsNumberedAlongTwoEdges) {
  const SampleRun run;
  const std::string svg = run.Svg();
  const std::size_t at = svg.find("<g class=\"grid\">");
  ASSERT_NE(at, std::string::npos);
  // The layer is cut at the first closing group tag, so the grid's lines and numbers must stand
  // directly in its group.
  const std::string layer = svg.substr(at, svg.find("</g>", at) - at);
  // The map runs from 100 to 3081 on both axes, the latter being the far edge of gate 20's box,
  // 3000 + 81. The multiples of 500 in between are 500 to 3000.
  const std::vector<std::string> steps = {"500", "1000", "1500", "2000", "2500", "3000"};
  EXPECT_EQ(All(layer, "<line x1=\"(\\d+)\" y1=\"-3081\" x2=\"\\d+\" y2=\"-100\""), steps);
  // The minus sign stays outside the captured part, so the horizontal lines compare directly with
  // map coordinates.
  EXPECT_EQ(All(layer, "<line x1=\"100\" y1=\"-(\\d+)\" x2=\"3081\""), steps);
  // Centred numbers are those below the map, for X; the ones anchored at their end stand to its
  // left, for Y, and are printed without the picture's negation.
  EXPECT_EQ(All(layer, "text-anchor=\"middle\" fill=\"#606060\">(-?\\d+)</text>"), steps);
  EXPECT_EQ(All(layer, "text-anchor=\"end\" fill=\"#606060\">(-?\\d+)</text>"), steps);
  // Each number stands at its line: under it, or level with it.
  for (const std::string& v : steps) {
    EXPECT_NE(layer.find("<text x=\"" + v + "\" "), std::string::npos) << v;
  }
  // Every label of the sample game has its place.
  for (const char* ship : {"4", "17", "123", "200", "310", "400", "450"}) {
    EXPECT_NE(
        Element(svg, "g", std::string("ship-") + ship).find(std::string(">") + ship + "</text>"),
        std::string::npos)
        << ship;
  }
  EXPECT_EQ(testing::OverlappingTexts(testing::SvgTexts(svg)), std::vector<std::string>{});
}

// A race's map: its own ships, the gates it is told of (the ancient gate's
// preset among them) with their boxes, and its own sightings.
TEST(SightingMap, ARaceSeesItsShipsAndTheGatesItIsToldOf) {
  const SampleRun run;
  struct Case {
    std::int16_t race;
    std::vector<std::string> gates, ships, sightings;
  };
  const Case cases[] = {
      {2, {"1", "20"}, {"4", "450"}, {"1-2", "20-2"}},
      {7, {"1", "12"}, {"200"}, {"12-7"}},
      {3, {"1", "5"}, {"17", "123"}, {"5-3"}},
      {4, {"1"}, {}, {}},
  };
  for (const Case& c : cases) {
    const std::string svg = SightingMapSvg(
        "SAMPLE_GAME\\",
        {run.range, run.gates_found, run.ships_found, run.f.gates, run.f.ships, {}}, c.race);
    ExpectSelfContained(svg);
    ExpectAllInView(svg);
    EXPECT_EQ(All(svg, "<g class=\"gate[^\"]*\" id=\"gate-(\\d+)\""), c.gates) << c.race;
    // The boxes are compared with the list of gates: a race sees the box of each gate it is told
    // of, and no other.
    EXPECT_EQ(All(svg, "<g class=\"box\" id=\"box-(\\d+)\""), c.gates) << c.race;
    EXPECT_EQ(All(svg, "<g class=\"ship\" id=\"ship-(\\d+)\""), c.ships) << c.race;
    EXPECT_EQ(All(svg, "<line class=\"sighting\" id=\"sight-(\\d+-\\d+)\""), c.sightings) << c.race;
    // The legend names the one race whose ships the map shows.
    EXPECT_EQ(All(svg, ">race (\\d+)</text>"), std::vector<std::string>{std::to_string(c.race)});
    // The apostrophe is looked for in its escaped form, as the description is written as XML text.
    EXPECT_NE(svg.find("; shown: race " + std::to_string(c.race) +
                       "&apos;s ships and the gates it is told of</desc>"),
              std::string::npos)
        << c.race;
    EXPECT_EQ(testing::OverlappingTexts(testing::SvgTexts(svg)), std::vector<std::string>{});
  }
}

TEST(ByteText, EscapesAndConversions) {
  EXPECT_EQ(XmlEscaped("plain"), "plain");
  // The length of 6 is given because the text begins with a null byte, at which a plain C string
  // would end. The null and \x1f vanish; the carriage return and line feed become references,
  // since an XML reader may otherwise alter them.
  EXPECT_EQ(XmlEscaped(std::string_view("\0\x1f\r\n\x80\xff", 6)), "&#13;&#10;&#128;&#255;");
  // Each byte from \x80 up becomes two: for \xe9, the top two bits give \xc3 and the low six give
  // \xa9. Bytes below \x80 stay as they are.
  EXPECT_EQ(Latin1ToUtf8("a\xe9\xff\x80"), "a\xc3\xa9\xc3\xbf\xc2\x80");
  // Unlike XmlEscaped, this conversion keeps a null byte.
  EXPECT_EQ(Latin1ToUtf8(std::string_view("\0x", 2)), std::string_view("\0x", 2));
}

}  // namespace
}  // namespace tamor::tamor_messages
