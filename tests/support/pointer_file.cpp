/*
 * Reads a message pointer file back into numbers and fetches the text an entry points to, so that
 * tests can check what was queued. ParsePointerFile yields the entries, EntryBytes cuts one
 * entry's stored bytes out of the message file, and Decoded turns those into readable text.
 */
#include "support/pointer_file.h"

#include <stdexcept>

namespace tamor::testing {

namespace {

std::uint32_t Unsigned(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t b = 0; b < width; ++b) {
    // Without the cast to unsigned char, a byte of 128 or more could be sign-extended and spoil
    // the higher bits.
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + b])) << (8 * b);
  }
  return value;
}

std::int16_t Int16(std::string_view bytes, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(Unsigned(bytes, at, 2)));
}

}  // namespace

PointerFile ParsePointerFile(std::string_view bytes) {
  PointerFile file;
  if (bytes.size() < 2) return file;
  // The count is kept as stored and not compared with the entries, which come from the file's
  // size: 21 bytes give two entries, and the last 3 bytes are ignored.
  file.count = Int16(bytes, 0);
  for (std::size_t at = 2; at + 8 <= bytes.size(); at += 8) {
    file.entries.push_back({Int16(bytes, at), static_cast<std::int32_t>(Unsigned(bytes, at + 2, 4)),
                            Int16(bytes, at + 6)});
  }
  return file;
}

std::string EntryBytes(const std::string& mess, const PointerEntry& entry) {
  // Position is tested first so that taking 1 from it cannot wrap around. Position 11 with length
  // 5 covers offsets 10 to 14 and needs 15 bytes.
  if (entry.position < 1 || entry.length < 0 ||
      static_cast<std::size_t>(entry.position) - 1 + static_cast<std::size_t>(entry.length) >
          mess.size()) {
    throw std::out_of_range("entry at " + std::to_string(entry.position) + " of length " +
                            std::to_string(entry.length) + " beyond MESS.EXT's " +
                            std::to_string(mess.size()) + " bytes");
  }
  return mess.substr(static_cast<std::size_t>(entry.position) - 1,
                     static_cast<std::size_t>(entry.length));
}

std::string Decoded(std::string_view stored) {
  std::string text(stored);
  // The shift wraps around within a byte, so 5 becomes 248, and Encoded brings it back to 5.
  for (char& c : text) c = static_cast<char>(static_cast<unsigned char>(c) - 13);
  return text;
}

std::string Encoded(std::string_view text) {
  std::string stored(text);
  for (char& c : stored) c = static_cast<char>(static_cast<unsigned char>(c) + 13);
  return stored;
}

}  // namespace tamor::testing
