#include "platform/posix_disk.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "ground/run_error.h"
#include "platform/posix_errors.h"
#include "platform/posix_names.h"

// Offsets and lengths of files beyond 2 GiB pass through off_t unchanged.
static_assert(sizeof(off_t) >= 8, "build with large-file support (_FILE_OFFSET_BITS=64)");

namespace tamor {

using posix::Components;
using posix::HasName;
using posix::Lower;
using posix::Parent;
using posix::PartnerOf;
using posix::RaiseErrno;
using posix::Reason;
using posix::Rooted;
using posix::SpellLike;

namespace {

constexpr const char* kDeleteText = "delete";

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The first entry of `dir` in byte order that matches `component` regardless
// of case. A directory that is missing or cannot be named holds none (the
// open that follows meets the same and says so); one that cannot be listed
// (no permission to read it) may hold one under any spelling: that is a
// failure, never taken as "no such file".
std::optional<std::string> FirstCaseInsensitiveMatch(const std::string& dir,
                                                     const std::string& component) {
  const std::string path = dir.empty() ? "." : dir;
  const char* operation = "list the directory";
  const posix::DirectoryNames listed = posix::ListDirectory(dir);
  if (const int e = listed.open_error; e != 0) {
    if (e == ENOENT || e == ENOTDIR || e == ENAMETOOLONG || e == ELOOP) return std::nullopt;
    RaiseErrno(e, DiskOp::kOpen, path, operation);
  }
  if (listed.read_error != 0) RaiseErrno(listed.read_error, DiskOp::kRead, path, operation);
  return posix::MatchAmong(listed.names, {}, component);
}

// The entry of `dir` for `component`: the first of `preferred` spellings
// that exists, else the first case-insensitive match in byte order.
std::optional<std::string> MatchEntry(const std::string& dir,
                                      const std::vector<std::string>& preferred,
                                      const std::string& component) {
  for (const std::string& spelling : preferred) {
    if (Exists(dir + spelling)) return spelling;
  }
  return FirstCaseInsensitiveMatch(dir, component);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The run error of a failed open or delete of `path`. Where the file itself
// may be what is missing, a missing name in a directory that exists is
// "file not found"; otherwise the system's number is mapped as it is.
[[noreturn]] void RaiseForPath(const std::string& path, int system_error, DiskOp op,
                               bool file_may_be_missing, const char* operation) {
  if (system_error == ENOENT && file_may_be_missing && IsDirectory(Parent(path))) {
    throw RunError(err::kFileNotFound, ErrorContext{path, 0, operation, Reason(system_error)});
  }
  RaiseErrno(system_error, op, path, operation);
}

// A name the run may not give on this system: 76, or 68 for a drive letter.
void CheckRunName(const std::string& name) {
  // A drive letter names nothing on this system.
  if (posix::HasDriveLetter(name)) {
    throw RunError(err::kDeviceUnavailable,
                   ErrorContext{name, 0, "", "a drive letter names no drive here"});
  }
  if (name.find_first_of("*?") != std::string::npos) {
    throw RunError(err::kBadFileName, ErrorContext{name, 0, "", "a wildcard in the name"});
  }
  if (name.find('\0') != std::string::npos) {
    throw RunError(err::kBadFileName, ErrorContext{name, 0, "", "a NUL in the name"});
  }
}

int OpenNoInterrupt(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool Writing(OpenMode mode) { return mode != OpenMode::kRead; }
bool Creating(OpenMode mode) {
  return mode == OpenMode::kCreateMissing || mode == OpenMode::kCreateTruncate;
}

// The flags of an open in `mode`.
int OpenFlags(OpenMode mode) {
  // Never waits: a FIFO or device opens at once, and is refused once open.
  int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  switch (mode) {
    case OpenMode::kRead:
      flags |= O_RDONLY;
      break;
    case OpenMode::kReadWrite:
    case OpenMode::kCreateMissing:
      flags |= O_RDWR;
      break;
    case OpenMode::kCreateTruncate:
      flags |= O_WRONLY;
      break;
  }
  // A file to be written is never reached through a link.
  if (Writing(mode)) flags |= O_NOFOLLOW;
  return flags;
}

struct Descriptor {
  int fd = -1;           // none: errno tells why
  bool created = false;  // made by this open, new and empty
};

// Opens `path` in `mode`, making it where the mode creates a missing file
// (at once when the listing already tells it is missing). A link in the
// place of a file to be written is refused, except that a text file made
// anew replaces it.
Descriptor OpenOrCreate(const std::string& path, OpenMode mode, bool known_missing,
                        const char* operation) {
  const int flags = OpenFlags(mode);
  Descriptor opened;
  if (known_missing && Creating(mode)) {
    errno = ENOENT;  // made at once below
  } else {
    opened.fd = OpenNoInterrupt(path, flags);
  }
  for (int attempt = 0; opened.fd < 0 && attempt < 3; ++attempt) {
    const int system_error = errno;
    if (Writing(mode) && (system_error == ELOOP || system_error == EMLINK) && IsLink(path)) {
      if (mode != OpenMode::kCreateTruncate) Refuse(path, operation, "a symbolic link");
      // A text file made anew replaces the link itself; its target is untouched.
      if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        RaiseErrno(errno, DiskOp::kOpen, path, operation);
    } else if (!(Creating(mode) && system_error == ENOENT)) {
      break;
    }
    // Missing: made here, never through a link (O_EXCL), and made only once.
    opened.fd = OpenNoInterrupt(path, flags | O_CREAT | O_EXCL, 0666);
    opened.created = opened.fd >= 0;
    if (opened.fd < 0 && errno == EEXIST)
      opened.fd = OpenNoInterrupt(path, flags);  // made meanwhile
  }
  return opened;
}

// The rules for what the run may open, as a stat shows the file.
//
// Before the open: a name whose file is neither a regular file nor a
// directory is refused unopened, for opening a device can act on it (a tape
// rewinds). A read looks through a link (stat), a write does not (lstat):
// the write's open follows none. A directory and a link are left to the
// open and the rules below.
const char* RefusalBeforeOpen(const struct stat& st) {
  if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)) return nullptr;
  return "not a regular file";
}

// Once open: a regular file; where it is to be written, one with a write
// permission bit (read-only as on DOS) and no other name, for another link
// to it may lie outside the game. None when the file will do. A text file
// made anew is not refused for its other names: it takes a new file's place
// (ReplacedByNewFile).
const char* Refusal(const struct stat& st, OpenMode mode) {
  if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? "a directory" : "not a regular file";
  if (!Writing(mode)) return nullptr;
  if ((st.st_mode & 0222) == 0) return "a read-only file";
  if (st.st_nlink > 1 && mode != OpenMode::kCreateTruncate) return "a file with more than one link";
  return nullptr;
}

// A text file made anew over a file of more than one link: the name is
// unlinked and a new file made under it, the other names' file untouched.
bool ReplacedByNewFile(const struct stat& st, OpenMode mode) {
  return mode == OpenMode::kCreateTruncate && st.st_nlink > 1;
}

// A delete, as lstat shows the file: no link is followed or removed, and
// nothing read-only is deleted.
const char* RemovalRefusal(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) return "a read-only file";
  return nullptr;
}

// The look before an open (RefusalBeforeOpen); a name that cannot be looked
// at is left to the open, which tells why.
void LookBeforeOpen(const std::string& path, OpenMode mode, const char* operation) {
  struct stat st;
  const int looked = Writing(mode) ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st);
  if (looked != 0) return;
  if (const char* why = RefusalBeforeOpen(st)) Refuse(path, operation, why);
}

