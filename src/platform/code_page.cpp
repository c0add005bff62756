#include "platform/code_page.h"

#ifdef _WIN32
#include <windows.h>

#include <climits>
#endif

#include "ground/ascii_case.h"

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
    if (length == 1) c = AsciiUpper(c);
    i += length;
  }
}

bool EndsInSeparator(std::string_view bytes) {
  std::size_t last = bytes.size();
  for (std::size_t i = 0; i < bytes.size(); i += CharacterLength(bytes, i)) last = i;
  return last + 1 == bytes.size() && bytes[last] == '\\';
}

std::string DirectoryAsGiven(std::string_view typed) {
  while (!typed.empty() && typed.front() == ' ') typed.remove_prefix(1);
  while (!typed.empty() && typed.back() == ' ') typed.remove_suffix(1);
  std::string dir(typed);
#ifdef _WIN32
  constexpr char kSeparator = '\\';
#else
  constexpr char kSeparator = '/';
#endif
  if (dir.empty() || (!EndsInSeparator(dir) && dir.back() != '/')) dir += kSeparator;
  return dir;
}

std::optional<std::string> NameInUtf8(std::string_view bytes) {
#ifdef _WIN32
  if (bytes.empty()) return std::string();
  if (bytes.size() > INT_MAX / 4) return std::nullopt;
  const int size = static_cast<int>(bytes.size());
  const int wide_size =
      MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (wide_size <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), wide_size);
  const int utf8_size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
  if (utf8_size <= 0) return std::nullopt;
  std::string utf8(static_cast<std::size_t>(utf8_size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, utf8.data(), utf8_size, nullptr, nullptr);
  return utf8;
#else
  static_cast<void>(bytes);
  return std::nullopt;
#endif
}

}  // namespace tamor
