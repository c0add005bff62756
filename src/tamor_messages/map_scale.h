// The map's scale: where its coordinates lie, what stands on it and how
// far it reaches, how large its marks and texts are, and the grid's step.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "run/run_outcome.h"
#include "sightings/sighting_computation.h"
#include "tamor_messages/map_selection.h"

namespace tamor::tamor_messages {

// Positions low to high on one axis, both included.
struct AxisSpan {
  int low = 0;
  int high = 0;
  bool operator==(const AxisSpan&) const = default;
};

// The box of a gate as the run's bounds make it, axis by axis. Bounds in
// order (low <= high) give one span, which the run tests, and the box admits
// ships only when both axes are so. A box that crosses the 16-bit edge
// (range 0 or more) has its low bound above its high one: it is drawn in two
// pieces per such axis, from the low bound up to 32767 and from -32768 up to
// the high bound, and admits no ship at all. A negative range without
// wrapping inverts the bounds: no piece and no ship.
struct SightBox {
  SightBounds bounds;  // as the run computes them
  std::vector<AxisSpan> x;
  std::vector<AxisSpan> y;
  bool admits_ships = false;
};

SightBox SightBoxOf(std::int16_t gate_x, std::int16_t gate_y, std::int16_t sight_range);

// The box that the map reckons a text of `chars` characters to take, its
// baseline at y, its anchor at x ("start", "middle" or "end", as the
// text's text-anchor): each character kTextWidthEm of the font size wide
// (wider than the digits and letters of the common sans-serif faces, bold
// ones too), from kTextAscentEm above the baseline to kTextDescentEm below.
// No two texts that the map shows have boxes that overlap.
inline constexpr double kTextWidthEm = 0.7;
inline constexpr double kTextAscentEm = 0.95;
inline constexpr double kTextDescentEm = 0.25;
struct TextBox {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool Overlaps(const TextBox& other) const {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  }
};
TextBox TextBoxOf(double x, double y, std::size_t chars, double font, std::string_view anchor);

// The picture's y grows downwards.
inline long long Down(int map_y) { return -static_cast<long long>(map_y); }

// What the picture covers, in its own coordinates (y downwards).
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
  void Add(const TextBox& box) {
    Add(box.left, box.top);
    Add(box.right, box.bottom);
  }
  // Text of `chars` characters whose baseline starts at (x, y).
  void AddText(double x, double y, std::size_t chars, double font) {
    Add(TextBoxOf(x, y, chars, font, "start"));
  }
};

// The sizes of marks and texts, all in one unit that follows the extent of
// what stands on the map.
struct MapScale {
  double u, label_font, ship_font, stroke;
  explicit MapScale(double unit)
      : u(unit), label_font(2 * unit), ship_font(1.5 * unit), stroke(0.25 * unit) {}
};

// The scale for what stands on the map within `extent`.
MapScale MapScaleOf(const Extent& extent);

// The size of a gate's mark, and the radius it takes (the star reaches
// further).
inline double GateSize(const MapScale& m) { return 1.2 * m.u; }
inline double GateReach(const MapScale& m, bool ancient) {
  return GateSize(m) * (ancient ? 1.4 : 1);
}
inline double ShipRadius(const MapScale& m) { return 0.7 * m.u; }

// What stands on the map, before any mark or text: the gates, their boxes
// and the ships, and which of the legend's optional rows it needs.
struct MapGeometry {
  Extent extent;
  bool any_blind_box = false, any_other_owner = false, any_ancient = false;
};

MapGeometry GeometryOf(const RunTables& run, const Selection& selection);

// The step of the grid's lines across `marks`, its numbers in `font`.
// Adjacent numbers never touch: the step is wider than the widest number.
long long GridStep(const Extent& marks, double font);

// The first multiple of `step` at or above `value`.
long long FirstMultiple(double value, long long step);

}  // namespace tamor::tamor_messages
