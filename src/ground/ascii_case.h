// ASCII case: a-z to A-Z and back, every other byte as it is (no locale, so
// a name's bytes beyond ASCII are never changed).
#pragma once

#include <string>

namespace tamor {

constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline void AsciiUpperInPlace(std::string& bytes) {
  for (char& c : bytes) c = AsciiUpper(c);
}

// The bytes in capitals, and in small letters.
inline std::string AsciiUpperCase(std::string bytes) {
  AsciiUpperInPlace(bytes);
  return bytes;
}

inline std::string AsciiLowerCase(std::string bytes) {
  for (char& c : bytes) c = AsciiLower(c);
  return bytes;
}

}  // namespace tamor
