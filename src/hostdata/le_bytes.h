// Little-endian two's-complement fields of the host's binary records.
#pragma once

#include <cstdint>

namespace tamor {

inline std::int16_t GetInt16(const unsigned char* p) {
  // The bytes FE FF join to 0xFFFE, which the signed cast turns into -2.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

inline std::int32_t GetInt32(const unsigned char* p) {
  std::uint32_t bits = 0;
  // Widened to unsigned before the shift, so a top byte of 0x80 or more cannot overflow a signed
  // int.
  for (int i = 0; i < 4; ++i) bits |= std::uint32_t{p[i]} << (8 * i);
  return static_cast<std::int32_t>(bits);
}

inline void PutInt16(unsigned char* p, std::int16_t value) {
  // Shifting the unsigned bits avoids shifting a negative value.
  const auto bits = static_cast<std::uint16_t>(value);
  p[0] = static_cast<unsigned char>(bits & 0xFF);
  p[1] = static_cast<unsigned char>(bits >> 8);
}

inline void PutInt32(unsigned char* p, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>((bits >> (8 * i)) & 0xFF);
}

}  // namespace tamor
