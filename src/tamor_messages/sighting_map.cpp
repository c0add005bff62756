/*
 * Draws the gates, ships and sightings of a run's tables as one SVG document, given as a string.
 * SightingMapSvg works out geometry and scale, then has each layer built as text. The grid, gate
 * and ship layers share a Placement of the places taken and an Extent of what is covered, so the
 * order of building decides which labels find room. Heading and legend are set around that extent
 * and widen the page, and only then can the frame be written. Painting has an order of its own:
 * gates are labelled before ships but painted over them.
 */
#include "tamor_messages/sighting_map.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tamor_messages/byte_text.h"
#include "tamor_messages/label_placement.h"
#include "tamor_messages/map_scale.h"
#include "tamor_messages/map_selection.h"
#include "tamor_messages/svg_element.h"

namespace tamor::tamor_messages {

namespace {

// Races 1 to 11; index 0 for an owner outside them.
constexpr std::array<std::string_view, kRaces + 1> kRaceColours = {
    "#808080", "#e6194b", "#3cb44b", "#4363d8", "#f58231", "#911eb4",
    "#0fb5c8", "#f032e6", "#8fb300", "#9a6324", "#469990", "#800000"};
constexpr std::string_view kAncientColour = "#d4a017";

// An owner outside 1 to 11 gets the grey of index 0, so at() is never handed an index past the
// end: 0 and 12 both give #808080.
std::string_view RaceColour(int race) {
  return kRaceColours.at(race >= 1 && race <= kRaces ? static_cast<std::size_t>(race) : 0U);
}

// A length in map units, to two decimals at most.
std::string Num(double value) {
  char buffer[64];
  // to_chars writes a point whatever the locale, as SVG needs. A value too long for the buffer
  // gives an error, and then the text is empty.
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  std::string text(buffer, error == std::errc() ? end : buffer);
  // Zeros are stripped only when there is a point, so 12.50 becomes 12.5 and 3.00 becomes 3, while
  // the empty text of a failure is left alone and back() is not called on it.
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  // A small negative value such as -0.004 is written -0.00 and stripped to -0, which is given as
  // 0.
  return text == "-0" ? "0" : text;
}

// Whole coordinates take this overload and are not rounded. A plain int would match it and the
// double one equally well and not compile, hence the casts to long long at the calls.
std::string Num(long long value) { return std::to_string(value); }

std::string Position(int x, int y) {
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// A label's text element at its place.
std::string LabelText(const LabelSpot& spot, double font, std::string_view escaped_text,
                      bool bold) {
  // The text is handed on as it comes, so the caller escapes it first, or passes digits alone as
  // ShipLayer does.
  SvgElement text("text");
  text.Attr("x", Num(spot.x)).Attr("y", Num(spot.y)).Attr("font-size", Num(font));
  // SVG's default anchor is start, so the attribute can be left out for it.
  if (spot.anchor != "start") text.Attr("text-anchor", spot.anchor);
  if (bold) text.Attr("font-weight", "bold");
  return text.With(escaped_text);
}

// Being ancient is asked first, so that gate's owner does not show: gate 7 of owner 3 gives "7:
// race 3", but "7: ancient" when it is the ancient one.
std::string GateLabel(int gate_id, const GateEntry& gate) {
  if (IsAncient(gate_id, gate)) return std::to_string(gate_id) + ": ancient";
  return std::to_string(gate_id) + ": race " + std::to_string(gate.owner);
}

// A diamond for a gate, a star of eight points for the ancient gate.
std::string GateShape(double x, double y, double size, bool ancient) {
  // Gives a polygon's points, x,y pairs parted by spaces. Y grows downwards in SVG, so y - size is
  // the upper corner: a diamond of size 10 at (100, 50) gives "100,40 110,50 100,60 90,50".
  std::string points;
  auto point = [&](double px, double py) {
    if (!points.empty()) points += ' ';
    points += Num(px) + "," + Num(py);
  };
  if (ancient) {
    // Directions of length 1, 22.5 degrees apart, from the top clockwise as seen on the screen.
    constexpr std::array<std::pair<double, double>, 16> kStar = {{{0, -1},
                                                                  {0.38, -0.92},
                                                                  {0.71, -0.71},
                                                                  {0.92, -0.38},
                                                                  {1, 0},
                                                                  {0.92, 0.38},
                                                                  {0.71, 0.71},
                                                                  {0.38, 0.92},
                                                                  {0, 1},
                                                                  {-0.38, 0.92},
                                                                  {-0.71, 0.71},
                                                                  {-0.92, 0.38},
                                                                  {-1, 0},
                                                                  {-0.92, -0.38},
                                                                  {-0.71, -0.71},
                                                                  {-0.38, -0.92}}};
    for (std::size_t k = 0; k < kStar.size(); ++k) {
      // Even steps are the tips and odd ones the notches between them: at size 10 a tip lies 14
      // from the centre and a notch about 6.
      const double scale = k % 2 == 0 ? 1.4 : 0.6;
      point(x + kStar[k].first * size * scale, y + kStar[k].second * size * scale);
    }
  } else {
    point(x, y - size);
    point(x + size, y);
    point(x, y + size);
    point(x - size, y);
  }
  return points;
}

// A gate's mark: its shape filled with `fill`, outlined in black.
std::string GateMark(double x, double y, double size, bool ancient, std::string_view fill,
                     double stroke) {
  return SvgElement("polygon")
      .Attr("points", GateShape(x, y, size, ancient))
      .Attr("fill", fill)
      .Attr("stroke", "#000000")
      .Attr("stroke-width", Num(stroke))
      .Empty();
}

struct Sighting {
  int gate_id;
  int race;
  int ship_id;
};

// The cells of the table that name a ship: 999, the preset of gate 1, and
// any other value that is no ship id name none.
std::vector<Sighting> Sightings(const RunTables& run, const Selection& selection) {
  // Goes gate by gate and race by race, so a gate gives at most one sighting for a race. The
  // element ids in SightingLayer rely on that to be unique.
  std::vector<Sighting> sightings;
  for (int g = 1; g <= kGateIds; ++g) {
    if (!GateCanBeSighted(run.gates[g])) continue;
    for (int race = 1; race <= kRaces; ++race) {
      if (!selection.Race(race)) continue;
      const int ship = run.gates[g].seen_by[static_cast<std::size_t>(race)];
      // Holds is asked before the lookup, since a cell may hold a number that is no index into
      // run.ships. SightingLayer can then look up the ship without a check of its own.
      if (ShipTable::Holds(ship) && ShipExists(run.ships[ship])) {
        sightings.push_back({g, race, ship});
      }
    }
  }
  return sightings;
}

std::string TitleOf(std::string_view text) { return SvgElement("title").With(XmlEscaped(text)); }

// The ancient colour wins over the owner's. BoxLayer and GateLayer both take the colour from here,
// so a gate and its box match.
std::string GateColour(int gate_id, const GateEntry& gate) {
  return std::string(IsAncient(gate_id, gate) ? kAncientColour : RaceColour(gate.owner));
}

// The sight box of each gate that can be sighted, in its pieces.
std::string BoxLayer(const RunTables& run, const Selection& selection, const MapScale& m) {
  std::string boxes;
  for (int g = 1; g <= kGateIds; ++g) {
    const GateEntry& gate = run.gates[g];
    if (!GateCanBeSighted(gate) || !selection.Gate(gate)) continue;
    const std::string colour = GateColour(g, gate);
    const std::string id = std::to_string(g);
    const SightBox box = SightBoxOf(gate.x, gate.y, run.sight_range);
    const SightBounds& b = box.bounds;
    std::string title = "sight box of gate " + id + ": X " + std::to_string(b.low_x) + " to " +
                        std::to_string(b.high_x) + ", Y " + std::to_string(b.low_y) + " to " +
                        std::to_string(b.high_y);
    // The sign of the range picks the reason told: with a range of 0 or more, only the 16-bit edge
    // is left to explain a box that admits no ship.
    if (!box.admits_ships) {
      title += run.sight_range >= 0
                   ? "; it crosses the 16-bit edge, so its bounds are out of order and no ship "
                     "sights the gate"
                   : "; the range is below 0, so no ship sights the gate";
    }
    std::string pieces = TitleOf(title);
    // Each X span is paired with each Y span: a box split in two on one axis gives two rectangles,
    // on both axes four, all in one group under one title.
    for (const AxisSpan& sx : box.x) {
      for (const AxisSpan& sy : box.y) {
        // SVG places a rectangle by its upper left corner, and the highest map Y is the upper edge
        // once Down has turned it: Y from 20 to 60 gives a top at Down(60) and a height of 40.
        SvgElement rect("rect");
        rect.Attr("class", "piece")
            .Attr("x", Num(static_cast<long long>(sx.low)))
            .Attr("y", Num(Down(sy.high)))
            .Attr("width", Num(static_cast<long long>(sx.high) - sx.low))
            .Attr("height", Num(static_cast<long long>(sy.high) - sy.low));
        // A box that admits ships is tinted faintly, so that the grid and other boxes beneath show
        // through; one that admits none gets a dashed grey outline alone.
        if (box.admits_ships) {
          rect.Attr("fill", colour)
              .Attr("fill-opacity", "0.08")
              .Attr("stroke", colour)
              .Attr("stroke-width", Num(m.stroke));
        } else {
          rect.Attr("fill", "none")
              .Attr("stroke", "#606060")
              .Attr("stroke-width", Num(m.stroke))
              .Attr("stroke-dasharray", Num(2 * m.u) + "," + Num(m.u));
        }
        pieces += rect.Empty();
      }
    }
    boxes += SvgElement("g")
                 .Attr("class", box.admits_ships ? "box" : "box blind")
                 .Attr("id", "box-" + id)
                 .With(pieces) +
             "\n";
  }
  return boxes;
}

// A line from each gate to each ship that the table names for it.
std::string SightingLayer(const RunTables& run, const std::vector<Sighting>& sightings,
                          const MapScale& m) {
  // A line joins the centres of gate and ship, and the marks painted later cover its ends. Its
  // colour is that of the race the sighting is for, not of the gate's owner. An id such as
  // sight-7-3 is the gate, then the race.
  std::string lines;
  for (const Sighting& s : sightings) {
    const GateEntry& gate = run.gates[s.gate_id];
    const ShipEntry& ship = run.ships[s.ship_id];
    lines += SvgElement("line")
                 .Attr("class", "sighting")
                 .Attr("id", "sight-" + std::to_string(s.gate_id) + "-" + std::to_string(s.race))
                 .Attr("x1", Num(static_cast<long long>(gate.x)))
                 .Attr("y1", Num(Down(gate.y)))
                 .Attr("x2", Num(static_cast<long long>(ship.x)))
                 .Attr("y2", Num(Down(ship.y)))
                 .Attr("stroke", RaceColour(s.race))
                 .Attr("stroke-width", Num(m.stroke * 1.5))
                 .With(TitleOf("gate " + std::to_string(s.gate_id) + " sighted for race " +
                               std::to_string(s.race) + " by ship " + std::to_string(s.ship_id))) +
             "\n";
  }
  return lines;
}

// Every gate's mark and label; what they cover is added to `content`.
std::string GateLayer(const RunTables& run, const Selection& selection, const MapScale& m,
                      Placement& placement, Extent& content) {
  // Gates are taken by rising id, so where room is short the lower id has the first choice of a
  // place.
  std::string marks;
  for (int g = 1; g <= kGateIds; ++g) {
    const GateEntry& gate = run.gates[g];
    if (!selection.Gate(gate)) continue;
    // x and y are picture coordinates from here on, while the title tells the map's own gate.x and
    // gate.y.
    const double x = gate.x, y = static_cast<double>(Down(gate.y));
    const bool ancient = IsAncient(g, gate);
    const std::string label = GateLabel(g, gate);
    const std::string id = std::to_string(g);
    const double size = GateSize(m);
    const std::string title =
        "gate " + id + (ancient ? ", the ancient gate" : ", owner " + std::to_string(gate.owner)) +
        ", at " + Position(gate.x, gate.y);
    const std::string shape = GateMark(x, y, size, ancient, GateColour(g, gate), m.stroke);
    std::string text;
    // Clear of every mark where it can be, else over ships' dots.
    const double reach = GateReach(m, ancient);
    // The last argument allows the label to cover ships' dots on the second try. When that fails
    // too, the gate is drawn without a label, and its title still gives the number.
    auto spot = PlaceLabel(placement, x, y, reach, label.size(), m.label_font, false);
    if (!spot) spot = PlaceLabel(placement, x, y, reach, label.size(), m.label_font, true);
    if (spot) {
      text = LabelText(*spot, m.label_font, XmlEscaped(label), true);
      content.Add(spot->box);
    }
    marks += SvgElement("g")
                 .Attr("class", ancient ? "gate ancient" : "gate")
                 .Attr("id", "gate-" + id)
                 .With(TitleOf(title) + shape + text) +
             "\n";
    // Twice the size covers either shape, since the star's tips reach 1.4 times it: at size 10
    // they take 14 of the 20 allowed on each side.
    content.Add(x - 2 * size, y - 2 * size);
    content.Add(x + 2 * size, y + 2 * size);
  }
  return marks;
}

// Every ship's mark and number; what they cover is added to `content`.
std::string ShipLayer(const RunTables& run, const Selection& selection, const MapScale& m,
                      Placement& placement, Extent& content) {
  // Must run after GridLayer and GateLayer have taken their places in `placement`; ships' numbers
  // get what room is left.
  std::string marks;
  for (int s = 1; s <= kShipIds; ++s) {
    const ShipEntry& ship = run.ships[s];
    if (!selection.Ship(ship)) continue;
    const double x = ship.x, y = static_cast<double>(Down(ship.y)), r = ShipRadius(m);
    const std::string id = std::to_string(s);
    const std::string title =
        "ship " + id + ", race " + std::to_string(ship.owner) + ", at " + Position(ship.x, ship.y);
    const std::string circle = SvgElement("circle")
                                   .Attr("cx", Num(x))
                                   .Attr("cy", Num(y))
                                   .Attr("r", Num(r))
                                   .Attr("fill", RaceColour(ship.owner))
                                   .Attr("stroke", "#000000")
                                   .Attr("stroke-width", Num(m.stroke / 2))
                                   .Empty();
    std::string number;
    // There is no second try as there is for gates: a ship whose number finds no free place keeps
    // its dot and its title.
    if (const auto spot = PlaceLabel(placement, x, y, r, id.size(), m.ship_font, false)) {
      number = LabelText(*spot, m.ship_font, id, false);
      content.Add(spot->box);
    }
    marks += SvgElement("g")
                 .Attr("class", "ship")
                 .Attr("id", "ship-" + id)
                 .With(TitleOf(title) + circle + number) +
             "\n";
    content.Add(x - r, y - r);
    content.Add(x + r, y + r);
  }
  return marks;
}

// Lines at round coordinates across what the marks cover, their numbers
// (map coordinates, Y upwards) below it and to its left; the numbers are
// placed first of all texts, and what they cover is added to `content`.
std::string GridLayer(const Extent& marks, const MapScale& m, Placement& placement,
                      Extent& content) {
  const double font = m.ship_font;
  // The step has to be above 0, or the two loops below would not end.
  const long long step = GridStep(marks, font);
  std::string lines, numbers;
  auto line = [&](double x1, double y1, double x2, double y2) {
    lines += SvgElement("line")
                 .Attr("x1", Num(x1))
                 .Attr("y1", Num(y1))
                 .Attr("x2", Num(x2))
                 .Attr("y2", Num(y2))
                 .Attr("stroke", "#d0d0d0")
                 .Attr("stroke-width", Num(m.stroke / 2))
                 .Empty();
  };
  auto number = [&](double x, double y, std::string_view anchor, long long value) {
    const std::string text = std::to_string(value);
    LabelSpot spot{x, y, anchor, TextBoxOf(x, y, text.size(), font, anchor)};
    // The place is taken without asking whether it is free. It lies beside the marks' extent, and
    // the labels of gates and ships, placed later, have to keep clear of it.
    placement.Take(spot.box);
    content.Add(spot.box);
    SvgElement element("text");
    element.Attr("x", Num(x))
        .Attr("y", Num(y))
        .Attr("font-size", Num(font))
        .Attr("text-anchor", anchor)
        .Attr("fill", "#606060");
    numbers += element.With(text);
  };
  // An SVG text stands on its baseline, so the ascent is added to bring the digits' tops 2 u below
  // the marks.
  const double bottom = marks.max_y + 2 * m.u + kTextAscentEm * font;
  for (long long x = FirstMultiple(marks.min_x, step); static_cast<double>(x) <= marks.max_x;
       x += step) {
    line(static_cast<double>(x), marks.min_y, static_cast<double>(x), marks.max_y);
    number(static_cast<double>(x), bottom, "middle", x);
  }
  const double left = marks.min_x - 2 * m.u;
  // Moving the baseline down by half of ascent less descent centres the digits on their line: 0.8
  // and 0.2 em, for example, would give 0.3 em.
  const double middle = (kTextAscentEm - kTextDescentEm) / 2 * font;
  // Map Y upwards: from the bottom of the picture to its top.
  for (long long y = FirstMultiple(-marks.max_y, step); static_cast<double>(y) <= -marks.min_y;
       y += step) {
    const double down = static_cast<double>(Down(static_cast<int>(y)));
    line(marks.min_x, down, marks.max_x, down);
    number(left, down + middle, "end", y);
  }
  // The numbers follow the lines, and so are painted over them.
  return SvgElement("g").Attr("class", "grid").With("\n" + lines + "\n" + numbers + "\n");
}

// The legend, a row per race shown and per kind of mark, to the right of
// `content`; what it covers is added to `page`.
std::string Legend(const RunTables& run, const Selection& selection, const MapGeometry& geometry,
                   const MapScale& m, const Extent& content, double margin, Extent& page) {
  const double u = m.u;
  std::string legend;
  const double legend_x = content.max_x + margin, row = 3 * u;
  // The middle of the current row, shared by the lambdas below. legend_text moves it on to the
  // next row, so a row's mark has to be drawn before its text.
  double legend_y = content.min_y + row;
  auto legend_text = [&](const std::string& text) {
    legend += SvgElement("text")
                  .Attr("x", Num(legend_x + 3 * u))
                  .Attr("y", Num(legend_y + 0.7 * u))
                  .Attr("font-size", Num(m.label_font))
                  .With(XmlEscaped(text));
    page.AddText(legend_x + 3 * u, legend_y + 0.7 * u, text.size(), m.label_font);
    legend_y += row;
  };
  auto race_dot = [&](std::string_view colour) {
    legend += SvgElement("circle")
                  .Attr("cx", Num(legend_x + u))
                  .Attr("cy", Num(legend_y))
                  .Attr("r", Num(0.9 * u))
                  .Attr("fill", colour)
                  .Empty();
  };
  auto square = [&](std::string_view stroke_colour) {
    // The element is given back before Empty ends it, so that the row for wrapped boxes can still
    // add its dashes.
    return SvgElement("rect")
        .Attr("x", Num(legend_x))
        .Attr("y", Num(legend_y - u))
        .Attr("width", Num(2 * u))
        .Attr("height", Num(2 * u))
        .Attr("fill", "none")
        .Attr("stroke", stroke_colour)
        .Attr("stroke-width", Num(m.stroke));
  };
  // The races whose ships the map shows: all, or the one it is drawn for.
  for (int race = 1; race <= kRaces; ++race) {
    if (!selection.Race(race)) continue;
    race_dot(RaceColour(race));
    legend_text("race " + std::to_string(race));
  }
  if (geometry.any_other_owner) {
    race_dot(RaceColour(0));
    legend_text("owner beyond race 11: sights nothing");
  }
  // Half a row of space parts the races from the kinds of mark.
  legend_y += row / 2;
  legend += GateMark(legend_x + u, legend_y, u, false, "#ffffff", m.stroke);
  legend_text("gate, in its owner's colour");
  if (geometry.any_ancient) {
    // At 0.8 u the star's tips reach 1.12 u (1.4 x 0.8), close to the diamond's u, so it fits a
    // row of 3 u.
    legend += GateMark(legend_x + u, legend_y, 0.8 * u, true, kAncientColour, m.stroke);
    legend_text("the ancient gate");
  }
  legend += square("#000000").Empty();
  legend_text("sight box, side 2 x " + std::to_string(run.sight_range));
  if (geometry.any_blind_box) {
    // These dashes are shorter than the 2 u and u of the map but keep their ratio of two to one,
    // so that several fit on a side of 2 u.
    legend += square("#606060").Attr("stroke-dasharray", Num(0.6 * u) + "," + Num(0.3 * u)).Empty();
    legend_text("box whose bounds wrap: sees nothing");
  }
  legend += SvgElement("line")
                .Attr("x1", Num(legend_x))
                .Attr("y1", Num(legend_y))
                .Attr("x2", Num(legend_x + 2 * u))
                .Attr("y2", Num(legend_y))
                .Attr("stroke", "#000000")
                .Attr("stroke-width", Num(m.stroke * 1.5))
                .Empty();
  legend_text("gate to the ship in the table");
  // legend_y is now a full row below the last mark. Adding it leaves space there and lengthens the
  // page when the legend reaches further down than the map.
  page.Add(legend_x, legend_y);
  return legend;
}

// The title (`title`, escaped, `title_chars` characters as shown) and the
// counts above the map's content; what they cover is added to `page`.
std::string HeadingLayer(const std::string& title, std::size_t title_chars,
                         const std::string& counts, const MapScale& m, const Extent& content,
                         double margin, Extent& page) {
  const double u = m.u;
  const double title_font = 3 * u, counts_font = 2 * u;
  // Worked out upwards from the content: with the margin of 4 u that SightingMapSvg gives, the
  // title's baseline lies 8 u above the content and that of the counts 5 u.
  const double title_top = content.min_y - margin - title_font - counts_font - 2 * u;
  const double title_y = title_top + title_font, counts_y = title_y + counts_font + u;
  const double left = content.min_x;
  // The width comes from title_chars, since an escaped title can have more bytes than it shows
  // characters. `counts` is escaped only when it is written, so its own size serves.
  page.AddText(left, title_y, title_chars, title_font);
  page.AddText(left, counts_y, counts.size(), counts_font);
  return SvgElement("g")
      .Attr("class", "heading")
      .With(SvgElement("text")
                .Attr("x", Num(left))
                .Attr("y", Num(title_y))
                .Attr("font-size", Num(title_font))
                .Attr("font-weight", "bold")
                .With(title) +
            SvgElement("text")
                .Attr("x", Num(left))
                .Attr("y", Num(counts_y))
                .Attr("font-size", Num(counts_font))
                .With(XmlEscaped(counts)));
}

// The document up to its first layer: the frame, which is the page with its
// margin at 1200 pixels on its longer side, the title (escaped) and the
// counts as its description, and a white ground.
std::string FrameStart(const Extent& page, double margin, const std::string& title,
                       const std::string& counts) {
  // The page can begin at negative coordinates, so the viewBox and the white ground both start at
  // this corner and not at 0.
  const double view_x = page.min_x - margin, view_y = page.min_y - margin;
  const double view_w = page.max_x - page.min_x + 2 * margin;
  const double view_h = page.max_y - page.min_y + 2 * margin;
  // One factor for both sides keeps the proportions: a view of 300 by 200 gives 4, and so 1200 by
  // 800 pixels. The floor of 1 pixel keeps a very narrow view from a side near 0, which would show
  // nothing.
  const double pixels = 1200 / std::max(view_w, view_h);
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  svg +=
      SvgElement("svg")
          .Attr("xmlns", "http://www.w3.org/2000/svg")
          .Attr("version", "1.1")
          .Attr("width", Num(std::max(1.0, view_w * pixels)))
          .Attr("height", Num(std::max(1.0, view_h * pixels)))
          .Attr("viewBox", Num(view_x) + " " + Num(view_y) + " " + Num(view_w) + " " + Num(view_h))
          .Attr("font-family", "sans-serif")
          .Open() +
      "\n";
  svg += SvgElement("title").With(title) + "\n";
  svg += SvgElement("desc").With(XmlEscaped(counts)) + "\n";
  svg += SvgElement("rect")
             .Attr("class", "background")
             .Attr("x", Num(view_x))
             .Attr("y", Num(view_y))
             .Attr("width", Num(view_w))
             .Attr("height", Num(view_h))
             .Attr("fill", "#ffffff")
             .Empty() +
         "\n";
  return svg;
}

}  // namespace

std::string SightingMapSvg(std::string_view game_dir, const RunTables& run,
                           std::optional<std::int16_t> race) {
  const Selection selection{race};
  const std::vector<Sighting> sightings = Sightings(run, selection);
  const MapGeometry geometry = GeometryOf(run, selection);
  const MapScale m = MapScaleOf(geometry.extent);

  // The marks first, then the grid's numbers, the gates' labels and the
  // ships', each label where it overlaps nothing placed before it.
  Extent content = geometry.extent;
  Placement placement;
  TakeMarks(run, selection, m, placement);
  // GridLayer gets the marks' extent and `content` as separate objects. Its loops run up to the
  // bounds of the first while its numbers enlarge the second; with one object for both, the bounds
  // would move under the loops.
  const std::string grid = GridLayer(geometry.extent, m, placement, content);
  const std::string boxes = BoxLayer(run, selection, m);
  const std::string lines = SightingLayer(run, sightings, m);
  const std::string gate_marks = GateLayer(run, selection, m, placement, content);
  const std::string ship_marks = ShipLayer(run, selection, m, placement, content);

  // The title above the map, the legend to its right.
  const double margin = 4 * m.u;
  // The game directory's bytes go into the document as character references.
  constexpr std::string_view kTitleHead = "TAMOR sightings: ";
  const std::string title = std::string(kTitleHead) + XmlEscaped(game_dir);
  // The gates and ships counted are the run's own totals, whatever race is selected; the sightings
  // are those left by the selection.
  const std::string counts =
      "range " + std::to_string(run.sight_range) + " LY; " + std::to_string(run.gates_found) +
      " gates, " + std::to_string(run.ships_found) + " ships evaluated; " +
      std::to_string(sightings.size()) + " sightings by ship" +
      (race ? "; shown: race " + std::to_string(*race) + "'s ships and the gates it is told of"
            : std::string());
  // Heading and legend are placed by `content`, which stays as it is from here on, and only add to
  // `page`. FrameStart needs the page complete, so it comes after both.
  Extent page = content;
  const std::string heading =
      HeadingLayer(title, kTitleHead.size() + game_dir.size(), counts, m, content, margin, page);
  const std::string legend = Legend(run, selection, geometry, m, content, margin, page);

  std::string svg = FrameStart(page, margin, title, counts);
  auto layer = [&](std::string_view name, const std::string& marks) {
    svg += SvgElement("g").Attr("class", name).With("\n" + marks) + "\n";
  };
  // What comes later in an SVG covers what came before, so the grid lies beneath everything else.
  // It brings its own group and needs no layer().
  svg += grid + "\n";
  layer("boxes", boxes);
  layer("sightings", lines);
  // The gates over the ships: a gate's label that covers ships' dots stays
  // readable.
  layer("ships", ship_marks);
  layer("gates", gate_marks);
  svg += heading + "\n";
  svg += SvgElement("g").Attr("class", "legend").With(legend) + "\n";
  // Ends the svg element that FrameStart left open.
  svg += "</svg>\n";
  return svg;
}

}  // namespace tamor::tamor_messages
