/*
 * Makes sample games on a Windows disk and turns names between ANSI code page bytes and wide
 * characters. MakeGame creates its directory and works with narrow paths; FillGame expects the
 * directory to exist and goes through the wide Win32 calls, so names outside the code page work
 * there. ReadWide and ExistsWide look at such files afterwards.
 */
#include "support/windows_games.h"

#include <windows.h>

#include <filesystem>
#include <stdexcept>

#include "support/sample_game.h"

namespace tamor::testing {

std::string Native(const std::string& path) {
  return std::filesystem::path(path).make_preferred().string();
}

std::wstring Widen(const std::string& bytes) {
  // The conversion call fails on a length of 0, so empty input is answered first.
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  // The first call only measures. As the length is given outright, no terminating null is counted:
  // 3 ASCII bytes give 3 wide characters.
  const int wide_size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
  if (wide_size <= 0) throw std::runtime_error("not in the code page: " + bytes);
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(), wide_size);
  return wide;
}

std::string InCodePage(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int wide_size = static_cast<int>(wide.size());
  const int size =
      WideCharToMultiByte(CP_ACP, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
  if (size <= 0) throw std::runtime_error("not in the code page");
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), wide_size, bytes.data(), size, nullptr, nullptr);
  return bytes;
}

bool CodePageShows(const std::wstring& wide) {
  BOOL replaced = FALSE;
  const int wide_size = static_cast<int>(wide.size());
  // Without WC_NO_BEST_FIT_CHARS a lookalike letter could stand in for a missing one and leave
  // `replaced` unset.
  const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wide_size,
                                       nullptr, 0, "?", &replaced);
  return size > 0 && !replaced;
}

void FillGame(const std::wstring& dir) {
  for (const auto& [name, bytes] : SampleGameFiles()) {
    const std::wstring path = dir + L"\\" + Widen(name);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot make " + name);
    DWORD put = 0;
    const bool written =
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
        put == bytes.size();
    // Closed before the throw, so a short write leaves no open handle.
    CloseHandle(file);
    if (!written) throw std::runtime_error("cannot write " + name);
  }
}

std::string MakeGame(const TempDir& work, const std::string& name) {
  const std::string game = Native(work.path()) + "\\" + name;
  std::filesystem::create_directory(game);
  for (const auto& [file, bytes] : SampleGameFiles()) WriteFile(game + "\\" + file, bytes);
  return game;
}

std::string CrLf(const std::string& lines) {
  std::string out;
  for (char c : lines) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string ReadWide(const std::wstring& path) {
  // Sharing for reading and writing lets this open succeed beside a handle that is still writing,
  // if that one shares reading.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes;
  char buf[4096];
  DWORD got = 0;
  while (::ReadFile(file, buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
  CloseHandle(file);
  return bytes;
}

bool ExistsWide(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace tamor::testing
