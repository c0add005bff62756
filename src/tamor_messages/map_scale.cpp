/*
 * Turns the gates and ships a selection shows into drawing measures: the extent they cover, the
 * unit that marks and texts scale by, and the spacing of the grid. GeometryOf gathers the extent
 * in picture coordinates, with sight boxes from SightBoxOf split where they wrap. MapScaleOf turns
 * an extent into the unit, and GridStep and FirstMultiple place the grid's lines.
 */
#include "tamor_messages/map_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace tamor::tamor_messages {

namespace {

constexpr int kMin16 = std::numeric_limits<std::int16_t>::min();
constexpr int kMax16 = std::numeric_limits<std::int16_t>::max();

// The spans of one axis from its bounds as the run computes them.
std::vector<AxisSpan> AxisPieces(int low, int high, std::int16_t range, bool& in_order) {
  in_order = low <= high;
  if (in_order) return {{low, high}};
  // Bounds of 32750 and -32766 give the spans 32750 to 32767 and -32768 to -32766.
  if (range >= 0) return {{low, kMax16}, {kMin16, high}};
  return {};
}

// The smallest of 1, 2, 5, 10, 20, 50... that is at least `at_least`.
long long RoundStep(double at_least) {
  long long power = 1;
  while (true) {
    for (const long long factor : {1, 2, 5}) {
      if (static_cast<double>(factor * power) >= at_least) return factor * power;
    }
    power *= 10;
  }
}

}  // namespace

TextBox TextBoxOf(double x, double y, std::size_t chars, double font, std::string_view anchor) {
  const double width = static_cast<double>(chars) * kTextWidthEm * font;
  double left = x;
  if (anchor == "middle") left = x - width / 2;
  if (anchor == "end") left = x - width;
  return {left, y - kTextAscentEm * font, left + width, y + kTextDescentEm * font};
}

SightBox SightBoxOf(std::int16_t gate_x, std::int16_t gate_y, std::int16_t sight_range) {
  SightBox box;
  box.bounds = SightBoundsOf(gate_x, gate_y, sight_range);
  bool x_in_order = false, y_in_order = false;
  box.x = AxisPieces(box.bounds.low_x, box.bounds.high_x, sight_range, x_in_order);
  box.y = AxisPieces(box.bounds.low_y, box.bounds.high_y, sight_range, y_in_order);
  box.admits_ships = x_in_order && y_in_order;
  return box;
}

MapScale MapScaleOf(const Extent& extent) {
  // The longer side counts: an extent of 600 by 240 gives a unit of 5. At 120 or less the unit
  // stays 1, so a lone gate still has a visible mark.
  return MapScale(
      std::max(1.0, std::max(extent.max_x - extent.min_x, extent.max_y - extent.min_y) / 120.0));
}

MapGeometry GeometryOf(const RunTables& run, const Selection& selection) {
  MapGeometry g;
  for (int id = 1; id <= kGateIds; ++id) {
    const GateEntry& gate = run.gates[id];
    if (!selection.Gate(gate)) continue;
    g.any_ancient = g.any_ancient || IsAncient(id, gate);
    g.extent.Add(gate.x, static_cast<double>(Down(gate.y)));
    if (!GateCanBeSighted(gate)) continue;
    const SightBox box = SightBoxOf(gate.x, gate.y, run.sight_range);
    g.any_blind_box = g.any_blind_box || !box.admits_ships;
    for (const AxisSpan& sx : box.x) {
      for (const AxisSpan& sy : box.y) {
        // Down negates y, so the high bound is the top edge. Two opposite corners are enough to
        // stretch the extent over the piece.
        g.extent.Add(sx.low, static_cast<double>(Down(sy.high)));
        g.extent.Add(sx.high, static_cast<double>(Down(sy.low)));
      }
    }
  }
  for (int s = 1; s <= kShipIds; ++s) {
    const ShipEntry& ship = run.ships[s];
    if (!selection.Ship(ship)) continue;
    g.any_other_owner = g.any_other_owner || ship.owner > kRaces;
    g.extent.Add(ship.x, static_cast<double>(Down(ship.y)));
  }
  // An empty map gets the origin as its one point.
  if (!g.extent.any) g.extent.Add(0, 0);
  return g;
}

long long GridStep(const Extent& marks, double font) {
  const double widest = 6 * kTextWidthEm * font;  // "-32768"
  // The largest demand wins: marks 400 by 100 in font 2 ask for 50, 12.5 and 12.6, so the step is
  // 50.
  return RoundStep(std::max(
      {1.0, (marks.max_x - marks.min_x) / 8, (marks.max_y - marks.min_y) / 8, 1.5 * widest}));
}

long long FirstMultiple(double value, long long step) {
  // Rounding goes towards the higher value below zero too: -130 with step 50 gives -100.
  return static_cast<long long>(std::ceil(value / static_cast<double>(step))) * step;
}

}  // namespace tamor::tamor_messages
