#include "tamor_messages/sighting_map.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>

#include "sightings/sighting_computation.h"
#include "tamor_messages/byte_text.h"

namespace tamor::tamor_messages {

namespace {

constexpr int kMin16 = std::numeric_limits<std::int16_t>::min();
constexpr int kMax16 = std::numeric_limits<std::int16_t>::max();

// Races 1 to 11; index 0 for an owner outside them.
constexpr std::array<std::string_view, kRaces + 1> kRaceColours = {
    "#808080", "#e6194b", "#3cb44b", "#4363d8", "#f58231", "#911eb4",
    "#0fb5c8", "#f032e6", "#8fb300", "#9a6324", "#469990", "#800000"};
constexpr std::string_view kAncientColour = "#d4a017";

std::string_view RaceColour(int race) {
  return kRaceColours.at(race >= 1 && race <= kRaces ? static_cast<std::size_t>(race) : 0U);
}

// A length in map units, to two decimals at most.
std::string Num(double value) {
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  std::string text(buffer, error == std::errc() ? end : buffer);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text == "-0" ? "0" : text;
}

std::string Num(long long value) { return std::to_string(value); }

// The picture's y grows downwards.
long long Down(int map_y) { return -static_cast<long long>(map_y); }

std::string Position(int x, int y) {
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

struct Extent {
  double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  bool any = false;
  void Add(double x, double y) {
    if (!any) {
      min_x = max_x = x;
      min_y = max_y = y;
      any = true;
      return;
    }
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    min_y = std::min(min_y, y);
    max_y = std::max(max_y, y);
  }
  // Text of `chars` characters whose baseline starts at (x, y).
  void AddText(double x, double y, std::size_t chars, double font) {
    Add(x, y - font);
    Add(x + static_cast<double>(chars) * 0.6 * font, y + 0.3 * font);
  }
};

// The spans of one axis from its bounds as the run computes them.
std::vector<AxisSpan> AxisPieces(int low, int high, std::int16_t range, bool& in_order) {
  in_order = low <= high;
  if (in_order) return {{low, high}};
  if (range >= 0) return {{low, kMax16}, {kMin16, high}};
  return {};
}

bool IsAncient(int gate_id, const GateEntry& gate) {
  return gate_id == kAncientGateId && gate.owner == kAncientGateOwner;
}

std::string GateLabel(int gate_id, const GateEntry& gate) {
  if (IsAncient(gate_id, gate)) return std::to_string(gate_id) + ": ancient";
  return std::to_string(gate_id) + ": race " + std::to_string(gate.owner);
}

// A diamond for a gate, a star of eight points for the ancient gate.
std::string GateShape(double x, double y, double size, bool ancient) {
  std::string points;
  auto point = [&](double px, double py) {
    if (!points.empty()) points += ' ';
    points += Num(px) + "," + Num(py);
  };
  if (ancient) {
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

struct Sighting {
  int gate_id;
  int race;
  int ship_id;
};

// The cells of the table that name a ship: 999, the preset of gate 1, and
// any other value that is no ship id name none.
std::vector<Sighting> Sightings(const RunTables& run) {
  std::vector<Sighting> sightings;
  for (int g = 1; g <= kGateIds; ++g) {
    if (run.gates[g].owner <= 0) continue;
    for (int race = 1; race <= kRaces; ++race) {
      const int ship = run.gates[g].seen_by[static_cast<std::size_t>(race)];
      if (ShipTable::Holds(ship) && run.ships[ship].owner > 0) sightings.push_back({g, race, ship});
    }
  }
  return sightings;
}

}  // namespace

SightBox SightBoxOf(std::int16_t gate_x, std::int16_t gate_y, std::int16_t sight_range) {
  SightBox box;
  box.bounds = SightBoundsOf(gate_x, gate_y, sight_range);
  bool x_in_order = false, y_in_order = false;
  box.x = AxisPieces(box.bounds.low_x, box.bounds.high_x, sight_range, x_in_order);
  box.y = AxisPieces(box.bounds.low_y, box.bounds.high_y, sight_range, y_in_order);
  box.admits_ships = x_in_order && y_in_order;
  return box;
}

std::string SightingMapSvg(std::string_view game_dir, const RunTables& run) {
  const GateTable& gates = run.gates;
  const ShipTable& ships = run.ships;
  const std::vector<Sighting> sightings = Sightings(run);

  // The scale follows the extent of what stands on the map.
  Extent geometry;
  bool any_blind_box = false, any_other_owner = false, any_ancient = false;
  for (int g = 1; g <= kGateIds; ++g) {
    const GateEntry& gate = gates[g];
    if (gate.owner == 0) continue;
    any_ancient = any_ancient || IsAncient(g, gate);
    geometry.Add(gate.x, static_cast<double>(Down(gate.y)));
    if (gate.owner <= 0) continue;
    const SightBox box = SightBoxOf(gate.x, gate.y, run.sight_range);
    any_blind_box = any_blind_box || !box.admits_ships;
    for (const AxisSpan& sx : box.x) {
      for (const AxisSpan& sy : box.y) {
        geometry.Add(sx.low, static_cast<double>(Down(sy.high)));
        geometry.Add(sx.high, static_cast<double>(Down(sy.low)));
      }
    }
  }
  for (int s = 1; s <= kShipIds; ++s) {
    if (ships[s].owner <= 0) continue;
    any_other_owner = any_other_owner || ships[s].owner > kRaces;
    geometry.Add(ships[s].x, static_cast<double>(Down(ships[s].y)));
  }
  if (!geometry.any) geometry.Add(0, 0);
  const double span = std::max(geometry.max_x - geometry.min_x, geometry.max_y - geometry.min_y);
  const double u = std::max(1.0, span / 120.0);  // the unit of marks and text
  const double label_font = 2 * u, ship_font = 1.5 * u, stroke = 0.25 * u;

  Extent content = geometry;
  std::string boxes, lines, gate_marks, ship_marks;
  for (int g = 1; g <= kGateIds; ++g) {
    const GateEntry& gate = gates[g];
    if (gate.owner == 0) continue;
    const double x = gate.x, y = static_cast<double>(Down(gate.y));
    const bool ancient = IsAncient(g, gate);
    const std::string colour(ancient ? kAncientColour : RaceColour(gate.owner));
    const std::string label = GateLabel(g, gate);
    const std::string id = std::to_string(g);

    if (gate.owner > 0) {
      const SightBox box = SightBoxOf(gate.x, gate.y, run.sight_range);
      const SightBounds& b = box.bounds;
      const std::string bounds = "X " + std::to_string(b.low_x) + " to " +
                                 std::to_string(b.high_x) + ", Y " + std::to_string(b.low_y) +
                                 " to " + std::to_string(b.high_y);
      std::string title = "sight box of gate " + id + ": " + bounds;
      if (!box.admits_ships) {
        title += run.sight_range >= 0
                     ? "; it crosses the 16-bit edge, so its bounds are out of order and no ship "
                       "sights the gate"
                     : "; the range is below 0, so no ship sights the gate";
      }
      boxes += "<g class=\"" + std::string(box.admits_ships ? "box" : "box blind") +
               "\" id=\"box-" + id + "\"><title>" + XmlEscaped(title) + "</title>";
      for (const AxisSpan& sx : box.x) {
        for (const AxisSpan& sy : box.y) {
          boxes += "<rect class=\"piece\" x=\"" + Num(static_cast<long long>(sx.low)) + "\" y=\"" +
                   Num(Down(sy.high)) + "\" width=\"" +
                   Num(static_cast<long long>(sx.high) - sx.low) + "\" height=\"" +
                   Num(static_cast<long long>(sy.high) - sy.low) + "\"";
          if (box.admits_ships) {
            boxes += " fill=\"" + colour + "\" fill-opacity=\"0.08\" stroke=\"" + colour +
                     "\" stroke-width=\"" + Num(stroke) + "\"/>";
          } else {
            boxes += " fill=\"none\" stroke=\"#606060\" stroke-width=\"" + Num(stroke) +
                     "\" stroke-dasharray=\"" + Num(2 * u) + "," + Num(u) + "\"/>";
          }
        }
      }
      boxes += "</g>\n";
    }

    const double size = 1.2 * u;
    gate_marks += "<g class=\"" + std::string(ancient ? "gate ancient" : "gate") + "\" id=\"gate-" +
                  id + "\"><title>gate " + id +
                  (ancient ? ", the ancient gate" : ", owner " + std::to_string(gate.owner)) +
                  ", at " + Position(gate.x, gate.y) + "</title><polygon points=\"" +
                  GateShape(x, y, size, ancient) + "\" fill=\"" + colour +
                  "\" stroke=\"#000000\" stroke-width=\"" + Num(stroke) + "\"/>";
    const double label_x = x + 2 * size, label_y = y - size;
    gate_marks += "<text x=\"" + Num(label_x) + "\" y=\"" + Num(label_y) + "\" font-size=\"" +
                  Num(label_font) + "\" font-weight=\"bold\">" + XmlEscaped(label) +
                  "</text></g>\n";
    content.AddText(label_x, label_y, label.size(), label_font);
    content.Add(x - 2 * size, y - 2 * size);
    content.Add(x + 2 * size, y + 2 * size);
  }

  for (const Sighting& s : sightings) {
    const GateEntry& gate = gates[s.gate_id];
    const ShipEntry& ship = ships[s.ship_id];
    lines += "<line class=\"sighting\" id=\"sight-" + std::to_string(s.gate_id) + "-" +
             std::to_string(s.race) + "\" x1=\"" + Num(static_cast<long long>(gate.x)) +
             "\" y1=\"" + Num(Down(gate.y)) + "\" x2=\"" + Num(static_cast<long long>(ship.x)) +
             "\" y2=\"" + Num(Down(ship.y)) + "\" stroke=\"" + std::string(RaceColour(s.race)) +
             "\" stroke-width=\"" + Num(stroke * 1.5) + "\"><title>gate " +
             std::to_string(s.gate_id) + " sighted for race " + std::to_string(s.race) +
             " by ship " + std::to_string(s.ship_id) + "</title></line>\n";
  }

  for (int s = 1; s <= kShipIds; ++s) {
    const ShipEntry& ship = ships[s];
    if (ship.owner <= 0) continue;
    const double x = ship.x, y = static_cast<double>(Down(ship.y)), r = 0.7 * u;
    const std::string id = std::to_string(s);
    ship_marks += "<g class=\"ship\" id=\"ship-" + id + "\"><title>ship " + id + ", race " +
                  std::to_string(ship.owner) + ", at " + Position(ship.x, ship.y) +
                  "</title><circle cx=\"" + Num(x) + "\" cy=\"" + Num(y) + "\" r=\"" + Num(r) +
                  "\" fill=\"" + std::string(RaceColour(ship.owner)) +
                  "\" stroke=\"#000000\" stroke-width=\"" + Num(stroke / 2) + "\"/><text x=\"" +
                  Num(x + 1.2 * r) + "\" y=\"" + Num(y + 2.4 * r) + "\" font-size=\"" +
                  Num(ship_font) + "\">" + id + "</text></g>\n";
    content.AddText(x + 1.2 * r, y + 2.4 * r, id.size(), ship_font);
    content.Add(x - r, y - r);
  }

  // The title above the map, the legend to its right.
  const double margin = 4 * u;
  // The game directory's bytes go into the document as character references.
  const std::string heading = "TAMOR sightings: " + XmlEscaped(game_dir);
  const std::string counts = "range " + std::to_string(run.sight_range) + " LY; " +
                             std::to_string(run.gates_found) + " gates, " +
                             std::to_string(run.ships_found) + " ships evaluated; " +
                             std::to_string(sightings.size()) + " sightings by ship";
  const double title_font = 3 * u, counts_font = 2 * u;
  const double title_top = content.min_y - margin - title_font - counts_font - 2 * u;
  const double heading_y = title_top + title_font, counts_y = heading_y + counts_font + u;
  const double left = content.min_x;
  Extent page = content;
  page.AddText(left, heading_y, game_dir.size() + 17, title_font);
  page.AddText(left, counts_y, counts.size(), counts_font);

  std::string legend;
  const double legend_x = content.max_x + margin, row = 3 * u;
  double legend_y = content.min_y + row;
  auto legend_text = [&](const std::string& text) {
    legend += "<text x=\"" + Num(legend_x + 3 * u) + "\" y=\"" + Num(legend_y + 0.7 * u) +
              "\" font-size=\"" + Num(label_font) + "\">" + XmlEscaped(text) + "</text>";
    page.AddText(legend_x + 3 * u, legend_y + 0.7 * u, text.size(), label_font);
    legend_y += row;
  };
  for (int race = 1; race <= kRaces; ++race) {
    legend += "<circle cx=\"" + Num(legend_x + u) + "\" cy=\"" + Num(legend_y) + "\" r=\"" +
              Num(0.9 * u) + "\" fill=\"" + std::string(RaceColour(race)) + "\"/>";
    legend_text("race " + std::to_string(race));
  }
  if (any_other_owner) {
    legend += "<circle cx=\"" + Num(legend_x + u) + "\" cy=\"" + Num(legend_y) + "\" r=\"" +
              Num(0.9 * u) + "\" fill=\"" + std::string(RaceColour(0)) + "\"/>";
    legend_text("owner beyond race 11: sights nothing");
  }
  legend_y += row / 2;
  legend += "<polygon points=\"" + GateShape(legend_x + u, legend_y, u, false) +
            "\" fill=\"#ffffff\" stroke=\"#000000\" stroke-width=\"" + Num(stroke) + "\"/>";
  legend_text("gate, in its owner's colour");
  if (any_ancient) {
    legend += "<polygon points=\"" + GateShape(legend_x + u, legend_y, 0.8 * u, true) +
              "\" fill=\"" + std::string(kAncientColour) + "\" stroke=\"#000000\" stroke-width=\"" +
              Num(stroke) + "\"/>";
    legend_text("the ancient gate");
  }
  legend += "<rect x=\"" + Num(legend_x) + "\" y=\"" + Num(legend_y - u) + "\" width=\"" +
            Num(2 * u) + "\" height=\"" + Num(2 * u) +
            "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"" + Num(stroke) + "\"/>";
  legend_text("sight box, side 2 x " + std::to_string(run.sight_range));
  if (any_blind_box) {
    legend += "<rect x=\"" + Num(legend_x) + "\" y=\"" + Num(legend_y - u) + "\" width=\"" +
              Num(2 * u) + "\" height=\"" + Num(2 * u) +
              "\" fill=\"none\" stroke=\"#606060\" stroke-width=\"" + Num(stroke) +
              "\" stroke-dasharray=\"" + Num(0.6 * u) + "," + Num(0.3 * u) + "\"/>";
    legend_text("box whose bounds wrap: sees nothing");
  }
  legend += "<line x1=\"" + Num(legend_x) + "\" y1=\"" + Num(legend_y) + "\" x2=\"" +
            Num(legend_x + 2 * u) + "\" y2=\"" + Num(legend_y) +
            "\" stroke=\"#000000\" stroke-width=\"" + Num(stroke * 1.5) + "\"/>";
  legend_text("gate to the ship in the table");
  page.Add(legend_x, legend_y);

  const double view_x = page.min_x - margin, view_y = page.min_y - margin;
  const double view_w = page.max_x - page.min_x + 2 * margin;
  const double view_h = page.max_y - page.min_y + 2 * margin;
  const double pixels = 1200 / std::max(view_w, view_h);

  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
      Num(std::max(1.0, view_w * pixels)) + "\" height=\"" + Num(std::max(1.0, view_h * pixels)) +
      "\" viewBox=\"" + Num(view_x) + " " + Num(view_y) + " " + Num(view_w) + " " + Num(view_h) +
      "\" font-family=\"sans-serif\">\n";
  svg += "<title>" + heading + "</title>\n";
  svg += "<desc>" + XmlEscaped(counts) + "</desc>\n";
  svg += "<rect class=\"background\" x=\"" + Num(view_x) + "\" y=\"" + Num(view_y) + "\" width=\"" +
         Num(view_w) + "\" height=\"" + Num(view_h) + "\" fill=\"#ffffff\"/>\n";
  svg += "<g class=\"boxes\">\n" + boxes + "</g>\n";
  svg += "<g class=\"sightings\">\n" + lines + "</g>\n";
  svg += "<g class=\"gates\">\n" + gate_marks + "</g>\n";
  svg += "<g class=\"ships\">\n" + ship_marks + "</g>\n";
  svg += "<g class=\"heading\"><text x=\"" + Num(left) + "\" y=\"" + Num(heading_y) +
         "\" font-size=\"" + Num(title_font) + "\" font-weight=\"bold\">" + heading +
         "</text><text x=\"" + Num(left) + "\" y=\"" + Num(counts_y) + "\" font-size=\"" +
         Num(counts_font) + "\">" + XmlEscaped(counts) + "</text></g>\n";
  svg += "<g class=\"legend\">" + legend + "</g>\n";
  svg += "</svg>\n";
  return svg;
}

}  // namespace tamor::tamor_messages