// The directory a file of `path` is made or deleted in, for the system.
std::string DirectoryOf(const std::string& path) {
  const std::string dir = Parent(path);
  return dir.empty() ? std::string(".") : dir;
}

// Whether the system lets this process write `path` (access for the
// effective user); errno tells why not.
bool MayWrite(const std::string& path, int how = W_OK) {
  return ::faccessat(AT_FDCWD, path.c_str(), how, AT_EACCESS) == 0;
}

// The check of a file found open, not made by the open (Refusal), emptied
// where it is made anew, or made new in place of a file with other names;
// its length then. The descriptor is closed when it fails, and `fd` is the
// new file's where one is made.
std::uint64_t CheckedLength(int& fd, const std::string& path, OpenMode mode,
                            const char* operation) {
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int system_error = errno;
    ::close(fd);
    RaiseErrno(system_error, DiskOp::kOpen, path, operation);
  }
  if (const char* why = Refusal(st, mode)) {
    ::close(fd);
    Refuse(path, operation, why);
  }
  if (ReplacedByNewFile(st, mode)) {
    ::close(fd);
    fd = -1;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      RaiseErrno(errno, DiskOp::kOpen, path, operation);
    }
    fd = OpenNoInterrupt(path, OpenFlags(mode) | O_CREAT | O_EXCL, 0666);
    if (fd < 0) RaiseErrno(errno, DiskOp::kOpen, path, operation);
    return 0;
  }
  std::uint64_t length = static_cast<std::uint64_t>(st.st_size);
  if (mode == OpenMode::kCreateTruncate && st.st_size != 0) {
    if (::ftruncate(fd, 0) != 0) {
      const int system_error = errno;
      ::close(fd);
      RaiseErrno(system_error, DiskOp::kWrite, path, "empty");
    }
    length = 0;
  }
  return length;
}

}  // namespace

