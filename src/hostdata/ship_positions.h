// SHIPXY.HST: the positions and owners of ships 1 to 500.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ground/text.h"
#include "hostdata/host_file.h"
#include "hostdata/tables.h"
#include "platform/disk.h"

namespace tamor {

inline constexpr std::size_t kShipXyRecordSize = 8;
inline constexpr std::size_t kShipXOffset = 0;
inline constexpr std::size_t kShipYOffset = 2;
inline constexpr std::size_t kShipOwnerOffset = 4;

// The load of the 500 records of SHIPXY.HST (`name`) into the ships; gives
// `ships_found`.
std::int16_t LoadShipFile(Disk& disk, const Text& name, ShipTable& ships);
// Reads exactly 500 records; every owner above 0 is a ship. Gives `ships_found`.
std::int16_t LoadShips(HostFile& file, ShipTable& ships);

}  // namespace tamor
