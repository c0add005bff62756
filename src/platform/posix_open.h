// An open on a POSIX system that goes on after a signal interrupts it.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <cerrno>

namespace tamor::posix {

// openat(2), made again while it is interrupted (EINTR); -1 and errno as
// the system gives them otherwise.
inline int OpenAt(int at, const char* name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::openat(at, name, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace tamor::posix
