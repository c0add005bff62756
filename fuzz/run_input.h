// The fuzzed game directory: JGCONFIG.HST, UFO.HST, SHIPXY.HST, MESS.EXT and
// MESSPNT.EXT in this order, each as one byte (bit 0: the file exists), two
// bytes of length (little-endian, cut to what is left) and its bytes. Files
// that the input does not reach do not exist.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "support/fake_disk.h"

namespace tamor::fuzzing {

inline constexpr std::array<const char*, 5> kFileNames = {
    "G\\JGCONFIG.HST", "G\\UFO.HST", "G\\SHIPXY.HST", "G\\MESS.EXT", "G\\MESSPNT.EXT"};

using GameFiles = std::array<std::optional<std::string>, 5>;

inline GameFiles DecodeInput(const std::uint8_t* data, std::size_t size) {
  GameFiles files;
  std::size_t at = 0;
  for (auto& file : files) {
    if (at + 3 > size) break;
    const bool exists = (data[at] & 1) != 0;
    std::size_t length = data[at + 1] | static_cast<std::size_t>(data[at + 2]) << 8;
    at += 3;
    if (length > size - at) length = size - at;
    if (exists) file = std::string(reinterpret_cast<const char*>(data + at), length);
    at += length;
  }
  return files;
}

inline std::string EncodeInput(const GameFiles& files) {
  std::string out;
  for (const auto& file : files) {
    const std::size_t length = file ? file->size() : 0;
    out += static_cast<char>(file ? 1 : 0);
    out += static_cast<char>(length & 0xFF);
    out += static_cast<char>(length >> 8);
    if (file) out += *file;
  }
  return out;
}

// The game's files put on an in-memory disk, under their names.
inline void PutFiles(const GameFiles& files, testing::FakeDisk& disk) {
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (files[k]) disk.files[kFileNames[k]].bytes = *files[k];
  }
}

}  // namespace tamor::fuzzing
