// A picture of a run's sightings: an SVG 1.1 document with every gate, the
// sight box the run tests around it, every ship the run counts, and a line
// from each gate to each ship that the sighting table names for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostdata/tables.h"
#include "run/run_outcome.h"
#include "sightings/sighting_computation.h"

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

// The whole picture, headed by `game_dir` (GameDir as the run forms it, raw
// bytes). Gates drawn: those with an `owner` other than 0 (the rows
// of the sighting table); a sight box for each with an `owner` above 0 (the
// gates the run tests); ships: those with an `owner` above 0 (the ones the
// run counts). For `race`, what that race's messages tell it: the gates it
// is told of (those it sights, the ancient gate's preset among them) with
// their boxes and its sightings, and its own ships. Map Y grows upwards, as
// on the star map, under a grid of round coordinates numbered along its
// left and bottom edges. Each gate and ship is labelled beside its mark
// where the label overlaps no other text nor mark (a gate's label may cover
// ships' dots where it finds no other place); else its label is only in its
// title, which shows where the pointer rests on it.
std::string SightingMapSvg(std::string_view game_dir, const RunTables& run,
                           std::optional<std::int16_t> race = std::nullopt);

}  // namespace tamor::tamor_messages
