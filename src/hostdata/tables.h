// The gate and ship tables shared by the phases of a run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "ground/run_error.h"

namespace tamor {

inline constexpr int kRaces = 11;
inline constexpr int kGateIds = 99;
inline constexpr int kShipIds = 500;
inline constexpr int kAncientGateId = 1;
inline constexpr std::int16_t kAncientGateOwner = 99;
inline constexpr std::int16_t kAncientPreset = 999;

struct GateEntry {
  std::int16_t owner = 0;
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::array<std::int16_t, kRaces + 1> seen_by{};  // races 1 to 11; [0] unused
};

struct ShipEntry {
  std::int16_t owner = 0;
  std::int16_t x = 0;
  std::int16_t y = 0;
};

// What an `owner` tells of a gate id: 0 means that no gate has it. Any other
// `owner`, a negative one too, is a gate, which the sighting table lists; only
// a gate whose `owner` is above 0 is tested for sightings and reported.
inline bool GateExists(const GateEntry& gate) { return gate.owner != 0; }
inline bool GateCanBeSighted(const GateEntry& gate) { return gate.owner > 0; }
// A ship id holds a ship when its `owner` is above 0 (the ship load enters no
// other); only such a ship sights anything.
inline bool ShipExists(const ShipEntry& ship) { return ship.owner > 0; }
// Only a ship of a race 1 to kRaces sights a gate: `seen_by` has columns for
// those races alone.
inline bool ShipCanSight(const ShipEntry& ship) { return ship.owner >= 1 && ship.owner <= kRaces; }

// Entries by id, 1 to kIds; the caller keeps ids within range. An id
// outside 0 to kIds is an argument out of range: run error 5.
template <typename Entry, int kIds>
class IdTable {
 public:
  Entry& operator[](int id) { return entries_[Index(id)]; }
  const Entry& operator[](int id) const { return entries_[Index(id)]; }
  static bool Holds(int id) { return id >= 1 && id <= kIds; }

 private:
  static std::size_t Index(int id) {
    if (id < 0 || id > kIds) throw RunError(err::kIllegalFunctionCall);
    return static_cast<std::size_t>(id);
  }
  std::array<Entry, kIds + 1> entries_{};
};

using GateTable = IdTable<GateEntry, kGateIds>;
using ShipTable = IdTable<ShipEntry, kShipIds>;

}  // namespace tamor
