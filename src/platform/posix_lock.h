// The lock that keeps a second run off a game directory, on a POSIX system.
//
// The lock is an advisory lock (flock) on a lock file named for the game
// directory's device and inode, in a place that no user but the run's own
// (and root) may change: no other user can make, rename or delete an entry
// there, so none can take the lock, hold it, or put anything under its name.
// The place is TAMOR_LOCK_DIR where the environment names one; else, for
// root, /run/tamor; for any other user, .tamor in his home directory. The
// last directory of the place is made (0700) where it is missing. Every
// directory on the way to it is looked at, links followed by hand: each must
// be root's or the user's (the root included), and one that others may
// write must be sticky; the
// place itself must be the user's own and writable by no one else. A place
// that will not do, or a lock file there that is not the user's private
// file, ends the run at once with 70 and a line that names it and what is
// wrong: nothing another user made is followed, opened or waited on.
//
// Runs of one user on one game wait for each other; runs of different users
// (root's and a host account's) lock in different places and do not.
//
// The lock file is made with no access for anyone but its owner, and stays
// when the lock goes (one small file a game). A lock held by another
// run is waited for up to the given time; a lock not had by then raises 70,
// another process holds the game directory's lock, marked as a failure that
// may pass (RunError::temporary).
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace tamor::posix {

// The place of the lock files of a process of the effective user `uid`
// whose environment gives `lock_dir` (TAMOR_LOCK_DIR) and `home` (HOME),
// each none where unset or empty; none where there is none.
std::optional<std::string> LockPlaceFor(unsigned uid, const std::optional<std::string>& lock_dir,
                                        const std::optional<std::string>& home);
// The same for this process.
std::optional<std::string> SystemLockPlace();

// The name of the lock file of the directory that `dir` describes, in its
// place: "tamor-DEVICE-INODE.lock".
std::string LockFileName(const struct stat& dir);

class DirectoryLock {
 public:
  DirectoryLock() = default;
  ~DirectoryLock() { Release(); }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  // Takes the lock of the directory that `dir` describes, shown as `shown`
  // in a diagnostic, in `place` (see SystemLockPlace); waits up to
  // `wait` for a run that holds it, calling `waiting` once where the wait
  // lasts a second. Raises the run error where it cannot be had. A lock
  // held before is let go first.
  void Take(const struct stat& dir, const std::string& shown,
            const std::optional<std::string>& place, std::chrono::milliseconds wait,
            const std::function<void()>& waiting = {});
  // Lets the lock go; nothing where none is held.
  void Release() noexcept;
  // The lock file's path while the lock is held.
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;       // the lock file, locked
  std::string path_;  // its path
};

}  // namespace tamor::posix
