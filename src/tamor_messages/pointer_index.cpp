#include "tamor_messages/pointer_index.h"

#include <algorithm>

namespace tamor::tamor_messages {

namespace {

unsigned Byte(std::string_view bytes, std::size_t offset) {
  return offset < bytes.size() ? static_cast<unsigned char>(bytes[offset]) : 0U;
}

std::int16_t Int16At(std::string_view bytes, std::size_t offset) {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(Byte(bytes, offset) | (Byte(bytes, offset + 1) << 8)));
}

std::int32_t Int32At(std::string_view bytes, std::size_t offset) {
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < 4; ++i) bits |= std::uint32_t{Byte(bytes, offset + i)} << (8 * i);
  return static_cast<std::int32_t>(bits);
}

// Entries 1 to Count that the file holds whole.
std::size_t WholeEntries(std::int16_t count, std::uint64_t file_length) {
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
  index.count = Int16At(bytes, 0);
  const std::size_t listed =
      std::min(WholeEntries(index.count, file_length),
               bytes.size() < kCountSize ? 0 : (bytes.size() - kCountSize) / kEntrySize);
  for (std::size_t k = 0; k < listed; ++k) {
    const std::size_t at = kCountSize + k * kEntrySize;
    index.entries.push_back({static_cast<int>(k + 1), Int16At(bytes, at), Int32At(bytes, at + 2),
                             Int16At(bytes, at + 6)});
  }
  return index;
}

}  // namespace tamor::tamor_messages
