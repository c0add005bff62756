#include "platform/windows_text.h"

#include <windows.h>

#include <climits>

namespace tamor {

std::optional<std::wstring> WideInCodePage(std::string_view bytes) {
  if (bytes.empty()) return std::wstring();
  if (bytes.size() > INT_MAX) return std::nullopt;
  const int size = static_cast<int>(bytes.size());
  // A byte or a pair that the code page has no character for (a lead
  // byte without its trail byte) fails, rather than becoming the code
  // page's default character, which would name another file.
  const int wide_size =
      MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (wide_size <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(),
                          wide_size) != wide_size) {
    return std::nullopt;
  }
  return wide;
}

std::optional<std::string_view> SystemPrefix(std::string_view name) {
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (name.size() < 4 || !separator(name[3])) return std::nullopt;
  if (separator(name[0]) && separator(name[1]) && name[2] == '?') return "\\\\?\\";
  if (separator(name[0]) && separator(name[1]) && name[2] == '.') return "\\\\.\\";
  if (separator(name[0]) && name[1] == '?' && name[2] == '?') return "\\??\\";
  return std::nullopt;
}

std::wstring FullPath(const std::wstring& wide) {
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return {};
  full.resize(length);
  return full;
}

}  // namespace tamor
