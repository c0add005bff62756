#include "platform/posix_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>
#include <utility>

#include "ground/run_error.h"
#include "platform/posix_errors.h"
#include "platform/posix_names.h"
#include "platform/posix_open.h"

namespace tamor::posix {

namespace {

constexpr const char* kLockText = "lock";
constexpr const char* kLockEnv = "TAMOR_LOCK_DIR";
constexpr std::chrono::milliseconds kPoll{20};
constexpr std::chrono::seconds kSayWaiting{1};
// Links followed on the way to a place, as the system itself allows.
constexpr int kMaxLinks = 40;

// A failure of the lock's place or file: 70 with what is wrong, but for a
// want of descriptors, which is the run's 67 as at any other open.
[[noreturn]] void Fail(const std::string& shown, const std::string& what, int system_error = 0) {
  if (system_error == EMFILE || system_error == ENFILE) {
    throw RunError(RunErrorForErrno(system_error, DiskOp::kOpen),
                   ErrorContext{shown, 0, kLockText, what + ": " + Reason(system_error)});
  }
  throw RunError(err::kPermissionDenied,
                 ErrorContext{shown, 0, kLockText,
                              system_error != 0 ? what + ": " + Reason(system_error) : what});
}

// A descriptor closed when it goes.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// What makes a directory on the way to a place one that another user could
// change (make, rename or delete an entry of it), or none: it must be
// root's or this user's, and sticky where others may write it.
const char* FaultOfAFolderOnTheWay(const struct stat& st, uid_t uid) {
  if (!S_ISDIR(st.st_mode)) return "not a directory";
  if (st.st_uid != 0 && st.st_uid != uid) return "owned by another user";
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)
    return "writable by other users";
  return nullptr;
}

// What makes the place itself one that will not do, or none: this user's
// own directory, writable by no one else.
const char* PlaceFault(const struct stat& st, uid_t uid) {
  if (!S_ISDIR(st.st_mode)) return "not a directory";
  if (st.st_uid != uid) return "owned by another user";
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "writable by other users";
  return nullptr;
}

// The place `place` (an absolute path) as a path with no link in it, its
// last directory made where it is missing; raises where it will not do.
// Each directory on the way is looked at, links followed by hand: as none
// of them may be changed by another user, the path leads to what was
// looked at for as long as the run goes on.
std::string CheckPlace(const std::string& place, const std::string& shown) {
  if (place.empty() || place.front() != '/') Fail(shown, place + ": not an absolute path");
  const uid_t uid = ::geteuid();
  const auto look = [&](const std::string& path, struct stat& st) {
    return ::lstat(path.empty() ? "/" : path.c_str(), &st) == 0;
  };
  struct stat st;
  if (!look("", st)) Fail(shown, "/", errno);
  if (const char* fault = FaultOfAFolderOnTheWay(st, uid)) Fail(shown, place + ": / is " + fault);
  std::vector<std::string> rest = Components(place, "/");
  std::string walked;  // the directories looked at so far, as a path ("": the root)
  int links = 0;
  for (std::size_t next = 0; next < rest.size();) {
    const std::string part = rest[next];
    const bool last = next + 1 == rest.size();
    if (part == "." || part == "..") {
      // The directory itself, or the one above it, both looked at already.
      if (part == "..") walked.erase(std::min(walked.size(), walked.rfind('/')));
      if (last) {
        if (!look(walked, st)) Fail(shown, place, errno);
        if (const char* fault = PlaceFault(st, uid)) Fail(shown, place + ": " + fault);
      }
      ++next;
      continue;
    }
    const std::string here = walked + "/" + part;
    bool found = look(here, st);
    if (!found && errno == ENOENT && last) {
      // The place's own directory, made private; another process of this
      // user's may make it at the same time.
      if (::mkdir(here.c_str(), 0700) != 0 && errno != EEXIST)
        Fail(shown, place + ": cannot be made", errno);
      found = look(here, st);
    }
    if (!found) Fail(shown, last ? place : place + ": " + here, errno);
    if (S_ISLNK(st.st_mode)) {
      // Followed: it lies in a directory that no other user may change.
      if (++links > kMaxLinks) Fail(shown, place, ELOOP);
      std::string target(4096, '\0');
      const ssize_t n = ::readlink(here.c_str(), target.data(), target.size());
      if (n <= 0 || static_cast<std::size_t>(n) >= target.size())
        Fail(shown, place + ": " + here, n < 0 ? errno : ENAMETOOLONG);
      target.resize(static_cast<std::size_t>(n));
      std::vector<std::string> spliced = Components(target, "/");
      spliced.insert(spliced.end(), rest.begin() + static_cast<std::ptrdiff_t>(next) + 1,
                     rest.end());
      rest = std::move(spliced);
      next = 0;
      if (target.front() == '/') walked.clear();
      if (rest.empty()) rest.push_back(".");
      continue;
    }
    if (const char* fault = last ? PlaceFault(st, uid) : FaultOfAFolderOnTheWay(st, uid)) {
      Fail(shown, last ? place + ": " + fault : place + ": " + here + " is " + fault);
    }
    walked = here;
    ++next;
  }
  return walked.empty() ? "/" : walked;
}

std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

std::string LockFileName(const struct stat& dir) {
  return "tamor-" + std::to_string(static_cast<unsigned long long>(dir.st_dev)) + "-" +
         std::to_string(static_cast<unsigned long long>(dir.st_ino)) + ".lock";
}

std::optional<std::string> LockPlaceFor(unsigned uid, const std::optional<std::string>& lock_dir,
                                        const std::optional<std::string>& home) {
  if (lock_dir) return *lock_dir;
  if (uid == 0) return std::string("/run/tamor");
  if (home) return *home + (home->back() == '/' ? "" : "/") + ".tamor";
  return std::nullopt;
}

std::optional<std::string> SystemLockPlace() {
  return LockPlaceFor(::geteuid(), Environment(kLockEnv), Environment("HOME"));
}

void DirectoryLock::Take(const struct stat& dir, const std::string& shown,
                         const std::optional<std::string>& place_path,
                         std::chrono::milliseconds wait, const std::function<void()>& waiting) {
  Release();
  // One place a user: one that will not do ends the run rather than send it
  // to another place, where a second run of the same user might not look.
  if (!place_path) {
    Fail(shown, "no directory for the lock file: HOME is not set, and TAMOR_LOCK_DIR names none");
  }
  const std::string place = CheckPlace(*place_path, shown);
  const std::string path = (place == "/" ? place : place + "/") + LockFileName(dir);
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + wait;
  bool said = false;
  for (;;) {
    Fd fd(OpenAt(AT_FDCWD, path.c_str(),
                 O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
      const int error = errno;
      if (error == ELOOP) Fail(shown, path + ": a symbolic link");
      Fail(shown, path, error);
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) Fail(shown, path, errno);
    // Deleted since it was opened (by hand): the name is made again.
    if (S_ISREG(st.st_mode) && st.st_nlink == 0) continue;
    // Only this user and root could have put anything here: a file that is
    // not this user's private lock file was put there by hand.
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0) {
      Fail(shown, path + ": not a private lock file of this user's");
    }
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      if (error == EINTR) continue;
      if (error != EWOULDBLOCK) {
        throw RunError(err::kPermissionDenied, ErrorContext{shown, 0, kLockText, Reason(error)});
      }
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) {
        RunError e(err::kPermissionDenied, ErrorContext{shown, 0, kLockText,
                                                        "another process holds the game "
                                                        "directory's lock"});
        throw e.MarkTemporary();
      }
      if (!said && now - start >= kSayWaiting) {
        said = true;
        if (waiting) waiting();
      }
      std::this_thread::sleep_for(kPoll);
    }
    // The file stays when the lock goes: its name, in a place that only
    // this user may change, is the lock's for good.
    fd_ = fd.release();
    path_ = path;
    return;
  }
}

void DirectoryLock::Release() noexcept {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

}  // namespace tamor::posix
