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

}  // namespace

std::optional<MapFileFailure> WriteMapFile(const std::string& path, std::string_view bytes,
                                           bool replace) {
  if (replace) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return MapFileFailure{"a link: not followed"};
      if (attributes & FILE_ATTRIBUTE_DIRECTORY) return MapFileFailure{"a directory"};
    }
  }
  HANDLE file =
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, replace ? CREATE_ALWAYS : CREATE_NEW,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failure(GetLastError());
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
  if (!CloseHandle(file) && !failure) failure = Failure(GetLastError());
  if (failure) DeleteFileA(path.c_str());
  return failure;
}

#else

namespace {

MapFileFailure Failure(int error) {
  if (error == EEXIST) return {"the file exists", true};
  if (error == ELOOP) return {"a symbolic link: not followed"};
  return {std::strerror(error)};
}

}  // namespace

std::optional<MapFileFailure> WriteMapFile(const std::string& path, std::string_view bytes,
                                           bool replace) {
  // O_NONBLOCK: a FIFO of that name must not hold the program up.
  const int common = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  auto open_retrying = [&](int flags) {
    int fd = -1;
    do {
      fd = open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
  };
  bool created = true;
  int fd = open_retrying(common | O_CREAT | O_EXCL);
  if (fd < 0 && errno == EEXIST && replace) {
    created = false;
    fd = open_retrying(common | O_TRUNC);
  }
  if (fd < 0) return Failure(errno);
  std::optional<MapFileFailure> failure;
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    failure = Failure(errno);
  } else if (!S_ISREG(status.st_mode)) {
    failure = MapFileFailure{"not a regular file"};
  }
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
  if (close(fd) != 0 && !failure) failure = Failure(errno);
  if (failure && created) unlink(path.c_str());
  return failure;
}

#endif

}  // namespace tamor
