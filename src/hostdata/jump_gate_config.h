// JGCONFIG.HST: the condition for the run, and the sighting range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "ground/text.h"
#include "platform/disk.h"

namespace tamor {

inline constexpr std::size_t kConfigRecordSize = 32;
inline constexpr std::size_t kSightRangeOffset = 8;

// `sight_range`, from bytes 8 and 9 of the configuration `name`; none when
// the file cannot be opened for reading (probed first, never created).
std::optional<std::int16_t> ReadSightRange(Disk& disk, const Text& name);

}  // namespace tamor
