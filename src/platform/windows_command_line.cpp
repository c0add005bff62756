// The program's arguments as Windows hands them over: the command line in
// wide characters.
#include <windows.h>
// windows.h first: shellapi.h builds on it.
#include <shellapi.h>

#include <climits>
#include <cwchar>

#include "platform/command_line.h"

namespace tamor {

namespace {

// A wide-character argument in the ANSI code page, without best fit. A code
// page that takes no such flag (UTF-8) shows every character exactly.
std::string InCodePage(const wchar_t* arg) {
  const std::size_t length = std::wcslen(arg);
  if (length == 0) return {};
  if (length > INT_MAX / 4) return "?";
  const int wide_size = static_cast<int>(length);
  DWORD flags = WC_NO_BEST_FIT_CHARS;
  const char* replacement = "?";
  int size = WideCharToMultiByte(CP_ACP, flags, arg, wide_size, nullptr, 0, replacement, nullptr);
  if (size <= 0) {
    flags = WC_ERR_INVALID_CHARS;
    replacement = nullptr;
    size = WideCharToMultiByte(CP_ACP, flags, arg, wide_size, nullptr, 0, nullptr, nullptr);
  }
  if (size <= 0) return "?";
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, flags, arg, wide_size, bytes.data(), size, replacement, nullptr);
  return bytes;
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(InCodePage(wide[i]));
  LocalFree(wide);
  // "/?" alone asks a Windows program for its help, which is --help here;
  // it can name no file ("?" is a wildcard).
  if (args.size() == 1 && args[0] == "/?") args[0] = "--help";
  return args;
}

std::optional<std::string> TypedCommandTail() {
  const wchar_t* line = GetCommandLineW();
  if (line == nullptr) return std::nullopt;
  // The program's name, as the system's own parsing ends it: a name that
  // starts with `"` at the next `"`, any other at the first blank or tab.
  const wchar_t* at = line;
  if (*at == L'"') {
    ++at;
    while (*at != L'\0' && *at != L'"') ++at;
    if (*at == L'"') ++at;
  } else {
    while (*at != L'\0' && *at != L' ' && *at != L'\t') ++at;
  }
  if (*at == L' ' || *at == L'\t') ++at;
  if (std::wcschr(at, L'"') != nullptr) return std::nullopt;
  return InCodePage(at);
}

}  // namespace tamor
