/*
 * Converts message pointers and texts to and from their stored bytes, and works out how much of a
 * pointer file is covered by both its Count and its length; no file is touched here.
 */
#include "messages/message_format.h"

#include <algorithm>

#include "ground/run_error.h"
#include "hostdata/le_bytes.h"

namespace tamor {

MessagePointer GetMessagePointer(const unsigned char* at) {
  return {GetInt16(at), GetInt32(at + 2), GetInt16(at + 6)};
}

void PutMessagePointer(unsigned char* at, const MessagePointer& pointer) {
  PutInt16(at, pointer.recipient);
  PutInt32(at + 2, pointer.position);
  PutInt16(at + 6, pointer.length);
}

void EncodeMessageInPlace(std::string& message) {
  // Every code is checked before any is changed.
  unsigned char* bytes = reinterpret_cast<unsigned char*>(message.data());
  const std::size_t n = message.size();
  unsigned highest = 0;
  for (std::size_t k = 0; k < n; ++k) highest = std::max(highest, static_cast<unsigned>(bytes[k]));
  if (highest > kHighestEncodableCode) {
    throw RunError(err::kIllegalFunctionCall,
                   ErrorContext{"", 0, "a character above 242 in a message", ""});
  }
  for (std::size_t k = 0; k < n; ++k)
    bytes[k] = static_cast<unsigned char>(bytes[k] + kEncodingShift);
}

// The smaller of claim and content: a count of 5 in a file of 30 bytes gives (30 - 2) / 8 = 3, the
// last 4 bytes being no whole entry.
std::size_t WholeEntries(std::int16_t count, std::uint64_t file_length) {
  if (count <= 0 || file_length < kCountSize) return 0;
  const std::uint64_t whole = (file_length - kCountSize) / kMessagePointerSize;
  return static_cast<std::size_t>(
      std::min<std::uint64_t>(whole, static_cast<std::uint64_t>(count)));
}

// Gives 2 even for a file shorter than that, so the caller must allow for a short read.
std::size_t IndexBytesToRead(std::int16_t count, std::uint64_t file_length) {
  return kCountSize + kMessagePointerSize * WholeEntries(count, file_length);
}

}  // namespace tamor
