#include "platform/map_file.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>

#include <cwchar>

#include "platform/windows_text.h"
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
    case ERROR_INVALID_NAME:
      return "not a name this system takes (a wildcard, or a character that the code page cannot "
             "show)";
    default:
      return "Windows error " + std::to_string(error);
  }
}

MapFileFailure Failure(DWORD error) {
  return {Reason(error), error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS};
}

// Whether the system takes the name for a device (NUL, CON, COM1, with any
// extension, or a name in the device namespace): such a name is never
// opened, since an open alone may have effects or wait.
bool IsDeviceName(const std::wstring& wide) {
  if (wide.rfind(L"\\\\.\\", 0) == 0 || wide.rfind(L"//./", 0) == 0) return true;
  wchar_t full[MAX_PATH + 8];
  const DWORD n = GetFullPathNameW(wide.c_str(), MAX_PATH + 8, full, nullptr);
  return n > 0 && n < MAX_PATH + 8 && std::wstring(full, n).rfind(L"\\\\.\\", 0) == 0;
}

// Writes all of `bytes` to the open file; gives why it failed.
std::optional<MapFileFailure> WriteAll(HANDLE file, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1U << 30));
    DWORD put = 0;
    if (!WriteFile(file, bytes.data() + done, want, &put, nullptr)) return Failure(GetLastError());
    if (put == 0) return Failure(ERROR_DISK_FULL);
    done += put;
  }
  return std::nullopt;
}

// Makes `wide` anew (it must not exist), writes the bytes and closes it; a
// file that this call made and could not write whole is deleted again,
// through its own handle.
std::optional<MapFileFailure> WriteCreated(const std::wstring& wide, std::string_view bytes) {
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failure(GetLastError());
  std::optional<MapFileFailure> failure;
  if (GetFileType(file) != FILE_TYPE_DISK) failure = MapFileFailure{"not a disk file"};
  if (!failure) failure = WriteAll(file, bytes);
  if (failure) {
    FILE_DISPOSITION_INFO gone{TRUE};
    SetFileInformationByHandle(file, FileDispositionInfo, &gone, sizeof gone);
  }
  if (!CloseHandle(file) && !failure) failure = Failure(GetLastError());
  return failure;
}

}  // namespace

std::optional<MapFileFailure> WriteMapFile(const std::string& path, std::string_view bytes,
                                           bool replace) {
  const std::wstring wide = WideInCodePage(path).value_or(std::wstring());
  if (wide.empty()) return Failure(ERROR_INVALID_NAME);
  if (IsDeviceName(wide)) return MapFileFailure{"a device, not a disk file"};
  if (!replace) return WriteCreated(wide, bytes);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return WriteCreated(wide, bytes);
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return MapFileFailure{"a link: not followed"};
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return MapFileFailure{"a directory"};
  // The map replaces the file by a new one written beside it and renamed
  // over it: the old file is never emptied in place, so that its other
  // names (hard links) keep their content, and a write that fails leaves
  // the old map as it was.
  // The first of the process's names beside it that is free; made only if
  // it still is.
  std::wstring beside;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    wchar_t unique[64];
    std::swprintf(unique, sizeof unique / sizeof unique[0], L".~new-%lx-%x",
                  static_cast<unsigned long>(GetCurrentProcessId()), attempt);
    beside = wide + unique;
    if (GetFileAttributesW(beside.c_str()) == INVALID_FILE_ATTRIBUTES) break;
  }
  if (auto failure = WriteCreated(beside, bytes)) return failure;
  if (!MoveFileExW(beside.c_str(), wide.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    DeleteFileW(beside.c_str());
    return Failure(error);
  }
  return std::nullopt;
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
