// Standard output and standard error as raw bytes, on a POSIX system and on
// Windows.
#include "platform/standard_streams.h"

#include <algorithm>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace tamor {

#ifdef _WIN32

std::string WriteStandardStream(StandardStream stream, std::string_view bytes) {
  HANDLE out =
      GetStdHandle(stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return "no such stream";
  while (!bytes.empty()) {
    DWORD put = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(out, bytes.data(), want, &put, nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA) return std::string(kReaderGone);
      return "system error " + std::to_string(error);
    }
    if (put == 0) return "nothing more is taken";
    bytes.remove_prefix(put);
  }
  return {};
}

#else

std::string WriteStandardStream(StandardStream stream, std::string_view bytes) {
  const int fd = stream == StandardStream::kOutput ? STDOUT_FILENO : STDERR_FILENO;
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno == EPIPE) return std::string(kReaderGone);
    if (put < 0) return std::strerror(errno);
    if (put == 0) return "nothing more is taken";
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return {};
}

#endif

}  // namespace tamor
