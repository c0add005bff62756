// Standard output and standard error on Windows: raw bytes to a file or a
// pipe, the ANSI code page's characters to a console.
#include "platform/windows_standard_streams.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/standard_streams.h"

namespace tamor {

std::wstring ConsoleText(std::string_view bytes) {
  std::wstring wide;
  while (!bytes.empty()) {
    // Whole lines, far below the limit of one call.
    const int size = static_cast<int>(std::min<std::size_t>(bytes.size(), 1u << 24));
    // Each piece is converted twice: a first call without a buffer gives the number of wide
    // characters, the second fills exactly that room at the end of `wide`. With flags 0 an invalid
    // byte does not make the call fail, unlike in WideInCodePage.
    const int wide_size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    if (wide_size <= 0) break;
    const std::size_t at = wide.size();
    wide.resize(at + static_cast<std::size_t>(wide_size));
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data() + at, wide_size);
    bytes.remove_prefix(static_cast<std::size_t>(size));
  }
  return wide;
}

namespace {

// Gives an empty string on success, else the reason. At most 16384 characters go out in a call:
// 40000 are offered as 16384, 16384 and 7232 when each call takes all.
std::string WriteConsole(HANDLE console, std::string_view bytes) {
  const std::wstring wide = ConsoleText(bytes);
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    DWORD put = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1u << 14));
    if (!WriteConsoleW(console, rest.data(), want, &put, nullptr)) {
      return "system error " + std::to_string(GetLastError());
    }
    // A call that succeeds but takes nothing would otherwise repeat forever.
    if (put == 0) return "nothing more is taken";
    rest.remove_prefix(put);
  }
  return {};
}

}  // namespace

std::string WriteStandardText(StandardStream stream, std::string_view bytes) {
  HANDLE out =
      GetStdHandle(stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console handle, so that a file, a pipe or the null device
  // falls through to the raw bytes; the mode itself is not used.
  if (out != nullptr && out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode)) {
    return WriteConsole(out, bytes);
  }
  return WriteStandardStream(stream, bytes);
}

std::string WriteStandardStream(StandardStream stream, std::string_view bytes) {
  HANDLE out =
      GetStdHandle(stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return "no such stream";
  while (!bytes.empty()) {
    DWORD put = 0;
    // WriteFile counts in a DWORD, so the size is capped before the cast; a partial write goes on
    // from the first byte not taken.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(out, bytes.data(), want, &put, nullptr)) {
      const DWORD error = GetLastError();
      // Both errors mean that the pipe's other end is closed; they get a text of their own, which
      // a caller can tell from a real failure.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA) return std::string(kReaderGone);
      return "system error " + std::to_string(error);
    }
    if (put == 0) return "nothing more is taken";
    bytes.remove_prefix(put);
  }
  return {};
}

}  // namespace tamor