PosixDisk::PosixDisk(std::string typed_game_dir, std::chrono::milliseconds lock_wait,
                     FastPaths fast_paths)
    : typed_game_dir_(std::move(typed_game_dir)),
      lock_wait_(lock_wait),
      listing_(fast_paths.listing) {}

PosixDisk::~PosixDisk() {
  for (std::size_t fd = 0; fd < open_.size(); ++fd) {
    if (open_[fd].path != nullptr) ::close(static_cast<int>(fd));
  }
  if (lock_fd_ >= 0) ::close(lock_fd_);  // the lock goes with its descriptor
}

bool PosixDisk::MissingIsExpected(const Resolved& resolved) const {
  // In the game directory, which the run holds locked, or in a directory
  // that exists.
  return (!resolved.entry.empty() && game_dir_known_) || IsDirectory(Parent(resolved.path));
}

const std::vector<std::string>* PosixDisk::GameDirEntries(const std::string& dir) {
  return game_dir_known_ && dir == game_dir_prefix_ ? listing_.Entries() : nullptr;
}

void PosixDisk::NoteEntry(Resolved& resolved, bool exists) {
  if (!exists) resolved.checked = false;
  if (!resolved.entry.empty()) listing_.Note(resolved.entry, exists);
}

bool PosixDisk::KnownMissing(Resolved& resolved) const {
  return !resolved.entry.empty() && listing_.Missing(resolved.entry, resolved.listed);
}

std::optional<std::string> PosixDisk::Match(const std::string& dir,
                                            const std::vector<std::string>& preferred,
                                            const std::string& component) {
  // The game directory's one listing answers for its entries.
  if (const std::vector<std::string>* entries = GameDirEntries(dir)) {
    return posix::MatchAmong(*entries, preferred, component);
  }
  return MatchEntry(dir, preferred, component);
}

std::string PosixDisk::SpellingOf(const std::string& dir, const std::string& component,
                                  const std::string* typed, bool last) {
  if (component == "." || component == "..") return component;
  std::vector<std::string> preferred;
  if (typed != nullptr) preferred.push_back(*typed);
  preferred.push_back(component);
  if (auto match = Match(dir, preferred, component)) return *match;
  if (last) {
    std::string chosen = Lower(component);
    if (const char* partner = PartnerOf(component)) {
      if (auto spelled = Match(dir, {partner}, partner)) chosen = SpellLike(component, *spelled);
    }
    return chosen;
  }
  if (typed != nullptr) return *typed;
  return component;
}

const std::string& PosixDisk::Resolve(const std::string& name) { return ResolveName(name).path; }

