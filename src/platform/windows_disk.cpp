#include "platform/windows_disk.h"

#include <windows.h>
// windows.h first: sddl.h builds on it.
#include <sddl.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <optional>
#include <utility>

#include "ground/run_error.h"
#include "platform/code_page.h"
#include "platform/standard_streams.h"
#include "platform/windows_errors.h"
#include "platform/windows_file_id.h"
#include "platform/windows_file_rules.h"
#include "platform/windows_text.h"

namespace tamor {

namespace {

// How long a run waits for the lock before it tells a console that it waits.
constexpr DWORD kSayWaitingAfter = 1000;

constexpr DWORD kNoSharingRestriction = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr std::size_t kMaxChunk = std::size_t{1} << 30;  // one ReadFile or WriteFile
// Another program (the host, an antivirus scanner, a backup) that holds a
// file without sharing it, or locks a range of it, mostly does so for a
// moment: a sharing or lock violation is tried again for this long, every
// kConflictRetryMs, before it is the run's error.
constexpr DWORD kConflictWaitMs = 3000;
constexpr DWORD kConflictRetryMs = 100;
// The longest of the run's file names in the game directory: JGCONFIG.HST.
constexpr std::size_t kLongestFileName = 12;
// A program that is not marked as aware of long paths has MAX_PATH for a
// path, its terminating NUL included.
constexpr std::size_t kMaxPathLength = MAX_PATH - 1;
// What a run asks of the lock: to wait on it and to release it.
constexpr DWORD kLockAccess = SYNCHRONIZE | MUTEX_MODIFY_STATE;
// The lock's security: every authenticated user (service accounts among
// them) and the system may wait on it and release it; administrators have
// every right.
constexpr wchar_t kLockSecurity[] = L"D:(A;;0x00100001;;;AU)(A;;0x00100001;;;SY)(A;;GA;;;BA)";
// The class of FILE_DISPOSITION_INFO_EX (Windows 10 1607 and later), which
// not every SDK names.
constexpr auto kFileDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
// The class of FILE_CASE_SENSITIVE_INFO (Windows 10 1803 and later) and its
// flag of a directory whose names are told apart by case.
constexpr auto kFileCaseSensitiveInfo = static_cast<FILE_INFO_BY_HANDLE_CLASS>(23);
constexpr ULONG kCaseSensitiveDirectory = 0x1;

// A run's name in wide characters; one the code page cannot take is a bad
// file name.
std::wstring Widen(const std::string& bytes) {
  std::optional<std::wstring> wide = WideInCodePage(bytes);
  if (!wide) {
    throw RunError(err::kBadFileName, ErrorContext{bytes, 0, "", "not a name in the code page"});
  }
  return std::move(*wide);
}

// Wide characters in the ANSI code page, for the diagnostic line.
std::string Narrow(const std::wstring& wide) {
  if (wide.empty() || wide.size() > INT_MAX / 4) return {};
  const int wide_size = static_cast<int>(wide.size());
  const int size =
      WideCharToMultiByte(CP_ACP, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), wide_size, bytes.data(), size, nullptr, nullptr);
  return bytes;
}

// "tamor: waiting for the game directory's lock" on standard error, with the
// program's own name, where standard error is a console.
void SayWaiting() {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (err == nullptr || err == INVALID_HANDLE_VALUE || !GetConsoleMode(err, &mode)) return;
  wchar_t module[MAX_PATH];
  const DWORD size = GetModuleFileNameW(nullptr, module, MAX_PATH);
  std::wstring name(module, size < MAX_PATH ? size : 0);
  name.erase(0, name.find_last_of(L"\\/") + 1);
  if (name.size() > 4 && _wcsicmp(name.c_str() + name.size() - 4, L".exe") == 0)
    name.resize(name.size() - 4);
  if (name.empty()) name = L"tamor";
  WriteStandardText(StandardStream::kError,
                    Narrow(name) + ": waiting for the game directory's lock\r\n");
}

// The system's own words for an error code, without the closing period.
std::string SystemReason(DWORD system_error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, system_error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason;
  if (length > 0 && text != nullptr) reason = Narrow(std::wstring(text, length));
  if (text != nullptr) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  if (reason.empty()) reason = "system error " + std::to_string(system_error);
  return reason;
}

// The run error of a system error code, with the path, the operation and
// the system's reason. A path that is not found on a drive letter that
// names no drive is the missing drive (`wide`: the name as the system was
// asked; empty for a failure on an open file).
[[noreturn]] void RaiseSystemError(DWORD system_error, DiskOp op, const std::string& path,
                                   const std::wstring& wide, const char* operation) {
  if (system_error == ERROR_PATH_NOT_FOUND && wide.size() >= 2 && wide[1] == L':') {
    const wchar_t root[] = {wide[0], L':', L'\\', L'\0'};
    if (GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) {
      throw RunError(err::kDeviceUnavailable,
                     ErrorContext{path, 0, "", "a drive letter names no drive here"});
    }
  }
  std::string reason = SystemReason(system_error);
  if (system_error == ERROR_SHARING_VIOLATION) {
    // Most often an editor or a viewer that keeps the file open.
    const std::wstring own = wide.substr(wide.find_last_of(L"\\/:") + 1);
    reason = "another program has " + (own.empty() ? std::string("the file") : Narrow(own)) +
             " open (" + reason + ")";
  }
  throw RunError(RunErrorForWindowsError(system_error, op),
                 ErrorContext{path, 0, operation, reason});
}

// Whether a failure with `system_error` is tried again: a sharing or lock
// violation, until `waited` reaches kConflictWaitMs. Sleeps before the next
// attempt.
bool WaitOutConflict(DWORD system_error, DWORD& waited) {
  if (system_error != ERROR_SHARING_VIOLATION && system_error != ERROR_LOCK_VIOLATION) {
    return false;
  }
  if (waited >= kConflictWaitMs) return false;
  Sleep(kConflictRetryMs);
  waited += kConflictRetryMs;
  return true;
}

// `call` (true where it succeeded) made again while another program holds
// the file (WaitOutConflict); gives the error of its last failure, or
// ERROR_SUCCESS.
template <class Call>
DWORD WithConflictsWaitedOut(Call call) {
  DWORD waited = 0;
  for (;;) {
    if (call()) return ERROR_SUCCESS;
    const DWORD system_error = GetLastError();
    if (!WaitOutConflict(system_error, waited)) return system_error;
  }
}

// CreateFileW, tried again while another program holds the file (WaitOutConflict).
HANDLE CreateFileWaiting(const std::wstring& wide, DWORD access, DWORD disposition, DWORD flags) {
  DWORD waited = 0;
  for (;;) {
    HANDLE file = CreateFileW(wide.c_str(), access, kNoSharingRestriction, nullptr, disposition,
                              flags, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    const DWORD system_error = GetLastError();
    if (!WaitOutConflict(system_error, waited)) {
      SetLastError(system_error);
      return INVALID_HANDLE_VALUE;
    }
  }
}

// What the run's rules ask of a file, from an open handle.
bool FactsOf(HANDLE file, FileFacts* facts) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return false;
  facts->attributes = info.dwFileAttributes;
  facts->links = info.nNumberOfLinks;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    facts->tag_known = GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag);
    facts->reparse_tag = tag.ReparseTag;
  }
  return true;
}

