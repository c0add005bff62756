// The map's file on a POSIX system.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/map_file.h"

namespace tamor {

namespace {

MapFileFailure Failure(int error) {
  if (error == EEXIST) return {"the file exists", true};
  if (error == ELOOP) return {"a symbolic link: not followed"};
  return {std::strerror(error)};
}

bool SameNode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The directory part of a path ("." for a bare name).
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool SameLettersIgnoringCase(const std::string& a, const std::string& b) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// Why the map may not be the file of `path`, a game directory's file or
// name; none where it may. Names are only looked at, never opened.
std::optional<MapFileFailure> GameFileRefusal(const std::string& path, const GameDirFiles& game) {
  constexpr char kGameFile[] =
      "one of the game directory's files, which change only through a run of tamor";
  struct stat target {};
  if (stat(path.c_str(), &target) == 0) {
    for (const std::string& file : game.paths) {
      struct stat other {};
      if (stat(file.c_str(), &other) == 0 && SameNode(target, other)) {
        return MapFileFailure{kGameFile};
      }
    }
  }
  const std::string own = path.substr(path.find_last_of('/') + 1);
  const bool named =
      std::any_of(game.names.begin(), game.names.end(),
                  [&](const std::string& name) { return SameLettersIgnoringCase(own, name); });
  struct stat dir {};
  if (!named || stat(DirectoryOf(path).c_str(), &dir) != 0) return std::nullopt;
  for (const std::string& file : game.paths) {
    struct stat other {};
    if (stat(DirectoryOf(file).c_str(), &other) == 0 && SameNode(dir, other)) {
      return MapFileFailure{kGameFile};
    }
  }
  return std::nullopt;
}

// Creates `name` exclusively (never through a link, never waiting on a
// FIFO); -1 with errno set when it cannot.
int CreateExclusively(const std::string& name) {
  int fd = -1;
  do {
    fd =
        open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Writes all of `bytes` to the new file `fd` and closes it; why, when any
// of it, the flush to the disk or the close failed. Every error ends the
// writing: nothing is retried but an interrupted call.
std::optional<MapFileFailure> WriteAllAndClose(int fd, std::string_view bytes) {
  std::optional<MapFileFailure> failure;
  std::size_t done = 0;
  while (!failure && done < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      failure = Failure(put < 0 ? errno : ENOSPC);
    } else {
      done += static_cast<std::size_t>(put);
    }
  }
  // A file system that allocates late reports a full disk here.
  if (!failure && fsync(fd) != 0 && errno != EINVAL) failure = Failure(errno);
  if (close(fd) != 0 && !failure && errno != EINTR) failure = Failure(errno);
  return failure;
}

// A new file beside `path`, for the bytes that replace it, made exclusively.
int CreateBeside(const std::string& path, std::string& made) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    made = path + ".new-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    const int fd = CreateExclusively(made);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

std::optional<MapFileFailure> WriteMapFile(const std::string& path, std::string_view bytes,
                                           bool replace, const GameDirFiles& game) {
  if (auto refusal = GameFileRefusal(path, game)) return refusal;
  int fd = CreateExclusively(path);
  if (fd >= 0) {
    auto failure = WriteAllAndClose(fd, bytes);
    if (failure) unlink(path.c_str());
    return failure;
  }
  if (errno != EEXIST || !replace) return Failure(errno);

  // An existing file is never written: a new one is made beside it and
  // renamed over it, so that another link to the old file keeps what it
  // holds and a failure leaves the old file as it was.
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return Failure(errno);
  if (S_ISLNK(status.st_mode)) return Failure(ELOOP);
  if (S_ISDIR(status.st_mode)) return MapFileFailure{"a directory"};
  if (!S_ISREG(status.st_mode)) return MapFileFailure{"not a regular file"};
  std::string made;
  fd = CreateBeside(path, made);
  if (fd < 0) return MapFileFailure{std::strerror(errno)};
  auto failure = WriteAllAndClose(fd, bytes);
  if (!failure && rename(made.c_str(), path.c_str()) != 0) failure = Failure(errno);
  if (failure) unlink(made.c_str());
  return failure;
}

std::optional<MapFileFailure> MapFileRefusal(const std::string& path, bool replace,
                                             const GameDirFiles& game) {
  if (auto refusal = GameFileRefusal(path, game)) return refusal;
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return std::nullopt;
  // A name that ends in "/" names a folder, which the create refuses as such.
  if (!path.empty() && path.back() == '/')
    return Failure(S_ISDIR(status.st_mode) ? EISDIR : ENOTDIR);
  if (!replace) return Failure(EEXIST);
  return std::nullopt;
}

}  // namespace tamor
