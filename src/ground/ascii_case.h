// ASCII capitals: a-z to A-Z, every other byte as it is (no locale, so a
// name's bytes beyond ASCII are never changed).
#pragma once

#include <string>

namespace tamor {

constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline void AsciiUpperInPlace(std::string& bytes) {
  for (char& c : bytes) c = AsciiUpper(c);
}

}  // namespace tamor
