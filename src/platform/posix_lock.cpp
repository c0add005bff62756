#include "platform/posix_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "ground/run_error.h"
#include "platform/posix_errors.h"
#include "platform/posix_open.h"

namespace tamor::posix {

namespace {

constexpr const char* kLockText = "lock";
constexpr std::chrono::milliseconds kPoll{20};
// How often a name found taken by a file that will not do is cleared before
// the run gives up: each time, another process put a file there again.
constexpr int kClearings = 8;

// A lock directory that no other user can fill with files of their own
// choosing, or whose sticky bit keeps their files from anyone else's.
bool WillDo(const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return false;
  if (st.st_uid != 0 && st.st_uid != ::geteuid()) return false;
  return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (st.st_mode & S_ISVTX) != 0;
}

// The first of `places` that will do; raises 70 where none does. The
// place is one that only its owner (root, or this user) could swap, so it
// is named by its path.
std::string PlaceOf(const std::vector<std::string>& places, const std::string& shown) {
  for (const std::string& place : places) {
    struct stat st;
    if (::stat(place.c_str(), &st) == 0 && WillDo(st)) return place;
  }
  throw RunError(err::kPermissionDenied,
                 ErrorContext{shown, 0, kLockText, "no directory for the lock file"});
}

// Whether the lock file open as `st` is one a run may take: the file alone,
// private to its owner, owned by root, the game directory's owner or this user.
bool MayTake(const struct stat& st, const struct stat& dir) {
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || (st.st_mode & 077) != 0) return false;
  return st.st_uid == 0 || st.st_uid == dir.st_uid || st.st_uid == ::geteuid();
}

std::string LockName(const struct stat& dir) {
  return "tamor-" + std::to_string(static_cast<unsigned long long>(dir.st_dev)) + "-" +
         std::to_string(static_cast<unsigned long long>(dir.st_ino)) + ".lock";
}

}  // namespace

std::vector<std::string> SystemLockPlaces() { return {"/run/lock", "/var/lock", "/tmp"}; }

void DirectoryLock::Take(const struct stat& dir, const std::string& shown,
                         const std::vector<std::string>& places, std::chrono::milliseconds wait) {
  Release();
  const std::string path = PlaceOf(places, shown) + "/" + LockName(dir);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  const auto give_up = [&](int error, const char* why) {
    throw RunError(err::kPermissionDenied,
                   ErrorContext{shown, 0, kLockText, why != nullptr ? why : Reason(error)});
  };
  // Waits a moment where time is left; else the lock cannot be had, and
  // `fd`, where one is open, is closed.
  const auto wait_or_give_up = [&](int fd) {
    if (std::chrono::steady_clock::now() >= deadline) {
      if (fd >= 0) ::close(fd);
      give_up(0, "another process holds the game directory's lock");
    }
    std::this_thread::sleep_for(kPoll);
  };
  const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int clearings = 0;
  for (;;) {
    // Made where it is missing, never through a link (O_NOFOLLOW).
    const int fd = OpenAt(AT_FDCWD, path.c_str(), flags | O_CREAT, 0600);
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) != 0) {
      const int error = errno;
      ::close(fd);
      give_up(error, nullptr);
    }
    if (fd < 0 || !MayTake(st, dir)) {
      const int error = fd < 0 ? errno : 0;
      if (fd >= 0) ::close(fd);
      if (error != 0 && error != EACCES && error != EPERM && error != ELOOP)
        give_up(error, nullptr);
      // Another user's file, or a link, in the lock's place: cleared where
      // this run may (root), else waited for.
      if (clearings < kClearings && ::unlink(path.c_str()) == 0) {
        ++clearings;
        continue;
      }
      wait_or_give_up(-1);
      continue;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      if (error == EINTR) continue;
      if (error != EWOULDBLOCK) {
        ::close(fd);
        give_up(error, nullptr);
      }
      wait_or_give_up(fd);
    }
    // Still the file of that name: the run that held it may have deleted it
    // before letting go.
    struct stat now;
    if (::lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
      fd_ = fd;
      path_ = path;
      return;
    }
    ::close(fd);
  }
}

void DirectoryLock::Release() noexcept {
  if (fd_ < 0) return;
  ::unlink(path_.c_str());  // while still held: a run waiting for it then takes a new one
  ::close(fd_);
  fd_ = -1;
}

}  // namespace tamor::posix
