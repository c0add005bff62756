#include "platform/posix_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "run/run_error.h"

namespace tamor {

int RunErrorForErrno(int system_error, DiskOp op) {
  if (op == DiskOp::kLength) return err::kBadRecordNumber;
  const bool opening = op == DiskOp::kOpen || op == DiskOp::kRemove;
  switch (system_error) {
    case ENOENT:
    case ENOTDIR:
      return err::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EBADF:
      return err::kPathFileAccess;
    case EROFS:
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
      return err::kPermissionDenied;
    case ENAMETOOLONG:
    case ELOOP:
      return err::kBadFileName;
    case EINVAL:
      return opening ? err::kBadFileName : err::kDeviceFailure;
    case EMFILE:
    case ENFILE:
      return err::kTooManyFiles;
    case ENOSPC:
    case EDQUOT:
      return opening ? err::kTooManyFiles : err::kDiskFull;
    case EFBIG:
      return err::kDiskFull;
    case EIO:
      return err::kDeviceFailure;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return err::kDiskNotReady;
    case EMEDIUMTYPE:
      return err::kDiskMediaError;
    default:
      return (op == DiskOp::kWrite || op == DiskOp::kClose) ? err::kDeviceFailure
                                                              : err::kPathFileAccess;
  }
}

namespace {

[[noreturn]] void Raise(DiskOp op) { throw RunError(RunErrorForErrno(errno, op)); }

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameLetters(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s) c = FoldCase(c);
  return s;
}

// The entry of `dir` that matches `component`: the exact name when it exists,
// else the first case-insensitive match in byte order.
std::optional<std::string> MatchEntry(const std::string& dir, const std::string& component) {
  struct stat st;
  if (::lstat((dir + component).c_str(), &st) == 0) return component;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* e = ::readdir(d)) {
    std::string entry = e->d_name;
    if (SameLetters(entry, component) && (!best || entry < *best)) best = entry;
  }
  ::closedir(d);
  return best;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Parent(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The run error of a failed open or delete of `path`. Where the file itself
// may be what is missing, a missing name in a directory that exists is
// "file not found"; otherwise the system's number is mapped as it is.
[[noreturn]] void RaiseForPath(const std::string& path, int system_error, DiskOp op,
                               bool file_may_be_missing) {
  if (system_error == ENOENT && file_may_be_missing && IsDirectory(Parent(path))) {
    throw RunError(err::kFileNotFound);
  }
  throw RunError(RunErrorForErrno(system_error, op));
}

}  // namespace

std::string PosixDisk::Resolve(const std::string& name) {
  if (auto hit = resolved_.find(name); hit != resolved_.end()) return hit->second;
  // A drive letter names nothing on this system.
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    throw RunError(err::kDeviceUnavailable);
  }
  if (name.find_first_of("*?") != std::string::npos) throw RunError(err::kBadFileName);
  if (name.find('\0') != std::string::npos) throw RunError(err::kBadFileName);

  std::vector<std::string> components;
  std::string current;
  for (char c : name) {
    if (c == '\\' || c == '/') {
      if (!current.empty()) components.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) components.push_back(current);

  std::string path = (!name.empty() && (name[0] == '\\' || name[0] == '/')) ? "/" : "";
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string& component = components[i];
    const bool last = i + 1 == components.size();
    std::string chosen = component;
    if (component != "." && component != "..") {
      if (auto match = MatchEntry(path, component)) {
        chosen = *match;
      } else if (last) {
        chosen = Lower(component);
      }
    }
    path += chosen;
    if (!last) path += '/';
  }
  resolved_[name] = path;
  return path;
}

Disk::Handle PosixDisk::Open(const std::string& name, OpenMode mode) {
  const std::string path = Resolve(name);
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::kRead: flags |= O_RDONLY; break;
    case OpenMode::kReadWrite: flags |= O_RDWR; break;
    case OpenMode::kCreateMissing: flags |= O_RDWR | O_CREAT; break;
    case OpenMode::kCreateTruncate: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int system_error = errno;
    resolved_.erase(name);
    const bool existing_only = mode == OpenMode::kRead || mode == OpenMode::kReadWrite;
    RaiseForPath(path, system_error, DiskOp::kOpen, existing_only);
  }
  if (mode == OpenMode::kRead) {
    // A directory opens for reading here, but it is no file of the run.
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      throw RunError(RunErrorForErrno(EISDIR, DiskOp::kOpen));
    }
  }
  return fd;
}

std::size_t PosixDisk::ReadAt(Handle h, std::uint64_t offset, unsigned char* buf,
                              std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t got = ::pread(h, buf + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      Raise(DiskOp::kRead);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void PosixDisk::WriteAt(Handle h, std::uint64_t offset, const unsigned char* data,
                        std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t put = ::pwrite(h, data + done, n - done, static_cast<off_t>(offset + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      Raise(DiskOp::kWrite);
    }
    if (put == 0) throw RunError(err::kDiskFull);
    done += static_cast<std::size_t>(put);
  }
}

std::uint64_t PosixDisk::Length(Handle h) {
  struct stat st;
  if (::fstat(h, &st) != 0) Raise(DiskOp::kLength);
  return static_cast<std::uint64_t>(st.st_size);
}

void PosixDisk::Remove(const std::string& name) {
  const std::string path = Resolve(name);
  resolved_.erase(name);
  if (::unlink(path.c_str()) != 0) RaiseForPath(path, errno, DiskOp::kRemove, true);
}

void PosixDisk::Close(Handle h) {
  // The descriptor is released even when close reports an error; never retried.
  if (::close(h) != 0 && errno != EINTR) Raise(DiskOp::kClose);
}

}  // namespace tamor
