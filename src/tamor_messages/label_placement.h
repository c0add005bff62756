// Where each label of the map goes: beside its mark, clear of every text
// and mark placed before it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "run/run_outcome.h"
#include "tamor_messages/map_scale.h"
#include "tamor_messages/map_selection.h"

namespace tamor::tamor_messages {

// The texts and marks placed so far, which no label may overlap.
// A ship's mark is kept apart: a gate's label that finds no place clear of
// every mark may cover ships' dots (the gates are drawn over the ships),
// never a text.
class Placement {
 public:
  void Take(const TextBox& box) { taken_.push_back(box); }
  void TakeShipMark(const TextBox& box) { ship_marks_.push_back(box); }
  bool Free(const TextBox& box, bool over_ships) const {
    auto overlaps = [&](const TextBox& t) { return t.Overlaps(box); };
    return std::none_of(taken_.begin(), taken_.end(), overlaps) &&
           (over_ships || std::none_of(ship_marks_.begin(), ship_marks_.end(), overlaps));
  }

 private:
  std::vector<TextBox> taken_;
  std::vector<TextBox> ship_marks_;
};

// Where a label goes: its anchor point and which end of it that is.
struct LabelSpot {
  double x = 0, y = 0;
  std::string_view anchor;
  TextBox box;
};

// The first free place for a label of `chars` characters in `font` beside
// a mark of radius `r` at (x, y): to its right, left, above, below, then at
// its four corners. None where each would overlap what is placed already
// (but for ships' marks, where `over_ships`); the place found is taken.
std::optional<LabelSpot> PlaceLabel(Placement& placement, double x, double y, double r,
                                    std::size_t chars, double font, bool over_ships);

// Every mark that the map shows, which no label may cover (but for a
// gate's label over ships' dots, see Placement).
void TakeMarks(const RunTables& run, const Selection& selection, const MapScale& m,
               Placement& placement);

}  // namespace tamor::tamor_messages
