/*
 * Sizes the read of a pointer file from Count and the file length, then parses the bytes read into
 * entries, both under the same limit on whole entries.
 */
#include "tamor_messages/pointer_index.h"

#include <algorithm>

#include "hostdata/le_bytes.h"

namespace tamor::tamor_messages {

namespace {

const unsigned char* At(std::string_view bytes, std::size_t offset) {
  return reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
}

// Entries 1 to Count that the file holds whole.
std::size_t WholeEntries(std::int16_t count, std::uint64_t file_length) {
  // Tested before the unsigned arithmetic below, where a short length would wrap and a negative
  // Count turn huge. Count 3 in a 20-byte file gives 2 entries.
  if (count <= 0 || file_length < kCountSize) return 0;
  const std::uint64_t whole = (file_length - kCountSize) / kEntrySize;
  return static_cast<std::size_t>(
      std::min<std::uint64_t>(whole, static_cast<std::uint64_t>(count)));
}

}  // namespace

std::size_t IndexBytesToRead(std::int16_t count, std::uint64_t file_length) {
  return kCountSize + kEntrySize * WholeEntries(count, file_length);
}

PointerIndex ReadPointerIndex(std::string_view bytes, std::uint64_t file_length) {
  PointerIndex index;
  index.file_length = file_length;
  // Count as the run reads it: what the file lacks reads as zeros.
  unsigned char count[kCountSize] = {};
  std::copy_n(At(bytes, 0), std::min(bytes.size(), kCountSize), count);
  index.count = GetInt16(count);
  // Bounded by the buffer too, so that no entry is read past its end; with under 2 bytes the
  // subtraction would wrap.
  const std::size_t listed =
      std::min(WholeEntries(index.count, file_length),
               bytes.size() < kCountSize ? 0 : (bytes.size() - kCountSize) / kEntrySize);
  for (std::size_t k = 0; k < listed; ++k) {
    const std::size_t at = kCountSize + k * kEntrySize;
    index.entries.push_back({static_cast<int>(k + 1), GetInt16(At(bytes, at)),
                             GetInt32(At(bytes, at + 2)), GetInt16(At(bytes, at + 6))});
  }
  return index;
}

}  // namespace tamor::tamor_messages
