// The lock that keeps a second run off a game directory, on a POSIX system.
//
// The lock is an advisory lock (flock) on a lock file of the directory's
// own, named for the directory's device and inode, in the system's lock
// directory (the first of /run/lock, /var/lock and /tmp that is a directory
// whose owner is root or this user and that no one else may fill, or sticky
// where others may write). The file is made for the lock with no access for
// anyone but its owner, so a player cannot open it, and deleted by the run
// that holds it before it lets go. A lock file is taken only where it is
// that file alone (one link), private to its owner, and owned by root, the
// game directory's owner or this user; a run as root deletes any other file
// under the name (a player's in a sticky directory included) and makes its
// own, so no other user can hold root's run off a game. A file that cannot
// be opened, or cannot be taken, is waited for up to the given time and then
// raises 70: another process holds the game directory's lock.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

namespace tamor::posix {

// The places a lock file may go, in the order they are tried.
std::vector<std::string> SystemLockPlaces();

class DirectoryLock {
 public:
  DirectoryLock() = default;
  ~DirectoryLock() { Release(); }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  // Takes the lock of the directory that `dir` describes, shown as `shown`
  // in a diagnostic, from the first of `places` that will do; waits up to
  // `wait` for a run that holds it. Raises the run error where it cannot be
  // had. A lock held before is let go first.
  void Take(const struct stat& dir, const std::string& shown,
            const std::vector<std::string>& places, std::chrono::milliseconds wait);
  // Deletes the lock file and lets the lock go; nothing where none is held.
  void Release() noexcept;

 private:
  int fd_ = -1;       // the lock file, locked
  std::string path_;  // its path
};

}  // namespace tamor::posix
