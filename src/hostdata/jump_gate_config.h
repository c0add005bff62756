// JGCONFIG.HST: the condition for the run, and the sighting range.
#pragma once

#include <cstddef>

#include "run/run_state.h"

namespace tamor {

inline constexpr std::size_t kConfigRecordSize = 32;
inline constexpr std::size_t kSightRangeOffset = 8;

// Probes the configuration under MissingConfigHandler (which ends the run when
// it cannot be opened for reading), then sets SightRange from bytes 8 and 9.
void ReadJumpGateConfig(RunState& s);

}  // namespace tamor
