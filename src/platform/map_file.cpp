#include "platform/map_file.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#endif

namespace tamor {

#ifdef _WIN32

namespace {

std::string Reason(DWORD error) {
  switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return "the file exists";
    case ERROR_ACCESS_DENIED:
      return "access denied";
    case ERROR_PATH_NOT_FOUND:
      return "path not found";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "disk full";
    case ERROR_SHARING_VIOLATION:
      return "the file is in use by another process";
    case ERROR_WRITE_PROTECT:
      return "the disk is write-protected";
    default:
      return "Windows error " + std::to_string(error);
  }
}

MapFileFailure Failure(DWORD error) {
  return {Reason(error), error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS};
}

// Creates `name` as a new file (never over an existing one or a link).
HANDLE CreateExclusively(const std::string& name) {
  return CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Writes all of `bytes` to the new file and closes it; why, when any of it,
// the flush or the close failed.
std::optional<MapFileFailure> WriteAllAndClose(HANDLE file, std::string_view bytes) {
  std::optional<MapFileFailure> failure;
  std::size_t done = 0;
  while (done < bytes.size() && !failure) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1U << 30));
    DWORD put = 0;
    if (!WriteFile(file, bytes.data() + done, want, &put, nullptr)) {
      failure = Failure(GetLastError());
    } else if (put == 0) {
      failure = Failure(ERROR_DISK_FULL);
    }
    done += put;
  }
  if (!failure && !FlushFileBuffers(file)) failure = Failure(GetLastError());
  if (!CloseHandle(file) && !failure) failure = Failure(GetLastError());
  return failure;
}

}  // namespace

std::optional<MapFileFailure> WriteMapFile(const std::string& path, std::string_view bytes,
                                           bool replace) {
  HANDLE file = CreateExclusively(path);
  if (file != INVALID_HANDLE_VALUE) {
    auto failure = WriteAllAndClose(file, bytes);
    if (failure) DeleteFileA(path.c_str());
    return failure;
  }
  const DWORD error = GetLastError();
  if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || !replace) {
    return Failure(error);
  }
  // An existing file is never written: a new one is made beside it and
  // moved over it, so that another link to the old file keeps what it
  // holds and a failure leaves the old file as it was.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Failure(GetLastError());
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return MapFileFailure{"a link: not followed"};
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return MapFileFailure{"a directory"};
  std::string made;
  for (int attempt = 0; attempt < 100; ++attempt) {
    made = path + ".new-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
    file = CreateExclusively(made);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) return MapFileFailure{Reason(GetLastError())};
  auto failure = WriteAllAndClose(file, bytes);
  if (!failure && !MoveFileExA(made.c_str(), path.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    failure = MapFileFailure{Reason(GetLastError())};
  }
  if (failure) DeleteFileA(made.c_str());
  return failure;
}

#else

namespace {

MapFileFailure Failure(int error) {
  if (error == EEXIST) return {"the file exists", true};
  if (error == ELOOP) return {"a symbolic link: not followed"};
  return {std::strerror(error)};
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
                                           bool replace) {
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

#endif

}  // namespace tamor
