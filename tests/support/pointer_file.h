// MESSPNT.EXT read back as the host reads it: Count, then 8-byte entries of
// recipient, position (from 1) and length in MESS.EXT, all little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tamor::testing {

struct PointerEntry {
  std::int16_t recipient = 0;
  std::int32_t position = 0;
  std::int16_t length = 0;
  bool operator==(const PointerEntry&) const = default;
};

struct PointerFile {
  std::int16_t count = 0;             // 0 when the file is shorter than its Count
  std::vector<PointerEntry> entries;  // every whole entry present, counted or not
};

PointerFile ParsePointerFile(std::string_view bytes);

// The bytes of MESS.EXT that an entry points to; throws when they are not all there.
std::string EntryBytes(const std::string& mess, const PointerEntry& entry);
// A message's text: 13 less than each stored code.
std::string Decoded(std::string_view stored);
// The stored bytes of a text: 13 more than each code (a CR is stored as 26).
std::string Encoded(std::string_view text);

}  // namespace tamor::testing