constexpr const char* kNotRegular = kNotARegularFile;

// The rules of a file to be written, from the handle of the entry itself (a
// link not followed), so that an open and a check without one judge alike.
WriteCheck CheckForWriting(HANDLE file, bool created) {
  // Only a disk file: a device (NUL, CON), a pipe or anything else.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    WriteCheck check;
    check.refusal = kNotRegular;
    return check;
  }
  FileFacts facts;
  if (!FactsOf(file, &facts)) {
    WriteCheck check;
    check.known = false;
    return check;
  }
  return JudgeForWriting(facts, created);
}

bool IsReadOnlyFile(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Renames an open file (`to`: its new full path).
bool RenameOpened(HANDLE file, const std::wstring& to) {
  const std::size_t bytes = sizeof(FILE_RENAME_INFO) + to.size() * sizeof(wchar_t);
  std::string buffer(bytes, '\0');
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(to.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, to.data(), to.size() * sizeof(wchar_t));
  return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(bytes));
}

// Deletes the open file `file` (opened with DELETE access) so that its name
// is free at once, also while another program holds the file open with
// delete sharing: with POSIX semantics where the file system has them,
// else after a rename to a unique name beside it. Closes the handle.
void DeleteOpened(HANDLE file, const std::string& path, const std::wstring& wide,
                  const char* operation) {
  FILE_DISPOSITION_INFO_EX posix{FILE_DISPOSITION_FLAG_DELETE |
                                 FILE_DISPOSITION_FLAG_POSIX_SEMANTICS};
  if (SetFileInformationByHandle(file, kFileDispositionInfoEx, &posix, sizeof posix)) {
    CloseHandle(file);
    return;
  }
  // The old rule: the name stays until the last handle closes. So the file
  // is moved aside first, where it can be, under a name of its own: the
  // process and the file's index on its volume, which no other file has.
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) info = BY_HANDLE_FILE_INFORMATION{};
  const std::wstring full = FullPath(wide);
  wchar_t unique[64];
  std::swprintf(unique, sizeof unique / sizeof unique[0], L".~tamor-deleted-%lx-%lx%08lx",
                static_cast<unsigned long>(GetCurrentProcessId()),
                static_cast<unsigned long>(info.nFileIndexHigh),
                static_cast<unsigned long>(info.nFileIndexLow));
  std::wstring aside = full + unique;
  if (aside.size() > kMaxPathLength) {
    // Near the system's limit for a path: a name of 12 characters in the
    // file's directory, as short as the longest of the run's own names, so
    // within the limit that the lock checked. Where another file has it,
    // the rename fails and the file is deleted where it is.
    std::swprintf(unique, sizeof unique / sizeof unique[0], L"~%05lx%06lx",
                  static_cast<unsigned long>(GetCurrentProcessId() & 0xFFFFFu),
                  static_cast<unsigned long>(info.nFileIndexLow & 0xFFFFFFu));
    aside = full.substr(0, full.find_last_of(L'\\') + 1) + unique;
  }
  const bool moved = !full.empty() && RenameOpened(file, aside);
  FILE_DISPOSITION_INFO plain{TRUE};
  if (!SetFileInformationByHandle(file, FileDispositionInfo, &plain, sizeof plain)) {
    const DWORD system_error = GetLastError();
    if (moved) RenameOpened(file, full);  // back where it was
    CloseHandle(file);
    RaiseSystemError(system_error, DiskOp::kRemove, path, wide, operation);
  }
  CloseHandle(file);
}

