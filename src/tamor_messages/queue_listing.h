// The listing of the queue: the two files, then each entry with its decoded
// text indented beneath it.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>

#include "tamor_messages/pointer_index.h"
#include "tamor_messages/queue_files.h"

namespace tamor::tamor_messages {

inline constexpr const char* kTextIndent = "    ";

// Lists every entry of `index`, or only those for `race` when given.
void WriteListing(std::ostream& out, const QueueFiles& files, const PointerIndex& index,
                  std::optional<std::int16_t> race);

}  // namespace tamor::tamor_messages
