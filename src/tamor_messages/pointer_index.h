// MESSPNT.EXT as the host reads it: a 2-byte Count, then Count entries of
// 8 bytes: Recipient (2), Position counted from 1 in MESS.EXT (4), Length (2).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tamor::tamor_messages {

inline constexpr std::size_t kCountSize = 2;
inline constexpr std::size_t kEntrySize = 8;

struct QueueEntry {
  int number = 0;  // 1 for the first entry after Count
  std::int16_t recipient = 0;
  std::int32_t position = 0;
  std::int16_t length = 0;
};

struct PointerIndex {
  std::size_t file_length = 0;
  // Read as the run reads it: a file shorter than 2 bytes gives its bytes
  // followed by zeros.
  std::int16_t count = 0;
  // Entries 1 to Count, as far as the file holds them whole.
  std::vector<QueueEntry> entries;
};

PointerIndex ReadPointerIndex(std::string_view bytes);

}  // namespace tamor::tamor_messages
