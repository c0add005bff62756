// Standard output and standard error on a POSIX system: raw bytes.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/standard_streams.h"

namespace tamor {

// Returns an empty string once all bytes are written, else the reason it stopped; bytes written
// before a failure stay written.
std::string WriteStandardStream(StandardStream stream, std::string_view bytes) {
  const int fd = stream == StandardStream::kOutput ? STDOUT_FILENO : STDERR_FILENO;
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno == EPIPE) return std::string(kReaderGone);
    if (put < 0) return std::strerror(errno);
    // Without this, a write that takes nothing would repeat forever.
    if (put == 0) return "nothing more is taken";
    // A write may take only part; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return {};
}

std::string WriteStandardText(StandardStream stream, std::string_view bytes) {
  return WriteStandardStream(stream, bytes);
}

}  // namespace tamor
