// What the map shows: every gate and ship the run's tables hold, or what
// one race's messages tell it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "hostdata/tables.h"

namespace tamor::tamor_messages {

struct Selection {
  std::optional<std::int16_t> race;
  bool Gate(const GateEntry& gate) const {
    if (!race) return GateExists(gate);
    return GateCanBeSighted(gate) && gate.seen_by[static_cast<std::size_t>(*race)] != 0;
  }
  bool Ship(const ShipEntry& ship) const {
    return ShipExists(ship) && (!race || ship.owner == *race);
  }
  bool Race(int r) const { return !race || r == *race; }
};

// Gate 1 with the owner that marks the ancient gate.
inline bool IsAncient(int gate_id, const GateEntry& gate) {
  return gate_id == kAncientGateId && gate.owner == kAncientGateOwner;
}

}  // namespace tamor::tamor_messages
