// Names in capitals or in small letters, as the run forms and a host stores
// them: only the ASCII letters change, whatever the locale.
#pragma once

#include <string>

namespace tamor::testing {

inline std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

inline std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

}  // namespace tamor::testing
