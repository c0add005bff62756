// Standard output of tamor-messages on a POSIX system and on Windows.
#include <algorithm>
#include <string>

#include "tamor_messages/output.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace tamor::tamor_messages {

namespace {

#ifdef _WIN32

// The empty string means success here, and any other result is the reason for the failure.
std::string WriteAll(std::string_view bytes) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return "no standard output";
  while (!bytes.empty()) {
    DWORD put = 0;
    // WriteFile takes a 32-bit length, so a larger view goes out in pieces of at most 1 GiB.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(out, bytes.data(), want, &put, nullptr)) {
      return "system error " + std::to_string(GetLastError());
    }
    // Without this a call that succeeds but takes nothing would repeat forever.
    if (put == 0) return "nothing more is taken";
    bytes.remove_prefix(put);
  }
  return {};
}

#else

std::string WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    // A signal arrived before any byte was written, so the same bytes are tried again.
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return std::strerror(errno);
    if (put == 0) return "nothing more is taken";
    // A write may take only part of the bytes; the rest goes round again.
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return {};
}

#endif

}  // namespace

std::string StandardOutput::Put(std::string_view bytes) {
  // Earlier bytes leave first, which keeps the output in order.
  if (buffer_.size() + bytes.size() > kBufferSize) {
    std::string failure = Flush();
    if (!failure.empty()) return failure;
  }
  // The buffer is empty by now, since any held byte would have forced the flush above.
  if (bytes.size() >= kBufferSize) return WriteAll(bytes);
  buffer_.append(bytes);
  return {};
}

std::string StandardOutput::Flush() {
  std::string failure = WriteAll(buffer_);
  // Cleared after a failure too, so a later Flush does not send the same bytes again.
  buffer_.clear();
  return failure;
}

}  // namespace tamor::tamor_messages