// Opens the entry itself, a link not followed, for deleting it.
HANDLE OpenForDelete(const std::wstring& wide) {
  return CreateFileWaiting(wide, DELETE | FILE_READ_ATTRIBUTES, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS);
}

// Deletes a link (or a hard link's name) in the place of a file made anew.
void DeleteLink(const std::wstring& wide, const std::string& path, const char* operation) {
  HANDLE link = OpenForDelete(wide);
  if (link == INVALID_HANDLE_VALUE) {
    RaiseSystemError(GetLastError(), DiskOp::kOpen, path, wide, operation);
  }
  DeleteOpened(link, path, wide, operation);
}

OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// A name in wide characters, checked as every name of the run is.
void CheckName(const std::string& name, const std::wstring& wide) {
  // A prefix that passes a path to the system unparsed ("\\?\C:\...")
  // would lift the limit on a path's length that the run relies on; one of
  // the device namespace ("\\.\PhysicalDrive0") names no file at all.
  // Refused before the system is asked anything of the name.
  if (const std::optional<std::string_view> prefix = SystemPrefix(name)) {
    throw RunError(err::kBadFileName,
                   ErrorContext{name, 0, "",
                                "the \"" + std::string(*prefix) +
                                    "\" prefix is not taken: name the path without it"});
  }
  if (name.find_first_of("*?") != std::string::npos) {
    throw RunError(err::kBadFileName,
                   ErrorContext{name, 0, "",
                                "a wildcard in the name, or a character that the code page "
                                "cannot show"});
  }
  if (name.find('\0') != std::string::npos) {
    throw RunError(err::kBadFileName, ErrorContext{name, 0, "", "a NUL in the name"});
  }
  std::size_t length = wide.size();
  if (const std::wstring full = FullPath(wide); !full.empty())
    length = std::max(length, full.size());
  if (length > kMaxPathLength) {
    throw RunError(err::kBadFileName,
                   ErrorContext{name, 0, "", "a path longer than the system takes"});
  }
}

// The lock's name for the directory opened as `dir`.
std::wstring LockNameOf(HANDLE dir) {
  wchar_t text[96];
  FileIdentity identity;
  if (IdentityOf(dir, &identity)) {
    std::wstring name = L"Global\\tamor-dir-";
    std::swprintf(text, sizeof text / sizeof text[0], L"%016llx-", identity.volume);
    name += text;
    for (int i = identity.wide_id ? 15 : 7; i >= 0; --i) {
      std::swprintf(text, sizeof text / sizeof text[0], L"%02x", identity.id[i]);
      name += text;
    }
    return name;
  }
  // No file id: the directory's final path name, which every spelling of it
  // resolves to, in capitals.
  // A file system that cannot normalise the name (some network servers)
  // gives the name as opened, which still resolves every "." and "..".
  std::wstring path(MAX_PATH, L'\0');
  DWORD form = FILE_NAME_NORMALIZED;
  for (;;) {
    const DWORD n =
        GetFinalPathNameByHandleW(dir, path.data(), static_cast<DWORD>(path.size()), form);
    if (n == 0 && form == FILE_NAME_NORMALIZED) {
      form = FILE_NAME_OPENED;
      continue;
    }
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(n + 1);
  }
  CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
  unsigned long long hash = 14695981039346656037ull;  // FNV-1a
  for (wchar_t c : path) {
    hash = (hash ^ static_cast<unsigned>(c)) * 1099511628211ull;
  }
  std::swprintf(text, sizeof text / sizeof text[0], L"Global\\tamor-path-%016llx", hash);
  return text;
}