PosixDisk::Resolved& PosixDisk::ResolveName(const std::string& name) {
  if (auto hit = resolved_.find(name); hit != resolved_.end()) return hit->second;
  CheckRunName(name);

  const std::vector<std::string> components = Components(name);
  // The game directory's components as typed, where the name lies in it.
  const std::vector<std::string> typed =
      posix::TypedComponentsFor(typed_game_dir_, name, components);

  std::string path = Rooted(name) ? "/" : "";
  std::size_t first = 0;
  // A name in the locked game directory: its directories as resolved once
  // for the run.
  const bool below_game_dir = game_dir_known_ && components.size() > game_dir_components_ &&
                              name.compare(0, game_dir_name_.size(), game_dir_name_) == 0;
  if (below_game_dir) {
    path = game_dir_prefix_;
    first = game_dir_components_;
  }
  for (std::size_t i = first; i < components.size(); ++i) {
    const bool last = i + 1 == components.size();
    path += SpellingOf(path, components[i], i < typed.size() ? &typed[i] : nullptr, last);
    if (!last) path += '/';
  }
  Resolved resolved;
  resolved.path = std::move(path);
  if (below_game_dir && components.size() == game_dir_components_ + 1) {
    resolved.entry = resolved.path.substr(game_dir_prefix_.size());
    if (resolved.entry == "." || resolved.entry == "..") resolved.entry.clear();
  }
  return resolved_.emplace(name, std::move(resolved)).first->second;
}

