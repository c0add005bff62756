// MESSPNT.EXT as the host reads it: a 2-byte Count, then Count entries of
// 8 bytes: Recipient (2), Position counted from 1 in MESS.EXT (4), Length (2).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "hostdata/tables.h"
#include "messages/message_files.h"

namespace tamor::tamor_messages {

inline constexpr std::size_t kCountSize = 2;
inline constexpr std::size_t kEntrySize = kMessagePointerSize;
inline constexpr int kFirstRace = 1;
inline constexpr int kLastRace = kRaces;

struct QueueEntry {
  int number = 0;  // 1 for the first entry after Count
  std::int16_t recipient = 0;
  std::int32_t position = 0;
  std::int16_t length = 0;
  // Filled from MESS.EXT: whether the whole text lies within the file, and
  // then a hash of its bytes (texts are compared by length and hash).
  bool text_whole = false;
  std::uint64_t text_hash = 0;
};

struct PointerIndex {
  std::uint64_t file_length = 0;
  // Read as the run reads it: a file shorter than 2 bytes gives its bytes
  // followed by zeros.
  std::int16_t count = 0;
  // Entries 1 to Count, as far as the file holds them whole.
  std::vector<QueueEntry> entries;
};

// How many bytes from the start of a pointer file of `file_length` bytes
// hold Count and the entries it claims: never more than 2 + 8 x 32,767.
std::size_t IndexBytesToRead(std::int16_t count, std::uint64_t file_length);

// `bytes` are the file's first bytes, at least as many as IndexBytesToRead
// asks for (fewer only when the file is shorter).
PointerIndex ReadPointerIndex(std::string_view bytes, std::uint64_t file_length);

}  // namespace tamor::tamor_messages
