/*
 * Finds room for labels beside the marks of a map. PlaceLabel tries eight spots around a mark and
 * reserves the first free one; TakeMarks reserves the boxes of the selected gates and ships. Both
 * work on the same Placement, so a mark not yet taken cannot keep a label away.
 */
#include "tamor_messages/label_placement.h"

#include <array>
#include <optional>

namespace tamor::tamor_messages {

namespace {

// The box a mark of radius `r` takes, its outline and a little room beside
// it (`room`) included.
TextBox MarkBox(double x, double y, double r, double room) {
  return {x - r - room, y - r - room, x + r + room, y + r + room};
}

}  // namespace

std::optional<LabelSpot> PlaceLabel(Placement& placement, double x, double y, double r,
                                    std::size_t chars, double font, bool over_ships) {
  const double gap = 0.3 * font;
  // A spot's y is the text's baseline. Half of ascent minus descent moves it down from the mark's
  // centre, so that the letters' box is centred there.
  const double middle = (kTextAscentEm - kTextDescentEm) / 2 * font;  // centred on y
  const double above = y - r - gap - kTextDescentEm * font;
  const double below = y + r + gap + kTextAscentEm * font;
  // In order of preference: right, left, above, below, then above and below again with the text
  // starting or ending 0.7 r off centre.
  const std::array<LabelSpot, 8> spots = {{{x + r + gap, y + middle, "start", {}},
                                           {x - r - gap, y + middle, "end", {}},
                                           {x, above, "middle", {}},
                                           {x, below, "middle", {}},
                                           {x + 0.7 * r, above, "start", {}},
                                           {x + 0.7 * r, below, "start", {}},
                                           {x - 0.7 * r, above, "end", {}},
                                           {x - 0.7 * r, below, "end", {}}}};
  for (LabelSpot spot : spots) {
    spot.box = TextBoxOf(spot.x, spot.y, chars, font, spot.anchor);
    if (!placement.Free(spot.box, over_ships)) continue;
    placement.Take(spot.box);
    return spot;
  }
  // No spot was free: nothing has been reserved, and the label goes without a place.
  return std::nullopt;
}

void TakeMarks(const RunTables& run, const Selection& selection, const MapScale& m,
               Placement& placement) {
  for (int g = 1; g <= kGateIds; ++g) {
    const GateEntry& gate = run.gates[g];
    if (!selection.Gate(gate)) continue;
    placement.Take(MarkBox(gate.x, static_cast<double>(Down(gate.y)),
                           GateReach(m, IsAncient(g, gate)), m.stroke));
  }
  for (int s = 1; s <= kShipIds; ++s) {
    const ShipEntry& ship = run.ships[s];
    if (!selection.Ship(ship)) continue;
    placement.TakeShipMark(
        MarkBox(ship.x, static_cast<double>(Down(ship.y)), ShipRadius(m), m.stroke));
  }
}

}  // namespace tamor::tamor_messages
