// MESS.EXT and MESSPNT.EXT as bytes: the layout of the pointer file, the
// encoding of a text and its decoding. The
// queue (message_queue), which alone reads and writes the files, takes them
// from here.
//
// MESS.EXT is a plain run of encoded texts, with no header, separator or
// terminator; a text is found only through its entry. MESSPNT.EXT holds a
// 2-byte Count and then Count entries of 8 bytes (a MessagePointer):
// Recipient (2), Position counted from 1 in MESS.EXT (4) and Length (2), all
// little-endian two's complement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ground/text.h"
#include "hostdata/tables.h"

namespace tamor {

inline constexpr std::size_t kCountSize = 2;
inline constexpr std::size_t kMessagePointerSize = 8;
// Entry 4,096 at offset 32,762 is the last one a 16-bit Count can index.
inline constexpr std::int16_t kMaxCountBeforePost = 4095;

// A stored byte is the text's code plus this; no code wraps around, so the
// highest code a text may hold is 255 less it.
inline constexpr int kEncodingShift = 13;
inline constexpr int kHighestEncodableCode = 255 - kEncodingShift;
// CR, the line break of every text, as MESS.EXT holds it.
inline constexpr unsigned char kStoredLineBreak = '\r' + kEncodingShift;

struct MessagePointer {
  std::int16_t recipient = 0;
  std::int32_t position = 0;  // of the text's first byte in MESS.EXT, counted from 1
  std::int16_t length = 0;
};

// The entry's 8 bytes at `at`, and back.
void PutMessagePointer(unsigned char* at, const MessagePointer& pointer);
MessagePointer GetMessagePointer(const unsigned char* at);
// Where the entry after `count` entries lies: 2 + 8 x count.
inline std::uint64_t EntryOffset(std::int16_t count) {
  return kCountSize + kMessagePointerSize * static_cast<std::uint64_t>(count);
}

// The stored form of a text, made in place: every code plus kEncodingShift.
// A code above kHighestEncodableCode raises run error 5, and then nothing is
// changed.
void EncodeMessageInPlace(std::string& message);

// The code a stored byte stands for, from -13 to 242: a byte below
// kEncodingShift gives a negative code, which no text encodes.
constexpr int DecodedCode(char stored) {
  return static_cast<unsigned char>(stored) - kEncodingShift;
}

// A stored text decoded: lines split at CR (itself in no line), each a run
// of stored bytes whose codes DecodedCode gives. An empty text has no line;
// a text that ends with CR has an empty last line. `line(std::string_view)`
// is called for each line in order.
template <typename Line>
void ForEachDecodedLine(std::string_view stored, Line&& line) {
  if (stored.empty()) return;
  std::size_t start = 0;
  for (std::size_t k;
       (k = stored.find(static_cast<char>(kStoredLineBreak), start)) != std::string_view::npos;
       start = k + 1) {
    line(stored.substr(start, k - start));
  }
  line(stored.substr(start));
}

// Of the entries 1 to `count`, how many a pointer file of `file_length`
// bytes holds whole.
std::size_t WholeEntries(std::int16_t count, std::uint64_t file_length);
// How many bytes from the start of a pointer file of `file_length` bytes
// hold Count and the entries it claims: never more than 2 + 8 x 32,767.
std::size_t IndexBytesToRead(std::int16_t count, std::uint64_t file_length);

}  // namespace tamor
