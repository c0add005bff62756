// SHIPXY.HST: the positions and owners of ships 1 to 500.
#pragma once

#include <cstddef>

#include "hostdata/host_file.h"
#include "run/run_state.h"

namespace tamor {

inline constexpr std::size_t kShipXyRecordSize = 8;
inline constexpr std::size_t kShipXOffset = 0;
inline constexpr std::size_t kShipYOffset = 2;
inline constexpr std::size_t kShipOwnerOffset = 4;

// " Digesting <GameDir>SHIPXY.HST", then the load of the 500 records.
void LoadShipPhase(RunState& s);
// Reads exactly 500 records; every owner above 0 is a ship.
void LoadShips(RunState& s, HostFile& file);

}  // namespace tamor
