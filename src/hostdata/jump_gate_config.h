// JGCONFIG.HST: the condition for the run, and the sighting range.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ground/text.h"
#include "platform/disk.h"
#include "report/report_line.h"

namespace tamor {

inline constexpr std::size_t kConfigRecordSize = 32;
inline constexpr std::size_t kSightRangeOffset = 8;

// Probes the configuration under MissingConfigHandler (which ends the run when
// it cannot be opened for reading), then gives `sight_range` from bytes 8 and 9.
std::int16_t ReadJumpGateConfig(Report& r, Disk& disk, const Text& game_dir);

}  // namespace tamor
