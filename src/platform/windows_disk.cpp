#include "platform/windows_disk.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cwchar>

#include "platform/windows_errors.h"
#include "run/run_error.h"

namespace tamor {

namespace {

constexpr DWORD kNoSharingRestriction = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr std::size_t kMaxChunk = std::size_t{1} << 30;  // one ReadFile or WriteFile

// The name in wide characters, byte by byte through the ANSI code page.
std::wstring WideName(const std::string& name) {
  if (name.find_first_of(std::string("*?\0", 3)) != std::string::npos) {
    throw RunError(err::kBadFileName);
  }
  if (name.empty()) return {};
  if (name.size() > INT_MAX) throw RunError(err::kBadFileName);
  const int size = static_cast<int>(name.size());
  const int wide_size = MultiByteToWideChar(CP_ACP, 0, name.data(), size, nullptr, 0);
  if (wide_size <= 0) throw RunError(err::kBadFileName);
  // A program that is not marked as aware of long paths has MAX_PATH for
  // a name, its terminating NUL included.
  if (wide_size >= MAX_PATH) throw RunError(err::kBadFileName);
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, name.data(), size, wide.data(), wide_size);
  return wide;
}

// The run error for a failed open or delete of `name`. A path that is not
// found on a drive letter that names no drive is the missing drive.
[[noreturn]] void RaiseForName(const std::string& name, DWORD system_error, DiskOp op) {
  if (system_error == ERROR_PATH_NOT_FOUND && name.size() >= 2 && name[1] == ':') {
    const wchar_t root[] = {static_cast<wchar_t>(static_cast<unsigned char>(name[0])), L':', L'\\',
                            L'\0'};
    if (GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) {
      throw RunError(err::kDeviceUnavailable, ErrorContext{name, 0, "", "no such drive"});
    }
  }
  throw RunError(RunErrorForWindowsError(system_error, op), ErrorContext{name, 0, "", ""});
}

// The attributes of the entry itself, a link not followed; none when it is missing.
DWORD AttributesOf(const std::wstring& wide) { return GetFileAttributesW(wide.c_str()); }

bool IsReparsePoint(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool IsReadOnlyFile(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

}  // namespace

void* WindowsDisk::Get(Handle h) const {
  auto it = open_.find(h);
  if (it == open_.end())
    throw RunError(RunErrorForWindowsError(ERROR_INVALID_HANDLE, DiskOp::kRead));
  return it->second;
}

Disk::Handle WindowsDisk::Open(const std::string& name, OpenMode mode) {
  const std::wstring wide = WideName(name);
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  switch (mode) {
    case OpenMode::kRead:
      break;
    case OpenMode::kReadWrite:
      access = GENERIC_READ | GENERIC_WRITE;
      break;
    case OpenMode::kCreateMissing:
      access = GENERIC_READ | GENERIC_WRITE;
      disposition = OPEN_ALWAYS;
      break;
    case OpenMode::kCreateTruncate:
      access = GENERIC_WRITE;
      disposition = CREATE_ALWAYS;
      break;
  }
  const char* operation = OpenText(mode);
  const bool writing = mode != OpenMode::kRead;
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  if (writing) {
    // Nothing is written through a link; the read-only attribute holds for
    // every user, as on DOS.
    const DWORD attributes = AttributesOf(wide);
    if (IsReparsePoint(attributes)) {
      if (mode != OpenMode::kCreateTruncate) Refuse(name, operation, "a symbolic link");
      // A text file made anew replaces the link itself; its target is untouched.
      if (!DeleteFileW(wide.c_str()) && !RemoveDirectoryW(wide.c_str())) {
        RaiseForName(name, GetLastError(), DiskOp::kOpen);
      }
    } else if (IsReadOnlyFile(attributes)) {
      Refuse(name, operation, "a read-only file");
    }
    flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  }
  // A directory does not open without backup semantics: access denied.
  HANDLE file = CreateFileW(wide.c_str(), access, kNoSharingRestriction, nullptr, disposition,
                            flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) RaiseForName(name, GetLastError(), DiskOp::kOpen);
  // Only a disk file: a device (NUL, CON), a pipe or anything else is
  // refused before anything is read or written.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    Refuse(name, operation, "not a regular file");
  }
  const Handle h = next_handle_++;
  open_[h] = file;
  return h;
}

std::size_t WindowsDisk::ReadAt(Handle h, std::uint64_t offset, unsigned char* buf, std::size_t n) {
  HANDLE file = Get(h);
  std::size_t done = 0;
  while (done < n) {
    const DWORD want = static_cast<DWORD>(std::min(n - done, kMaxChunk));
    OVERLAPPED at = At(offset + done);
    DWORD got = 0;
    if (!ReadFile(file, buf + done, want, &got, &at)) {
      const DWORD system_error = GetLastError();
      if (system_error == ERROR_HANDLE_EOF) break;  // a read at or past the end
      throw RunError(RunErrorForWindowsError(system_error, DiskOp::kRead));
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

void WindowsDisk::WriteAt(Handle h, std::uint64_t offset, const unsigned char* data,
                          std::size_t n) {
  HANDLE file = Get(h);
  std::size_t done = 0;
  while (done < n) {
    const DWORD want = static_cast<DWORD>(std::min(n - done, kMaxChunk));
    OVERLAPPED at = At(offset + done);
    DWORD put = 0;
    if (!WriteFile(file, data + done, want, &put, &at)) {
      throw RunError(RunErrorForWindowsError(GetLastError(), DiskOp::kWrite));
    }
    if (put == 0) throw RunError(err::kDiskFull);
    done += put;
  }
}

std::uint64_t WindowsDisk::Length(Handle h) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(Get(h), &size)) {
    throw RunError(RunErrorForWindowsError(GetLastError(), DiskOp::kLength));
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

void WindowsDisk::Truncate(Handle h, std::uint64_t length) {
  if (Length(h) <= length) return;
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  if (!SetFileInformationByHandle(Get(h), FileEndOfFileInfo, &end, sizeof end)) {
    throw RunError(RunErrorForWindowsError(GetLastError(), DiskOp::kWrite));
  }
}

std::uint64_t WindowsDisk::LinkCount(Handle h) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(Get(h), &info)) {
    throw RunError(RunErrorForWindowsError(GetLastError(), DiskOp::kLength));
  }
  return info.nNumberOfLinks;
}

std::size_t WindowsDisk::SpellingCount(const std::string& name) {
  return AttributesOf(WideName(name)) == INVALID_FILE_ATTRIBUTES ? 0 : 1;
}

void WindowsDisk::Remove(const std::string& name) {
  const std::wstring wide = WideName(name);
  const DWORD attributes = AttributesOf(wide);
  if (IsReparsePoint(attributes)) Refuse(name, "delete", "a symbolic link");
  if (IsReadOnlyFile(attributes)) Refuse(name, "delete", "a read-only file");
  if (!DeleteFileW(wide.c_str())) RaiseForName(name, GetLastError(), DiskOp::kRemove);
}

WindowsDisk::~WindowsDisk() {
  for (const auto& [h, file] : open_) CloseHandle(file);
  if (lock_ != nullptr) {
    ReleaseMutex(lock_);
    CloseHandle(lock_);
  }
}

std::wstring WindowsDisk::LockName(const std::string& name) {
  const std::wstring wide = WideName(name.empty() ? std::string(".") : name);
  // Opened for nothing but its identity: every other open stays possible.
  HANDLE dir = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kNoSharingRestriction, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (dir == INVALID_HANDLE_VALUE) {
    // The directory itself missing is a path not found, as for any file in it.
    const DWORD system_error = GetLastError();
    RaiseForName(name, system_error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : system_error,
                 DiskOp::kOpen);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(dir, &info);
  const DWORD system_error = GetLastError();
  CloseHandle(dir);
  if (!known) throw RunError(RunErrorForWindowsError(system_error, DiskOp::kOpen));
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    throw RunError(err::kPathNotFound, ErrorContext{name, 0, "lock", "not a directory"});
  }
  wchar_t text[96];
  std::swprintf(text, sizeof text / sizeof text[0], L"Global\\tamor-dir-%08lx-%08lx%08lx",
                static_cast<unsigned long>(info.dwVolumeSerialNumber),
                static_cast<unsigned long>(info.nFileIndexHigh),
                static_cast<unsigned long>(info.nFileIndexLow));
  return text;
}

void WindowsDisk::LockDirectory(const std::string& name) {
  const std::wstring lock_name = LockName(name);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, lock_name.c_str());
  if (mutex == nullptr) {
    throw RunError(err::kPermissionDenied, ErrorContext{name, 0, "lock", "no lock can be made"});
  }
  const DWORD waited = WaitForSingleObject(mutex, static_cast<DWORD>(lock_wait_.count()));
  // An abandoned mutex was held by a run that ended without releasing it: ours now.
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    CloseHandle(mutex);
    throw RunError(err::kPermissionDenied,
                   ErrorContext{name, 0, "lock", "another tamor run holds the game directory"});
  }
  if (lock_ != nullptr) {
    ReleaseMutex(lock_);
    CloseHandle(lock_);
  }
  lock_ = mutex;
}

void WindowsDisk::Close(Handle h) {
  HANDLE file = Get(h);
  open_.erase(h);  // released even when the system reports an error; never retried
  if (!CloseHandle(file)) throw RunError(RunErrorForWindowsError(GetLastError(), DiskOp::kClose));
}

}  // namespace tamor
