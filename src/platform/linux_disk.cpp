#include "platform/linux_disk.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "ground/ascii_case.h"
#include "ground/run_error.h"
#include "platform/posix_errors.h"
#include "platform/posix_names.h"
#include "platform/posix_open.h"
#include "platform/standard_streams.h"

// Offsets and lengths of files beyond 2 GiB pass through off_t unchanged.
static_assert(sizeof(off_t) >= 8, "build with large-file support (_FILE_OFFSET_BITS=64)");

namespace tamor {

using posix::Components;
using posix::HasName;
using posix::OpenAt;
using posix::Parent;
using posix::RaiseErrno;
using posix::Reason;
using posix::Rooted;
using posix::SpellLike;

namespace {

constexpr const char* kDeleteText = "delete";

// Whether `name`, relative to `at`, is an entry (a link not followed).
bool ExistsAt(int at, const std::string& name) {
  struct stat st;
  return ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The first entry of a directory in byte order that matches `component`
// regardless of case: the directory `dir`, or the one open as `dir_fd`
// where that is not -1. A directory that is missing or cannot be named
// holds none (the open that follows meets the same and says so); one that
// cannot be listed (no permission to read it) may hold one under any
// spelling: that is a failure, never taken as "no such file".
std::optional<std::string> FirstCaseInsensitiveMatch(const std::string& dir, int dir_fd,
                                                     const std::string& component) {
  const std::string path = dir.empty() ? "." : dir;
  const char* operation = "list the directory";
  const posix::DirectoryNames listed =
      dir_fd >= 0 ? posix::ListDirectory(dir_fd) : posix::ListDirectory(dir);
  if (const int e = listed.open_error; e != 0) {
    if (e == ENOENT || e == ENOTDIR || e == ENAMETOOLONG || e == ELOOP) return std::nullopt;
    RaiseErrno(e, DiskOp::kOpen, path, operation);
  }
  if (listed.read_error != 0) RaiseErrno(listed.read_error, DiskOp::kRead, path, operation);
  return posix::MatchAmong(listed.names, {}, component);
}

// The run error of a file that is not there, in a directory that is.
[[noreturn]] void RaiseFileNotFound(const std::string& path, const char* operation) {
  throw RunError(err::kFileNotFound, ErrorContext{path, 0, operation, Reason(ENOENT)});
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

// Who may write a game directory, as its mode shows: its owner (who may
// always give himself the right), its group where the group may, anyone
// where others may.
struct Writers {
  uid_t owner;
  std::optional<gid_t> group;
  bool anyone;
};

Writers WritersOf(const struct stat& dir) {
  return {dir.st_uid,
          (dir.st_mode & S_IWGRP) != 0 ? std::optional<gid_t>(dir.st_gid) : std::nullopt,
          (dir.st_mode & S_IWOTH) != 0};
}

// Whether every one of `writers` could open what `st` describes himself,
// with the permission bits `user`, `group` and `other` (read, or search),
// as the system judges: the owner's bits for its owner, the group's for its
// group, the others' for the rest. A user's other groups are not known
// here: none is counted on. The run's user and root are no one the file is
// kept from.
bool WritersMay(const struct stat& st, const Writers& writers, mode_t user, mode_t group,
                mode_t other) {
  const mode_t mode = st.st_mode;
  const uid_t self = ::geteuid();
  if (writers.owner != 0 && writers.owner != self &&
      (mode & (st.st_uid == writers.owner ? user : other)) == 0) {
    return false;
  }
  if (writers.group && (mode & (st.st_gid == *writers.group ? group : other)) == 0) return false;
  // Anyone: a member of the file's group as well as any other user.
  if (writers.anyone && ((mode & other) == 0 || (mode & group) == 0)) return false;
  return true;
}

// The path of the file open (O_PATH) as `fd` and described by `st`, as the
// system tells it; else `shown`'s real path where that is the same file;
// none where neither can be had.
std::optional<std::string> RealPathOf(int fd, const struct stat& st, const std::string& shown) {
  std::string path(4096, '\0');
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(self.c_str(), path.data(), path.size());
  if (n > 0 && static_cast<std::size_t>(n) < path.size() && path.front() == '/') {
    path.resize(static_cast<std::size_t>(n));
    return path;
  }
  char* real = ::realpath(shown.empty() ? "." : shown.c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  path = real;
  std::free(real);  // NOLINT(cppcoreguidelines-no-malloc): realpath's own allocation
  struct stat again;
  if (::stat(path.c_str(), &again) != 0 || again.st_dev != st.st_dev || again.st_ino != st.st_ino)
    return std::nullopt;
  return path;
}

// A file reached through a link, symbolic or hard: read only where every
// user who may write the game directory described by `dir` could read that
// same file himself, its own mode and search permission on every directory
// of its path; else a writer could show himself, through the run's log or
// posts, a file that the run's user alone may read. A directory that only
// the run's user may write follows links freely.
bool WritersMayRead(int fd, const struct stat& st, const struct stat& dir,
                    const std::string& shown) {
  const Writers writers = WritersOf(dir);
  if (!writers.group && !writers.anyone && (writers.owner == ::geteuid() || writers.owner == 0))
    return true;
  if (!WritersMay(st, writers, S_IRUSR, S_IRGRP, S_IROTH)) return false;
  const std::optional<std::string> path = RealPathOf(fd, st, shown);
  if (!path) return false;
  for (std::size_t slash = path->rfind('/'); slash != std::string::npos && slash > 0;
       slash = path->rfind('/', slash - 1)) {
    struct stat up;
    if (::stat(path->substr(0, slash).c_str(), &up) != 0 ||
        !WritersMay(up, writers, S_IXUSR, S_IXGRP, S_IXOTH)) {
      return false;
    }
  }
  struct stat root;
  return ::stat("/", &root) == 0 && WritersMay(root, writers, S_IXUSR, S_IXGRP, S_IXOTH);
}

// The rules for what the run may open, as the file itself shows before it
// is opened: a name whose file is neither a regular file nor a directory is
// refused unopened, for opening a device can act on it (a tape rewinds). A
// directory is left to the open and the rules below.
const char* RefusalBeforeOpen(const struct stat& st) {
  if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)) return nullptr;
  return kNotARegularFile;
}

// Once open: a regular file; where it is to be written, one with a write
// permission bit (read-only as on DOS) and no other name, for another link
// to it may lie outside the game. None when the file will do. A text file
// made anew is not refused for its other names: it takes a new file's place
// (ReplacedByNewFile).
const char* Refusal(const struct stat& st, OpenMode mode) {
  if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? kADirectory : kNotARegularFile;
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

// Whether the system lets this process write `entry` of the directory open
// as `dir_fd` ("." for the directory itself; access for the effective
// user); errno tells why not.
bool MayWrite(int dir_fd, const char* entry, int how = W_OK) {
  return ::faccessat(dir_fd, entry, how, AT_EACCESS) == 0;
}

// An open descriptor's file, raising as the open would where it cannot be
// looked at; the descriptor is closed then.
struct stat LookAt(int fd, const std::string& path, const char* operation) {
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int system_error = errno;
    ::close(fd);
    RaiseErrno(system_error, DiskOp::kOpen, path, operation);
  }
  return st;
}

// The look before the first open of a file to be written, at the entry
// itself: no device or FIFO is opened, and a regular file that the rules
// refuse (read-only, more than one name) is refused before its open,
// whoever runs. A name that cannot be looked at is left to the open, which
// tells why.
void LookBeforeWriting(int dir_fd, const std::string& entry, const std::string& path, OpenMode mode,
                       const char* operation) {
  struct stat st;
  if (::fstatat(dir_fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (const char* why = RefusalBeforeOpen(st)) Refuse(path, operation, why);
  if (S_ISREG(st.st_mode)) {
    if (const char* why = Refusal(st, mode)) Refuse(path, operation, why);
  }
}

// The identity of the file `st` describes: its device and inode.
FileId IdOf(const struct stat& st) {
  FileId id;
  id.device = static_cast<std::uint64_t>(st.st_dev);
  auto inode = static_cast<std::uint64_t>(st.st_ino);
  for (std::size_t i = 0; i < 8; ++i, inode >>= 8) id.file[i] = static_cast<std::uint8_t>(inode);
  return id;
}

struct Descriptor {
  int fd = -1;           // none: errno tells why
  bool created = false;  // made by this open, new and empty
  bool looked = false;   // `st` is the file's, as it was found before the open
  struct stat st {};
};

// Opens `entry` of the directory open as `dir_fd` for reading, resolving
// the name once: a descriptor that opens nothing (O_PATH) finds the file,
// the file is looked at, and only a regular file or a directory is then
// opened itself, through that descriptor, so that what is opened is what was
// looked at. A symbolic link is followed, by the rule of WritersMayRead
// for the game directory `game_dir`.
Descriptor OpenLookedAt(int dir_fd, const std::string& entry, const std::string& path,
                        const struct stat& game_dir, const char* operation) {
  Descriptor opened;
  int found = OpenAt(dir_fd, entry.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (found < 0) return opened;
  opened.st = LookAt(found, path, operation);
  bool through_link = false;
  if (S_ISLNK(opened.st.st_mode)) {
    ::close(found);
    found = OpenAt(dir_fd, entry.c_str(), O_PATH | O_CLOEXEC);
    if (found < 0) return opened;
    opened.st = LookAt(found, path, operation);
    through_link = true;
  }
  const auto refuse = [&](const char* why) {
    ::close(found);
    Refuse(path, operation, why);
  };
  if (const char* why = RefusalBeforeOpen(opened.st)) refuse(why);
  if ((through_link || opened.st.st_nlink > 1) &&
      !WritersMayRead(found, opened.st, game_dir, path)) {
    refuse("a link to a file that a user who may write the game directory may not read");
  }
  // The file found, opened itself.
  const std::string self = "/proc/self/fd/" + std::to_string(found);
  const int flags = OpenFlags(OpenMode::kRead);
  opened.fd = OpenAt(AT_FDCWD, self.c_str(), flags);
  if (opened.fd < 0 && errno == ENOENT) {
    // No /proc: the name opened once more, and the file it gives taken only
    // where it is the one looked at.
    opened.fd = OpenAt(dir_fd, entry.c_str(), flags | (through_link ? 0 : O_NOFOLLOW));
    if (opened.fd >= 0) {
      const struct stat again = LookAt(opened.fd, path, operation);
      if (again.st_dev != opened.st.st_dev || again.st_ino != opened.st.st_ino) {
        ::close(opened.fd);
        refuse("a file replaced while it was opened");
      }
    }
  }
  const int system_error = errno;
  ::close(found);
  errno = system_error;
  opened.looked = opened.fd >= 0;
  return opened;
}

}  // namespace

LinuxDisk::LinuxDisk(std::string typed_game_dir, std::chrono::milliseconds lock_wait,
                     FastPaths fast_paths, std::optional<std::string> lock_place)
    : typed_game_dir_(std::move(typed_game_dir)),
      lock_wait_(lock_wait),
      lock_place_(std::move(lock_place)),
      listing_(fast_paths.listing) {}

LinuxDisk::~LinuxDisk() {
  for (std::size_t fd = 0; fd < open_.size(); ++fd) {
    if (open_[fd].path != nullptr) ::close(static_cast<int>(fd));
  }
  lock_.Release();
  for (const auto& [path, dir] : dirs_) ::close(dir.fd);
}

const LinuxDisk::Directory* LinuxDisk::FindDirectory(const std::string& dir) {
  if (auto hit = dirs_.find(dir); hit != dirs_.end()) return &hit->second;
  const int fd =
      OpenAt(AT_FDCWD, dir.empty() ? "." : dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int system_error = errno;
    ::close(fd);
    errno = system_error;
    return nullptr;
  }
  return &dirs_.emplace(dir, Directory{fd, st}).first->second;
}

const LinuxDisk::Directory& LinuxDisk::DirectoryFor(const Resolved& resolved, DiskOp op,
                                                    const char* operation) {
  if (const Directory* dir = FindDirectory(resolved.dir)) return *dir;
  // The file's directory is missing, or cannot be reached: so is the file,
  // and not because it alone is missing.
  RaiseErrno(errno, op, resolved.path, operation);
}

const std::vector<std::string>* LinuxDisk::GameDirEntries(const std::string& dir) {
  return game_dir_locked_ && dir == game_dir_prefix_ ? listing_.Entries() : nullptr;
}

void LinuxDisk::NoteEntry(Resolved& resolved, bool exists) {
  if (!exists) resolved.checked = false;
  if (resolved.in_game_dir) listing_.Note(resolved.entry, exists);
}

bool LinuxDisk::KnownMissing(Resolved& resolved) const {
  return resolved.in_game_dir && listing_.Missing(resolved.entry, resolved.listed);
}

std::optional<std::string> LinuxDisk::Match(const std::string& dir,
                                            const std::vector<std::string>& preferred,
                                            const std::string& component) {
  // The game directory's one listing answers for its entries.
  if (const std::vector<std::string>* entries = GameDirEntries(dir)) {
    return posix::MatchAmong(*entries, preferred, component);
  }
  // A directory the run has open is asked through its descriptor, any other
  // by its path.
  const auto known = dirs_.find(dir);
  const int dir_fd = known != dirs_.end() ? known->second.fd : -1;
  for (const std::string& spelling : preferred) {
    if (dir_fd >= 0 ? ExistsAt(dir_fd, spelling) : ExistsAt(AT_FDCWD, dir + spelling))
      return spelling;
  }
  return FirstCaseInsensitiveMatch(dir, dir_fd, component);
}

std::string LinuxDisk::SpellingOf(const std::string& dir, const std::string& component,
                                  const std::string* typed, bool last, const std::string* partner) {
  if (component == "." || component == "..") return component;
  std::vector<std::string> preferred;
  if (typed != nullptr) preferred.push_back(*typed);
  preferred.push_back(component);
  if (auto match = Match(dir, preferred, component)) return *match;
  // A directory of the game's path that is not there is named as typed.
  if (typed != nullptr) return *typed;
  if (last) {
    std::string chosen = AsciiLowerCase(component);
    if (partner != nullptr) {
      if (auto spelled = Match(dir, {*partner}, *partner)) chosen = SpellLike(component, *spelled);
    }
    return chosen;
  }
  return component;
}

const std::string& LinuxDisk::Resolve(const std::string& name) { return ResolveName(name).path; }

LinuxDisk::Resolved& LinuxDisk::ResolveName(const std::string& name) {
  if (auto hit = resolved_.find(name); hit != resolved_.end()) return hit->second;
  CheckRunName(name);

  const std::vector<std::string> components = Components(name);
  // The game directory's components as typed, where the name lies in it.
  const std::vector<std::string> typed =
      posix::TypedComponentsFor(typed_game_dir_, name, components);

  std::string path = Rooted(name) ? "/" : "";
  std::size_t first = 0;
  // A name in the game directory: its directories as resolved once for the
  // run.
  const bool below_game_dir = game_dir_known_ && components.size() > game_dir_components_ &&
                              name.compare(0, game_dir_name_.size(), game_dir_name_) == 0;
  if (below_game_dir) {
    path = game_dir_prefix_;
    first = game_dir_components_;
  }
  Resolved resolved;
  const auto alike = alike_.find(name);
  const std::string* partner = alike != alike_.end() ? &alike->second : nullptr;
  for (std::size_t i = first; i < components.size(); ++i) {
    const bool last = i + 1 == components.size();
    if (last) resolved.dir = path;
    const std::string spelling =
        SpellingOf(path, components[i], i < typed.size() ? &typed[i] : nullptr, last, partner);
    path += spelling;
    if (last) resolved.entry = spelling;
    if (!last) path += '/';
  }
  if (resolved.entry.empty()) {
    // A directory named by itself ("\" or the current directory): looked up
    // from where it lies.
    resolved.dir = Parent(path);
    resolved.entry = path.substr(resolved.dir.size());
    if (resolved.entry.empty()) resolved.entry = ".";
  }
  resolved.path = std::move(path);
  resolved.in_game_dir = below_game_dir && components.size() == game_dir_components_ + 1 &&
                         resolved.entry != "." && resolved.entry != "..";
  return resolved_.emplace(name, std::move(resolved)).first->second;
}

void LinuxDisk::SpellAlike(const std::string& a, const std::string& b) {
  const auto own = [](const std::string& name) {
    const std::vector<std::string> components = Components(name);
    return components.empty() ? std::string() : components.back();
  };
  alike_[a] = own(b);
  alike_[b] = own(a);
}

void LinuxDisk::UseDirectory(const std::string& name) {
  OpenGameDirectory(name, "open the game directory");
}

void LinuxDisk::OpenGameDirectory(const std::string& name, const char* operation) {
  if (game_dir_known_ && name == game_dir_name_) return;
  const std::string resolved = Resolve(name);
  std::string prefix = resolved;
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  const Directory* dir = FindDirectory(prefix);
  if (dir == nullptr) {
    const int system_error = errno;
    RaiseErrno(system_error, DiskOp::kOpen, resolved.empty() ? "." : resolved, operation);
  }
  // The game directory is there: the names of the run's files lie in it, and
  // its descriptor serves them all.
  game_dir_known_ = true;
  game_dir_name_ = name;
  game_dir_components_ = Components(name).size();
  game_dir_prefix_ = prefix;
  listing_.Reset(dir->fd);
}

void LinuxDisk::LockDirectory(const std::string& name) {
  OpenGameDirectory(name, "open the game directory");
  const std::string& path = Resolve(name);
  // An operator at a terminal is told why nothing happens yet; an unattended
  // run's output stays as it is.
  const auto waiting = [] {
    if (::isatty(STDERR_FILENO) == 1) {
      WriteStandardText(StandardStream::kError, std::string(program_invocation_short_name) +
                                                    ": waiting for the game directory's lock\n");
    }
  };
  lock_.Take(dirs_.at(game_dir_prefix_).st, path.empty() ? "." : path, lock_place_, lock_wait_,
             waiting);
  // Locked, no other run changes it: its one listing may answer for it.
  game_dir_locked_ = true;
}

Disk::Handle LinuxDisk::Open(const std::string& name, OpenMode mode) {
  return *OpenResolved(ResolveName(name), mode, false);
}

std::optional<Disk::Handle> LinuxDisk::OpenIfExists(const std::string& name, OpenMode mode) {
  return OpenResolved(ResolveName(name), mode, true);
}

std::optional<Disk::Handle> LinuxDisk::OpenResolved(Resolved& resolved, OpenMode mode,
                                                    bool missing_is_result) {
  const char* operation = OpenText(mode);
  // The game directory's listing already tells that the file is missing.
  const bool known_missing = KnownMissing(resolved);
  if (known_missing && !Creating(mode) && missing_is_result) return std::nullopt;
  const Directory& dir = DirectoryFor(resolved, DiskOp::kOpen, operation);
  const char* entry = resolved.entry.c_str();
  const int flags = OpenFlags(mode);
  Descriptor opened;
  if (known_missing) {
    errno = ENOENT;  // made at once below where the mode makes it
  } else if (Writing(mode)) {
    // The entry itself, never a link's target (O_NOFOLLOW): looked at before
    // its first open in the run, for a device or a file that the rules
    // refuse is not opened, and checked on its descriptor at every open.
    const bool looked = std::exchange(resolved.looked, false);
    if (!resolved.checked && !looked)
      LookBeforeWriting(dir.fd, resolved.entry, resolved.path, mode, operation);
    opened.fd = OpenAt(dir.fd, entry, flags);
  } else {
    opened = OpenLookedAt(dir.fd, resolved.entry, resolved.path, dir.st, operation);
  }
  for (int attempt = 0; opened.fd < 0 && attempt < 3; ++attempt) {
    const int system_error = errno;
    if (Writing(mode) && (system_error == ELOOP || system_error == EMLINK)) {
      struct stat st;
      if (::fstatat(dir.fd, entry, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) {
        errno = system_error;
        break;
      }
      if (mode != OpenMode::kCreateTruncate) Refuse(resolved.path, operation, "a symbolic link");
      // A text file made anew replaces the link itself; its target is untouched.
      if (::unlinkat(dir.fd, entry, 0) != 0 && errno != ENOENT)
        RaiseErrno(errno, DiskOp::kOpen, resolved.path, operation);
    } else if (!(Creating(mode) && system_error == ENOENT)) {
      errno = system_error;
      break;
    }
    // Missing: made here, never through a link (O_EXCL), and made only once.
    opened = Descriptor{};
    opened.fd = OpenAt(dir.fd, entry, flags | O_CREAT | O_EXCL, 0666);
    opened.created = opened.fd >= 0;
    if (opened.fd < 0 && errno == EEXIST)
      opened.fd = OpenAt(dir.fd, entry, flags);  // made meanwhile
  }
  if (opened.fd < 0) {
    const int system_error = errno;
    RaiseUnlessMissingExpected(resolved, dir.fd, system_error, mode, missing_is_result, operation);
    return std::nullopt;
  }
  return Opened(resolved, dir.fd, opened.fd, opened.looked ? &opened.st : nullptr, opened.created,
                mode, operation);
}

void LinuxDisk::RaiseUnlessMissingExpected(Resolved& resolved, int dir_fd, int system_error,
                                           OpenMode mode, bool missing_is_result,
                                           const char* operation) {
  const std::string& path = resolved.path;
  const bool creating = Creating(mode);
  resolved.checked = false;
  if (system_error == ENOENT) NoteEntry(resolved, false);
  struct stat st;
  if ((system_error == ENXIO || system_error == ENODEV) &&
      ::fstatat(dir_fd, resolved.entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISREG(st.st_mode)) {
    Refuse(path, operation, kNotARegularFile);
  }
  // A missing file in a directory that is there is what the caller expects
  // to meet, or "file not found".
  if (system_error == ENOENT && !creating) {
    if (missing_is_result) return;
    RaiseFileNotFound(path, operation);
  }
  RaiseErrno(system_error, DiskOp::kOpen, path, operation);
}

Disk::Handle LinuxDisk::Opened(Resolved& resolved, int dir_fd, int fd, const struct stat* looked,
                               bool created, OpenMode mode, const char* operation) {
  const std::string& path = resolved.path;
  std::uint64_t length = 0;
  std::optional<FileId> id;
  if (created) {
    // O_CREAT with O_EXCL made a new, empty regular file of one name here:
    // nothing to check.
    NoteEntry(resolved, true);
  } else {
    // Every open's descriptor, the one its reads and writes go through: the
    // file as it was looked at just before its open, or as it is now.
    const struct stat st = looked != nullptr ? *looked : LookAt(fd, path, operation);
    if (const char* why = Refusal(st, mode)) {
      ::close(fd);
      Refuse(path, operation, why);
    }
    if (ReplacedByNewFile(st, mode)) {
      ::close(fd);
      if (::unlinkat(dir_fd, resolved.entry.c_str(), 0) != 0 && errno != ENOENT) {
        RaiseErrno(errno, DiskOp::kOpen, path, operation);
      }
      fd = OpenAt(dir_fd, resolved.entry.c_str(), OpenFlags(mode) | O_CREAT | O_EXCL, 0666);
      if (fd < 0) RaiseErrno(errno, DiskOp::kOpen, path, operation);
    } else {
      id = IdOf(st);
      length = static_cast<std::uint64_t>(st.st_size);
      if (mode == OpenMode::kCreateTruncate && st.st_size != 0) {
        if (::ftruncate(fd, 0) != 0) {
          const int system_error = errno;
          ::close(fd);
          RaiseErrno(system_error, DiskOp::kWrite, path, "empty");
        }
        length = 0;
      }
    }
  }
  resolved.checked = Writing(mode);
  const auto index = static_cast<std::size_t>(fd);
  if (open_.size() <= index) open_.resize(index + 1);
  // The length as the open found it serves until the run writes the file.
  open_[index] = OpenFile{&path, true, length, id};
  return fd;
}

std::size_t LinuxDisk::ReadAt(Handle h, std::uint64_t offset, unsigned char* buf, std::size_t n) {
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

void LinuxDisk::WriteAt(Handle h, std::uint64_t offset, const unsigned char* data, std::size_t n) {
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

const std::string& LinuxDisk::PathOf(Handle h) {
  static const std::string kNone;
  const OpenFile* file = Tracked(h);
  return file != nullptr && file->path != nullptr ? *file->path : kNone;
}

std::uint64_t LinuxDisk::Length(Handle h) {
  OpenFile* file = Tracked(h);
  if (file != nullptr && file->path != nullptr && file->length_known) return file->length;
  struct stat st;
  if (::fstat(h, &st) != 0) RaiseErrno(errno, DiskOp::kLength, PathOf(h), "take the length");
  return static_cast<std::uint64_t>(st.st_size);
}

std::string LinuxDisk::PathShown(Handle h) { return PathOf(h); }

std::optional<FileId> LinuxDisk::IdentityOf(Handle h) {
  if (const OpenFile* file = Tracked(h); file != nullptr && file->id) return file->id;
  struct stat st;
  if (::fstat(h, &st) != 0) RaiseErrno(errno, DiskOp::kLength, PathOf(h), "look at");
  return IdOf(st);
}

void LinuxDisk::Remove(const std::string& name) {
  if (!RemoveResolved(ResolveName(name), false)) {
    RaiseFileNotFound(Resolve(name), kDeleteText);
  }
}

bool LinuxDisk::RemoveIfExists(const std::string& name) {
  return RemoveResolved(ResolveName(name), true);
}

bool LinuxDisk::MayRemove(Resolved& resolved, int dir_fd, bool missing_is_result) {
  const std::string& path = resolved.path;
  struct stat st;
  if (const std::optional<struct stat> looked =
          std::exchange(resolved.removal_look, std::nullopt)) {
    st = *looked;
  } else if (::fstatat(dir_fd, resolved.entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    const int system_error = errno;
    if (system_error == ENOENT) {
      NoteEntry(resolved, false);
      if (missing_is_result) return false;
      RaiseFileNotFound(path, kDeleteText);
    }
    RaiseErrno(system_error, DiskOp::kRemove, path, kDeleteText);
  }
  if (const char* why = RemovalRefusal(st)) Refuse(path, kDeleteText, why);
  // A directory is not a file to delete: the unlink refuses it, and so does
  // its check.
  if (S_ISDIR(st.st_mode)) RaiseErrno(EISDIR, DiskOp::kRemove, path, kDeleteText);
  return true;
}

bool LinuxDisk::RemoveResolved(Resolved& resolved, bool missing_is_result) {
  const std::string& path = resolved.path;
  if (missing_is_result && KnownMissing(resolved)) return false;
  const Directory& dir = DirectoryFor(resolved, DiskOp::kRemove, kDeleteText);
  if (!MayRemove(resolved, dir.fd, missing_is_result)) return false;
  if (::unlinkat(dir.fd, resolved.entry.c_str(), 0) != 0) {
    const int system_error = errno;
    if (system_error == ENOENT) {
      NoteEntry(resolved, false);
      RaiseFileNotFound(path, kDeleteText);
    }
    RaiseErrno(system_error, DiskOp::kRemove, path, kDeleteText);
  }
  NoteEntry(resolved, false);
  return true;
}

void LinuxDisk::Truncate(Handle h, std::uint64_t length) {
  if (OpenFile* file = Tracked(h)) file->length_known = false;
  if (Length(h) <= length) return;
  int result;
  do {
    result = ::ftruncate(h, static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  if (result != 0) RaiseErrno(errno, DiskOp::kWrite, PathOf(h), "shorten");
}

void LinuxDisk::CheckRemove(const std::string& name) {
  Resolved& resolved = ResolveName(name);
  const Directory& dir = DirectoryFor(resolved, DiskOp::kRemove, kDeleteText);
  if (!MayRemove(resolved, dir.fd, false)) return;
  if (!MayWrite(dir.fd, ".", W_OK | X_OK)) {
    RaiseErrno(errno, DiskOp::kRemove, resolved.path, kDeleteText);
  }
}

void LinuxDisk::CheckOpen(const std::string& name, OpenMode mode, bool missing) {
  if (!Writing(mode)) return;
  Resolved& resolved = ResolveName(name);
  const std::string& path = resolved.path;
  const char* operation = OpenText(mode);
  const bool creating = Creating(mode);
  const Directory& dir = DirectoryFor(resolved, DiskOp::kOpen, operation);
  const char* entry = resolved.entry.c_str();
  if (!missing && !KnownMissing(resolved)) {
    struct stat st;
    if (::fstatat(dir.fd, entry, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      // The file there, as the open and the check of its descriptor see it.
      if (const char* why = RefusalBeforeOpen(st)) Refuse(path, operation, why);
      if (S_ISLNK(st.st_mode)) {
        if (mode != OpenMode::kCreateTruncate) Refuse(path, operation, "a symbolic link");
      } else if (S_ISDIR(st.st_mode)) {
        RaiseErrno(EISDIR, DiskOp::kOpen, path, operation);
      } else {
        if (const char* why = Refusal(st, mode)) Refuse(path, operation, why);
        if (!ReplacedByNewFile(st, mode)) {
          if (!MayWrite(dir.fd, entry)) RaiseErrno(errno, DiskOp::kOpen, path, operation);
          return;
        }
      }
      // Replaced by a new file: made in the directory, as a missing one.
    } else if (errno != ENOENT) {
      RaiseErrno(errno, DiskOp::kOpen, path, operation);
    } else if (!creating) {
      return;  // missing: no file to open, none made
    }
  } else if (!creating) {
    return;
  }
  if (!MayWrite(dir.fd, ".", W_OK | X_OK)) RaiseErrno(errno, DiskOp::kOpen, path, operation);
}

void LinuxDisk::LookAheadOfWriting(const std::string& name, bool made_anew) {
  Resolved& resolved = ResolveName(name);
  if (resolved.checked || KnownMissing(resolved)) return;
  const std::string& path = resolved.path;
  const char* operation = OpenText(OpenMode::kReadWrite);
  const Directory& dir = DirectoryFor(resolved, DiskOp::kOpen, operation);
  struct stat st;
  // A name that cannot be looked at is left to the open or the delete, which tell why.
  if (::fstatat(dir.fd, resolved.entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (made_anew && RemovalRefusal(st) == nullptr && !S_ISDIR(st.st_mode)) {
    // The delete takes it away, whatever it is, and only its name. An entry
    // put in its place meanwhile is one its maker could delete himself.
    resolved.removal_look = st;
    return;
  }
  if (const char* why = RefusalBeforeOpen(st)) Refuse(path, operation, why);
  if (S_ISLNK(st.st_mode)) Refuse(path, operation, "a symbolic link");
  if (const char* why = Refusal(st, OpenMode::kReadWrite)) Refuse(path, operation, why);
  resolved.looked = true;
}

std::vector<std::string> LinuxDisk::Spellings(const std::string& name) {
  const Resolved& resolved = ResolveName(name);
  std::vector<std::string> found;
  const auto take = [&](const std::string& entry) {
    if (posix::SameLetters(entry, resolved.entry)) found.push_back(resolved.dir + entry);
  };
  if (const std::vector<std::string>* entries = GameDirEntries(resolved.dir)) {
    for (const std::string& entry : *entries) take(entry);
  } else if (const Directory* dir = FindDirectory(resolved.dir)) {
    for (const std::string& entry : posix::ListDirectory(dir->fd).names) take(entry);
  }
  std::sort(found.begin(), found.end());
  return found;
}

void LinuxDisk::Close(Handle h) {
  const std::string& path = PathOf(h);  // a name's path lives as long as the disk
  if (OpenFile* file = Tracked(h)) *file = OpenFile{};
  // The descriptor is released even when close reports an error; never retried.
  if (::close(h) != 0 && errno != EINTR) RaiseErrno(errno, DiskOp::kClose, path, "close");
}

}  // namespace tamor