void PosixDisk::LockDirectory(const std::string& name) {
  const std::string resolved = Resolve(name);
  const bool current_directory = resolved.empty();
  const std::string path = current_directory ? std::string(".") : resolved;
  const char* operation = "open the game directory to lock it";
  const int fd = OpenNoInterrupt(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) RaiseForPath(path, errno, DiskOp::kOpen, false, operation);
  const auto deadline = std::chrono::steady_clock::now() + lock_wait_;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int system_error = errno;
    if (system_error == EINTR) continue;
    if (system_error != EWOULDBLOCK) {
      ::close(fd);
      throw RunError(err::kPermissionDenied, ErrorContext{path, 0, "lock", Reason(system_error)});
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      throw RunError(err::kPermissionDenied,
                     ErrorContext{path, 0, "lock", "another tamor run holds the game directory"});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (lock_fd_ >= 0) ::close(lock_fd_);
  lock_fd_ = fd;
  // The game directory is there: the names of the run's files lie in it, and
  // its path serves them all.
  game_dir_known_ = true;
  game_dir_name_ = name;
  game_dir_components_ = Components(name).size();
  game_dir_prefix_ = current_directory ? "" : path;
  if (!current_directory && game_dir_prefix_.back() != '/') game_dir_prefix_ += '/';
  listing_.Reset(game_dir_prefix_);
}

Disk::Handle PosixDisk::Open(const std::string& name, OpenMode mode) {
  return *OpenResolved(ResolveName(name), mode, false);
}

std::optional<Disk::Handle> PosixDisk::OpenIfExists(const std::string& name, OpenMode mode) {
  return OpenResolved(ResolveName(name), mode, true);
}

std::optional<Disk::Handle> PosixDisk::OpenResolved(Resolved& resolved, OpenMode mode,
                                                    bool missing_is_result) {
  const char* operation = OpenText(mode);
  // The game directory's listing already tells that the file is missing.
  const bool known_missing = KnownMissing(resolved);
  if (known_missing && !Creating(mode) && missing_is_result) return std::nullopt;
  // A name this run has opened before was a regular file then; its
  // descriptor is checked again below in any case.
  if (!resolved.checked && !known_missing) LookBeforeOpen(resolved.path, mode, operation);
  const Descriptor opened = OpenOrCreate(resolved.path, mode, known_missing, operation);
  if (opened.fd < 0) {
    const int system_error = errno;
    RaiseUnlessMissingExpected(resolved, system_error, mode, missing_is_result, operation);
    return std::nullopt;
  }
  return Opened(resolved, opened.fd, opened.created, mode, operation);
}

void PosixDisk::RaiseUnlessMissingExpected(Resolved& resolved, int system_error, OpenMode mode,
                                           bool missing_is_result, const char* operation) {
  const std::string& path = resolved.path;
  const bool creating = Creating(mode);
  resolved.checked = false;
  if (system_error == ENOENT) NoteEntry(resolved, false);
  struct stat st;
  if ((system_error == ENXIO || system_error == ENODEV) && ::lstat(path.c_str(), &st) == 0 &&
      !S_ISREG(st.st_mode)) {
    Refuse(path, operation, "not a regular file");
  }
  // A missing file is what the caller expects to meet.
  if (system_error == ENOENT && missing_is_result && !creating && MissingIsExpected(resolved)) {
    return;
  }
  RaiseForPath(path, system_error, DiskOp::kOpen, !creating, operation);
}

Disk::Handle PosixDisk::Opened(Resolved& resolved, int fd, bool created, OpenMode mode,
                               const char* operation) {
  const std::string& path = resolved.path;
  std::uint64_t length = 0;
  if (created) {
    // O_CREAT with O_EXCL made a new, empty regular file of one name here:
    // nothing to check.
    NoteEntry(resolved, true);
  } else {
    // Every open's descriptor, the one its reads and writes go through.
    length = CheckedLength(fd, path, mode, operation);
  }
  resolved.checked = true;
  const auto index = static_cast<std::size_t>(fd);
  if (open_.size() <= index) open_.resize(index + 1);
  // The length as the open found it serves until the run writes the file.
  open_[index] = OpenFile{&path, true, length};
  return fd;
}

std::size_t PosixDisk::ReadAt(Handle h, std::uint64_t offset, unsigned char* buf, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t got = ::pread(h, buf + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      RaiseErrno(errno, DiskOp::kRead, PathOf(h), "read");
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void PosixDisk::WriteAt(Handle h, std::uint64_t offset, const unsigned char* data, std::size_t n) {
  if (OpenFile* file = Tracked(h)) file->length_known = false;
  std::size_t done = 0;
  while (done < n) {
    ssize_t put = ::pwrite(h, data + done, n - done, static_cast<off_t>(offset + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      RaiseErrno(errno, DiskOp::kWrite, PathOf(h), "write");
    }
    if (put == 0) {
      throw RunError(err::kDiskFull,
                     ErrorContext{PathOf(h), 0, "write", "nothing more was stored"});
    }
    done += static_cast<std::size_t>(put);
  }
}

const std::string& PosixDisk::PathOf(Handle h) {
  static const std::string kNone;
  const OpenFile* file = Tracked(h);
  return file != nullptr && file->path != nullptr ? *file->path : kNone;
}

std::uint64_t PosixDisk::Length(Handle h) {
  OpenFile* file = Tracked(h);
  if (file != nullptr && file->path != nullptr && file->length_known) return file->length;
  struct stat st;
  if (::fstat(h, &st) != 0) RaiseErrno(errno, DiskOp::kLength, PathOf(h), "take the length");
  return static_cast<std::uint64_t>(st.st_size);
}

void PosixDisk::Remove(const std::string& name) {
  if (!RemoveResolved(ResolveName(name), false)) {
    throw RunError(err::kFileNotFound, ErrorContext{Resolve(name), 0, "delete", Reason(ENOENT)});
  }
}

bool PosixDisk::RemoveIfExists(const std::string& name) {
  return RemoveResolved(ResolveName(name), true);
}

bool PosixDisk::MayRemove(Resolved& resolved, bool missing_is_result) {
  const std::string& path = resolved.path;
  if (missing_is_result && KnownMissing(resolved)) return false;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    const int system_error = errno;
    if (system_error == ENOENT) {
      NoteEntry(resolved, false);
      if (missing_is_result && MissingIsExpected(resolved)) return false;
    }
    RaiseForPath(path, system_error, DiskOp::kRemove, true, kDeleteText);
  }
  if (const char* why = RemovalRefusal(st)) Refuse(path, kDeleteText, why);
  // A directory is not a file to delete: the unlink refuses it, and so does
  // its check.
  if (S_ISDIR(st.st_mode)) RaiseForPath(path, EISDIR, DiskOp::kRemove, true, kDeleteText);
  return true;
}

bool PosixDisk::RemoveResolved(Resolved& resolved, bool missing_is_result) {
  const std::string& path = resolved.path;
  const char* operation = kDeleteText;
  if (!MayRemove(resolved, missing_is_result)) return false;
  if (::unlink(path.c_str()) != 0) {
    const int system_error = errno;
    if (system_error == ENOENT) NoteEntry(resolved, false);
    RaiseForPath(path, system_error, DiskOp::kRemove, true, operation);
  }
  NoteEntry(resolved, false);
  return true;
}

void PosixDisk::Truncate(Handle h, std::uint64_t length) {
  if (OpenFile* file = Tracked(h)) file->length_known = false;
  if (Length(h) <= length) return;
  int result;
  do {
    result = ::ftruncate(h, static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  if (result != 0) RaiseErrno(errno, DiskOp::kWrite, PathOf(h), "shorten");
}

void PosixDisk::CheckRemove(const std::string& name) {
  Resolved& resolved = ResolveName(name);
  if (!MayRemove(resolved, false)) return;
  if (!MayWrite(DirectoryOf(resolved.path), W_OK | X_OK)) {
    RaiseForPath(resolved.path, errno, DiskOp::kRemove, true, kDeleteText);
  }
}

void PosixDisk::CheckOpen(const std::string& name, OpenMode mode, bool missing) {
  if (!Writing(mode)) return;
  Resolved& resolved = ResolveName(name);
  const std::string& path = resolved.path;
  const char* operation = OpenText(mode);
  const bool creating = Creating(mode);
  struct stat st;
  if (!missing && !KnownMissing(resolved)) {
    if (::lstat(path.c_str(), &st) == 0) {
      // The file there, as the open and the check of its descriptor see it.
      if (const char* why = RefusalBeforeOpen(st)) Refuse(path, operation, why);
      if (S_ISLNK(st.st_mode)) {
        if (mode != OpenMode::kCreateTruncate) Refuse(path, operation, "a symbolic link");
      } else if (S_ISDIR(st.st_mode)) {
        RaiseForPath(path, EISDIR, DiskOp::kOpen, !creating, operation);
      } else {
        if (const char* why = Refusal(st, mode)) Refuse(path, operation, why);
        if (!ReplacedByNewFile(st, mode)) {
          if (!MayWrite(path)) RaiseForPath(path, errno, DiskOp::kOpen, !creating, operation);
          return;
        }
      }
      // Replaced by a new file: made in the directory, as a missing one.
    } else if (errno != ENOENT) {
      RaiseForPath(path, errno, DiskOp::kOpen, !creating, operation);
    } else if (!creating) {
      return;  // missing: no file to open, none made
    }
  } else if (!creating) {
    return;
  }
  if (!MayWrite(DirectoryOf(path), W_OK | X_OK)) {
    RaiseForPath(path, errno, DiskOp::kOpen, false, operation);
  }
}

std::vector<std::string> PosixDisk::Spellings(const std::string& name) {
  const std::string& path = ResolveName(name).path;
  const std::string dir = Parent(path);
  const std::string own = path.substr(dir.size());
  std::vector<std::string> found;
  const auto take = [&](const std::string& entry) {
    if (posix::SameLetters(entry, own)) found.push_back(dir + entry);
  };
  if (const std::vector<std::string>* entries = GameDirEntries(dir)) {
    for (const std::string& entry : *entries) take(entry);
  } else {
    for (const std::string& entry : posix::ListDirectory(dir).names) take(entry);
  }
  std::sort(found.begin(), found.end());
  return found;
}

void PosixDisk::Close(Handle h) {
  const std::string& path = PathOf(h);  // a name's path lives as long as the disk
  if (OpenFile* file = Tracked(h)) *file = OpenFile{};
  // The descriptor is released even when close reports an error; never retried.
  if (::close(h) != 0 && errno != EINTR) RaiseErrno(errno, DiskOp::kClose, path, "close");
}

}  // namespace tamor
