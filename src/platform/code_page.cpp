#include "platform/code_page.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tamor {

namespace {

bool IsLeadByte(char c) {
#ifdef _WIN32
  return IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(c)) != FALSE;
#else
  static_cast<void>(c);
  return false;
#endif
}

}  // namespace

std::size_t CharacterLength(std::string_view bytes, std::size_t at) {
  return IsLeadByte(bytes[at]) && at + 1 < bytes.size() ? 2 : 1;
}

void CapitaliseLetters(std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = CharacterLength(bytes, i);
    char& c = bytes[i];
    if (length == 1 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    i += length;
  }
}

bool EndsInSeparator(std::string_view bytes) {
  std::size_t last = bytes.size();
  for (std::size_t i = 0; i < bytes.size(); i += CharacterLength(bytes, i)) last = i;
  return last + 1 == bytes.size() && bytes[last] == '\\';
}

}  // namespace tamor