// Whether the directory `dir` tells names apart by case, whatever its flag
// says (TellsCaseApart).
bool FindsNamesByCase(const std::wstring& dir) {
  std::wstring prefix = dir;
  if (!prefix.empty() && prefix.back() != L'\\' && prefix.back() != L'/') prefix += L'\\';
  std::vector<std::wstring> entries;
  WIN32_FIND_DATAW entry{};
  HANDLE listing = FindFirstFileExW((prefix + L"*").c_str(), FindExInfoBasic, &entry,
                                    FindExSearchNameMatch, nullptr, FIND_FIRST_EX_CASE_SENSITIVE);
  if (listing == INVALID_HANDLE_VALUE) return false;
  do {
    entries.emplace_back(entry.cFileName);
  } while (FindNextFileW(listing, &entry));
  FindClose(listing);
  return TellsCaseApart(entries, [&](const std::wstring& name) {
    // Only a name that is not there tells; any other failure does not.
    if (GetFileAttributesW((prefix + name).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
  });
}

// The lock's name for the directory `wide`, shown as `path`.
std::wstring LockNameFor(const std::wstring& wide, const std::string& path) {
  const std::wstring dir_name = wide.empty() ? std::wstring(L".") : wide;
  // Opened for nothing but its identity: every other open stays possible.
  HANDLE dir = CreateFileW(dir_name.c_str(), FILE_READ_ATTRIBUTES, kNoSharingRestriction, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (dir == INVALID_HANDLE_VALUE) {
    // The directory itself missing is a path not found, as for any file in it.
    const DWORD system_error = GetLastError();
    RaiseSystemError(system_error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : system_error,
                     DiskOp::kOpen, path, dir_name, "lock");
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(dir, &info)) {
    const DWORD system_error = GetLastError();
    CloseHandle(dir);
    RaiseSystemError(system_error, DiskOp::kOpen, path, dir_name, "lock");
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    CloseHandle(dir);
    throw RunError(err::kPathNotFound, ErrorContext{path, 0, "lock", "not a directory"});
  }
  // A directory made case-sensitive (from the Linux subsystem, or a share
  // of a Linux file system) has its files under names the run's capitals
  // do not find: the run would make empty UFO.HST and SHIPXY.HST beside the
  // host's own. A system that cannot tell is a case-insensitive one.
  // A share served case-sensitively sets no flag: there an entry is not
  // found under its name in the other case.
  ULONG case_flags = 0;
  if ((GetFileInformationByHandleEx(dir, kFileCaseSensitiveInfo, &case_flags, sizeof case_flags) &&
       (case_flags & kCaseSensitiveDirectory) != 0) ||
      FindsNamesByCase(dir_name)) {
    CloseHandle(dir);
    throw RunError(err::kBadFileName,
                   ErrorContext{path, 0, "lock",
                                "a case-sensitive directory: the run's capital names would not "
                                "find its files"});
  }
  const std::wstring name = LockNameOf(dir);
  const DWORD system_error = GetLastError();
  CloseHandle(dir);
  if (name.empty()) RaiseSystemError(system_error, DiskOp::kOpen, path, dir_name, "lock");
  return name;
}

}  // namespace

WindowsDisk::WindowsDisk(const std::string& typed_game_dir, std::chrono::milliseconds lock_wait)
    : typed_game_dir_(typed_game_dir), lock_wait_(lock_wait) {
  if (typed_game_dir_.empty()) return;
  run_game_dir_ = typed_game_dir_;
  CapitaliseLetters(run_game_dir_);
  // A name that the code page cannot take stays unmapped: the run's own
  // spelling is refused as every such name is.
  std::optional<std::wstring> wide = WideInCodePage(typed_game_dir_);
  if (!wide) {
    run_game_dir_.clear();
    return;
  }
  wide_game_dir_ = std::move(*wide);
  // A "\" byte that closed the typed name may have been the second byte of
  // a double-byte character: the directory is closed on the wide string.
  if (wide_game_dir_.empty() || wide_game_dir_.back() != L'\\') wide_game_dir_ += L'\\';
}

std::wstring WindowsDisk::SystemName(const std::string& name) const {
  std::wstring wide;
  if (!run_game_dir_.empty() && name.compare(0, run_game_dir_.size(), run_game_dir_) == 0) {
    const std::string rest = name.substr(run_game_dir_.size());
    wide = wide_game_dir_ + Widen(rest);
    CheckName(typed_game_dir_ + rest, wide);
  } else {
    wide = Widen(name);
    CheckName(name, wide);
  }
  return wide;
}

const WindowsDisk::OpenFile& WindowsDisk::Get(Handle h) const {
  auto it = open_.find(h);
  if (it == open_.end()) {
    throw RunError(RunErrorForWindowsError(ERROR_INVALID_HANDLE, DiskOp::kRead),
                   ErrorContext{"", 0, "", "not an open file"});
  }
  return it->second;
}

Disk::Handle WindowsDisk::Open(const std::string& name, OpenMode mode) {
  const std::wstring wide = SystemName(name);
  const std::string path = Narrow(wide);
  const char* operation = OpenText(mode);
  HANDLE file = INVALID_HANDLE_VALUE;
  if (mode == OpenMode::kRead) {
    // First opened for no access at all, which lets the system tell what
    // the name (a link followed) is without accessing the file or device;
    // only a disk file is then opened for reading, through that handle, so
    // that a device (NUL, CON, a link to one) or a pipe is never opened for
    // its data. A directory does not open without backup semantics: access
    // denied.
    HANDLE probe = CreateFileW(wide.c_str(), 0, kNoSharingRestriction, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
      const DWORD system_error = GetLastError();
      // A directory in the file's place is no file to read.
      const DWORD attributes = GetFileAttributesW(wide.c_str());
      if (system_error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
          (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        Refuse(path, operation, kNotRegular);
      }
      RaiseSystemError(system_error, DiskOp::kOpen, path, wide, operation);
    }
    if (GetFileType(probe) != FILE_TYPE_DISK) {
      CloseHandle(probe);
      Refuse(path, operation, kNotRegular);
    }
    DWORD waited = 0;
    DWORD reopen_error = ERROR_SUCCESS;
    do {
      file = ReOpenFile(probe, GENERIC_READ, kNoSharingRestriction, 0);
      reopen_error = GetLastError();
    } while (file == INVALID_HANDLE_VALUE && WaitOutConflict(reopen_error, waited));
    CloseHandle(probe);
    if (file == INVALID_HANDLE_VALUE) {
      RaiseSystemError(reopen_error, DiskOp::kOpen, path, wide, operation);
    }
  } else {
    file = OpenForWriting(wide, path, mode, operation);
  }
  const Handle h = next_handle_++;
  open_[h] = OpenFile{file, path};
  return h;
}

void* WindowsDisk::OpenForWriting(const std::wstring& wide, const std::string& path, OpenMode mode,
                                  const char* operation) {
  const DWORD access =
      mode == OpenMode::kCreateTruncate ? GENERIC_WRITE : GENERIC_READ | GENERIC_WRITE;
  const DWORD disposition = mode == OpenMode::kReadWrite ? OPEN_EXISTING : OPEN_ALWAYS;
  // A text file made anew replaces a link in its place once.
  for (bool replaced = false;; replaced = true) {
    // The entry itself: a link is not followed, and every rule is checked
    // on the handle that the writes go through.
    HANDLE file = CreateFileWaiting(wide, access, disposition,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
    const DWORD open_error = GetLastError();
    if (file == INVALID_HANDLE_VALUE) {
      // The system's own refusals that the run's rules explain.
      if (open_error == ERROR_ACCESS_DENIED) {
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
          if (mode != OpenMode::kCreateTruncate || replaced) {
            Refuse(path, operation, "a symbolic link");
          }
          DeleteLink(wide, path, operation);
          continue;
        }
        if (IsReadOnlyFile(attributes)) Refuse(path, operation, "a read-only file");
      }
      RaiseSystemError(open_error, DiskOp::kOpen, path, wide, operation);
    }
    const bool created = disposition == OPEN_ALWAYS && open_error != ERROR_ALREADY_EXISTS;
    // Every rule before anything is written.
    const WriteCheck check = CheckForWriting(file, created);
    if (!check.known) {
      const DWORD system_error = GetLastError();
      CloseHandle(file);
      RaiseSystemError(system_error, DiskOp::kOpen, path, wide, operation);
    }
    if (check.refusal != nullptr) {
      CloseHandle(file);
      Refuse(path, operation, check.refusal);
    }
    if (check.link != nullptr) {
      CloseHandle(file);
      if (mode != OpenMode::kCreateTruncate || replaced) Refuse(path, operation, check.link);
      // The link itself goes, its target or the file's other names untouched.
      DeleteLink(wide, path, operation);
      continue;
    }
    if (check.reparse) {
      // Not a link (a deduplicated, cloud-synced or compressed file): opened
      // as the file it is, which must be the one just checked.
      HANDLE plain = CreateFileWaiting(wide, access, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
      if (plain == INVALID_HANDLE_VALUE) {
        const DWORD system_error = GetLastError();
        CloseHandle(file);
        RaiseSystemError(system_error, DiskOp::kOpen, path, wide, operation);
      }
      const bool same = SameFile(file, plain);
      CloseHandle(file);
      if (!same) {
        CloseHandle(plain);
        Refuse(path, operation, "replaced while it was opened");
      }
      file = plain;
    }
    if (mode == OpenMode::kCreateTruncate && !created) {
      FILE_END_OF_FILE_INFO end{};
      if (!SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end)) {
        const DWORD system_error = GetLastError();
        CloseHandle(file);
        RaiseSystemError(system_error, DiskOp::kWrite, path, wide, "empty");
      }
    }
    return file;
  }
}

std::size_t WindowsDisk::ReadAt(Handle h, std::uint64_t offset, unsigned char* buf, std::size_t n) {
  const OpenFile& open = Get(h);
  std::size_t done = 0;
  while (done < n) {
    const DWORD want = static_cast<DWORD>(std::min(n - done, kMaxChunk));
    OVERLAPPED at = At(offset + done);
    DWORD got = 0;
    const DWORD system_error = WithConflictsWaitedOut(
        [&] { return ReadFile(open.handle, buf + done, want, &got, &at) != FALSE; });
    if (system_error != ERROR_SUCCESS) {
      if (system_error == ERROR_HANDLE_EOF) break;  // a read at or past the end
      RaiseSystemError(system_error, DiskOp::kRead, open.path, {}, "read");
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

void WindowsDisk::WriteAt(Handle h, std::uint64_t offset, const unsigned char* data,
                          std::size_t n) {
  const OpenFile& open = Get(h);
  std::size_t done = 0;
  while (done < n) {
    const DWORD want = static_cast<DWORD>(std::min(n - done, kMaxChunk));
    OVERLAPPED at = At(offset + done);
    DWORD put = 0;
    const DWORD system_error = WithConflictsWaitedOut(
        [&] { return WriteFile(open.handle, data + done, want, &put, &at) != FALSE; });
    if (system_error != ERROR_SUCCESS)
      RaiseSystemError(system_error, DiskOp::kWrite, open.path, {}, "write");
    if (put == 0) {
      throw RunError(err::kDiskFull,
                     ErrorContext{open.path, 0, "write", "nothing more was stored"});
    }
    done += put;
  }
}

std::string WindowsDisk::PathShown(Handle h) { return Get(h).path; }

std::optional<FileId> WindowsDisk::IdentityOf(Handle h) {
  FileIdentity identity;
  if (!tamor::IdentityOf(Get(h).handle, &identity)) return std::nullopt;
  FileId id;
  id.device = identity.volume;
  for (std::size_t i = 0; i < id.file.size(); ++i) id.file[i] = identity.id[i];
  return id;
}

std::uint64_t WindowsDisk::Length(Handle h) {
  const OpenFile& open = Get(h);
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(open.handle, &size)) {
    const DWORD system_error = GetLastError();
    RaiseSystemError(system_error, DiskOp::kLength, open.path, {}, "take the length");
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

void WindowsDisk::Truncate(Handle h, std::uint64_t length) {
  if (Length(h) <= length) return;
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  const OpenFile& open = Get(h);
  if (!SetFileInformationByHandle(open.handle, FileEndOfFileInfo, &end, sizeof end)) {
    const DWORD system_error = GetLastError();
    RaiseSystemError(system_error, DiskOp::kWrite, open.path, {}, "shorten");
  }
}

void* WindowsDisk::OpenToRemove(const std::wstring& wide, const std::string& path) {
  HANDLE file = OpenForDelete(wide);
  if (file == INVALID_HANDLE_VALUE) {
    RaiseSystemError(GetLastError(), DiskOp::kRemove, path, wide, "delete");
  }
  FileFacts facts;
  if (!FactsOf(file, &facts)) {
    const DWORD system_error = GetLastError();
    CloseHandle(file);
    RaiseSystemError(system_error, DiskOp::kRemove, path, wide, "delete");
  }
  if (const char* why = RemovalRefusal(facts)) {
    CloseHandle(file);
    Refuse(path, "delete", why);
  }
  return file;
}

std::vector<std::string> WindowsDisk::Spellings(const std::string& name) {
  const std::wstring wide = SystemName(name);
  const std::size_t slash = wide.find_last_of(L"\\/:");
  const std::wstring dir = slash == std::wstring::npos ? std::wstring() : wide.substr(0, slash + 1);
  const std::wstring own = wide.substr(dir.size());
  std::vector<std::string> found;
  if (own.empty() || own.size() > INT_MAX) return found;
  WIN32_FIND_DATAW entry{};
  // Every entry, told apart by case where the directory does.
  HANDLE listing = FindFirstFileExW((dir + L"*").c_str(), FindExInfoBasic, &entry,
                                    FindExSearchNameMatch, nullptr, FIND_FIRST_EX_CASE_SENSITIVE);
  if (listing == INVALID_HANDLE_VALUE) return found;
  do {
    const std::size_t length = std::wcslen(entry.cFileName);
    if (length == own.size() &&
        CompareStringOrdinal(entry.cFileName, static_cast<int>(length), own.c_str(),
                             static_cast<int>(own.size()), TRUE) == CSTR_EQUAL) {
      found.push_back(Narrow(dir + entry.cFileName));
    }
  } while (FindNextFileW(listing, &entry));
  FindClose(listing);
  std::sort(found.begin(), found.end());
  return found;
}

void WindowsDisk::Remove(const std::string& name) {
  const std::wstring wide = SystemName(name);
  const std::string path = Narrow(wide);
  DeleteOpened(OpenToRemove(wide, path), path, wide, "delete");
}

void WindowsDisk::CheckRemove(const std::string& name) {
  const std::wstring wide = SystemName(name);
  CloseHandle(OpenToRemove(wide, Narrow(wide)));
}

void WindowsDisk::CheckOpen(const std::string& name, OpenMode mode, bool missing) {
  if (mode == OpenMode::kRead || missing) return;
  const std::wstring wide = SystemName(name);
  const std::string path = Narrow(wide);
  const char* operation = OpenText(mode);
  // The entry itself, for its attributes only: nothing can change through it.
  HANDLE file =
      CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kNoSharingRestriction, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD system_error = GetLastError();
    if (system_error == ERROR_FILE_NOT_FOUND) return;  // no file: made, or the caller knows
    RaiseSystemError(system_error, DiskOp::kOpen, path, wide, operation);
  }
  const WriteCheck check = CheckForWriting(file, false);
  const DWORD system_error = GetLastError();
  CloseHandle(file);
  if (!check.known) RaiseSystemError(system_error, DiskOp::kOpen, path, wide, operation);
  // A directory does not open for writing: the system's own refusal.
  if (check.directory) RaiseSystemError(ERROR_ACCESS_DENIED, DiskOp::kOpen, path, wide, operation);
  if (check.refusal != nullptr) Refuse(path, operation, check.refusal);
  if (check.link != nullptr) {
    if (mode != OpenMode::kCreateTruncate) Refuse(path, operation, check.link);
    // A file made anew: the link would be deleted first.
    HANDLE link = OpenForDelete(wide);
    if (link == INVALID_HANDLE_VALUE) {
      RaiseSystemError(GetLastError(), DiskOp::kOpen, path, wide, operation);
    }
    CloseHandle(link);
    return;
  }
  // Opened with the access of the real open and closed unwritten, so that a
  // file that another program holds without write sharing, or that the
  // system will not let the run write, is met as the run meets it.
  const DWORD access =
      mode == OpenMode::kCreateTruncate ? GENERIC_WRITE : GENERIC_READ | GENERIC_WRITE;
  HANDLE opened = CreateFileWaiting(wide, access, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
  if (opened == INVALID_HANDLE_VALUE) {
    const DWORD open_error = GetLastError();
    if (open_error == ERROR_FILE_NOT_FOUND) return;  // gone meanwhile: made, or the caller knows
    RaiseSystemError(open_error, DiskOp::kOpen, path, wide, operation);
  }
  CloseHandle(opened);
}

void WindowsDisk::LookAheadOfWriting(const std::string& name, bool made_anew) {
  if (looked_.count(name) != 0) return;
  const std::wstring wide = SystemName(name);
  const std::string path = Narrow(wide);
  const char* operation = OpenText(OpenMode::kReadWrite);
  // The entry itself, for its attributes only, as CheckOpen looks at it.
  HANDLE file =
      CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kNoSharingRestriction, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // Missing, or not to be looked at: left to the open or the delete, which tell why.
  if (file == INVALID_HANDLE_VALUE) return;
  FileFacts facts;
  const bool deleted = made_anew && GetFileType(file) == FILE_TYPE_DISK && FactsOf(file, &facts) &&
                       RemovalRefusal(facts) == nullptr;
  const WriteCheck check = deleted ? WriteCheck{} : CheckForWriting(file, false);
  CloseHandle(file);
  if (check.refusal != nullptr) Refuse(path, operation, check.refusal);
  if (check.link != nullptr) Refuse(path, operation, check.link);
  looked_.insert(name);
}

WindowsDisk::~WindowsDisk() {
  for (const auto& [h, open] : open_) CloseHandle(open.handle);
  if (game_dir_ != nullptr) CloseHandle(game_dir_);
  if (lock_ != nullptr) {
    ReleaseMutex(lock_);
    CloseHandle(lock_);
  }
}

std::wstring WindowsDisk::LockName(const std::string& name) {
  const std::wstring wide = Widen(name);
  return LockNameFor(wide, name);
}

void WindowsDisk::LockDirectory(const std::string& name) {
  const std::wstring wide = SystemName(name);
  const std::string path = Narrow(wide);
  // Every file of the run must be within the system's limit for a path;
  // a name beyond it would end the run in the middle (a missing
  // configuration, where JGCONFIG.HST is the one name too long).
  std::wstring full = FullPath(wide.empty() ? std::wstring(L".") : wide);
  if (!full.empty() && full.back() != L'\\') full += L'\\';
  if (full.size() + kLongestFileName > kMaxPathLength) {
    throw RunError(
        err::kBadFileName,
        ErrorContext{path, 0, "lock",
                     "too long a path: its files' paths would pass the " +
                         std::to_string(kMaxPathLength) + " characters that the system takes"});
  }
  const std::wstring lock_name = LockNameFor(wide, path);
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  const bool secured = ConvertStringSecurityDescriptorToSecurityDescriptorW(
      kLockSecurity, SDDL_REVISION_1, &security.lpSecurityDescriptor, nullptr);
  HANDLE mutex = CreateMutexExW(secured ? &security : nullptr, lock_name.c_str(), 0, kLockAccess);
  const DWORD system_error = GetLastError();
  if (secured) LocalFree(security.lpSecurityDescriptor);
  if (mutex == nullptr) {
    if (system_error == ERROR_INVALID_HANDLE) {
      throw RunError(
          err::kPermissionDenied,
          ErrorContext{path, 0, "lock", "the lock's name is taken by another kind of object"});
    }
    throw RunError(
        err::kPermissionDenied,
        ErrorContext{path, 0, "lock", "no lock can be made: " + SystemReason(system_error)});
  }
  // A wait of more than a second is told to an operator at a console, once;
  // an unattended run's output stays as it is.
  const auto wait = static_cast<DWORD>(lock_wait_.count());
  const DWORD first = std::min<DWORD>(wait, kSayWaitingAfter);
  DWORD waited = WaitForSingleObject(mutex, first);
  if (waited == WAIT_TIMEOUT && wait > first) {
    SayWaiting();
    waited = WaitForSingleObject(mutex, wait - first);
  }
  // An abandoned mutex was held by a run that ended without releasing it: ours now.
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    CloseHandle(mutex);
    RunError e(err::kPermissionDenied,
               ErrorContext{path, 0, "lock", "another process holds the game directory's lock"});
    throw e.MarkTemporary();
  }
  // The directory held open for the rest of the run, sharing no delete: it
  // cannot be renamed or deleted while the run works in it, so the path of
  // every file leads into the directory that is locked. Traverse access
  // takes part in sharing, where attributes alone would not. The lock is
  // kept only where the directory so held is the one locked.
  const std::wstring dir_name = wide.empty() ? std::wstring(L".") : wide;
  HANDLE held = CreateFileW(dir_name.c_str(), FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const DWORD held_error = GetLastError();
  if (held == INVALID_HANDLE_VALUE || LockNameOf(held) != lock_name) {
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    if (held == INVALID_HANDLE_VALUE)
      RaiseSystemError(held_error, DiskOp::kOpen, path, dir_name, "lock");
    throw RunError(
        err::kPermissionDenied,
        ErrorContext{path, 0, "lock", "the game directory was replaced while it was locked"});
  }
  if (game_dir_ != nullptr) CloseHandle(game_dir_);
  game_dir_ = held;
  if (lock_ != nullptr) {
    ReleaseMutex(lock_);
    CloseHandle(lock_);
  }
  lock_ = mutex;
}

void WindowsDisk::Close(Handle h) {
  const OpenFile open = Get(h);
  open_.erase(h);  // released even when the system reports an error; never retried
  if (!CloseHandle(open.handle)) {
    const DWORD system_error = GetLastError();
    RaiseSystemError(system_error, DiskOp::kClose, open.path, {}, "close");
  }
}

}  // namespace tamor
