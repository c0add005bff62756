// The map's file on Windows.
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/map_file.h"
#include "platform/windows_file_id.h"
#include "platform/windows_file_rules.h"
#include "platform/windows_text.h"

namespace tamor {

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

constexpr char kGameFile[] =
    "one of the game directory's files, which change only through a run of tamor";

// Opened for nothing but what it is; links followed.
HANDLE OpenForIdentity(const std::wstring& wide) {
  return CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Whether the open file is the file or directory of one of the names.
bool SameAsAny(HANDLE file, const std::vector<std::wstring>& names) {
  for (const std::wstring& name : names) {
    HANDLE other = OpenForIdentity(name);
    if (other == INVALID_HANDLE_VALUE) continue;
    const bool same = SameFile(file, other);
    CloseHandle(other);
    if (same) return true;
  }
  return false;
}

// The directory of a full path, a drive's root with its "\".
std::wstring ParentOf(const std::wstring& full) {
  const std::size_t slash = full.find_last_of(L'\\');
  if (slash == std::wstring::npos) return L".";
  std::wstring parent = full.substr(0, slash);
  if (parent.empty() || parent.back() == L':') parent += L'\\';
  return parent;
}

// Whether the full path names a stream of a file ("out.svg:x"): a ":"
// beyond the drive's.
bool NamesAStream(const std::wstring& full) {
  std::size_t from = 0;
  if (full.rfind(L"\\\\?\\", 0) == 0) from = 4;
  if (full.size() >= from + 2 && full[from + 1] == L':') from += 2;
  return full.find(L':', from) != std::wstring::npos;
}

// Why the map may not replace the reparse point `wide` (its attributes
// `attributes`): a link, judged on the entry itself, which is not followed;
// or the entry cannot be opened to tell, and then why. None where it is a
// file (deduplicated, cloud-synced).
std::optional<MapFileFailure> ReparsePointRefusal(const std::wstring& wide, DWORD attributes) {
  HANDLE entry = CreateFileW(
      wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (entry == INVALID_HANDLE_VALUE) return Failure(GetLastError());
  FileFacts facts;
  facts.attributes = attributes;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  facts.tag_known = GetFileInformationByHandleEx(entry, FileAttributeTagInfo, &tag, sizeof tag);
  if (facts.tag_known) {
    facts.attributes = tag.FileAttributes;
    facts.reparse_tag = tag.ReparseTag;
  }
  CloseHandle(entry);
  if (IsLink(facts)) return MapFileFailure{"a link: not followed"};
  return std::nullopt;
}

// Why the map may not be the file of `full`, a game directory's file or
// name; none where it may.
std::optional<MapFileFailure> GameFileRefusal(const std::wstring& full, const GameDirFiles& game) {
  std::vector<std::wstring> files, dirs;
  for (const std::string& path : game.paths) {
    const std::wstring wide = FullPath(WideInCodePage(path).value_or(std::wstring()));
    if (wide.empty()) continue;
    files.push_back(wide);
    dirs.push_back(ParentOf(wide));
  }
  if (files.empty()) return std::nullopt;
  // The same file under any name: another spelling, a short name, a link.
  if (HANDLE target = OpenForIdentity(full); target != INVALID_HANDLE_VALUE) {
    const bool same = SameAsAny(target, files);
    CloseHandle(target);
    if (same) return MapFileFailure{kGameFile};
  }
  // A game file's name in the game directory, whether the file is there or not.
  const std::wstring own = full.substr(full.find_last_of(L'\\') + 1);
  const bool named = std::any_of(game.names.begin(), game.names.end(), [&](const std::string& n) {
    const std::wstring name = WideInCodePage(n).value_or(std::wstring());
    return !name.empty() &&
           CompareStringOrdinal(own.data(), static_cast<int>(own.size()), name.data(),
                                static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
  });
  if (!named) return std::nullopt;
  HANDLE dir = OpenForIdentity(ParentOf(full));
  if (dir == INVALID_HANDLE_VALUE) return std::nullopt;  // no directory: nothing is made
  const bool in_game = SameAsAny(dir, dirs);
  CloseHandle(dir);
  if (in_game) return MapFileFailure{kGameFile};
  return std::nullopt;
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

namespace {

// What the map's path alone refuses, before any file is looked at; else
// its wide characters and its full path in `wide` and `full`.
std::optional<MapFileFailure> PathRefusal(const std::string& path, const GameDirFiles& game,
                                          std::wstring& wide, std::wstring& full) {
  wide = WideInCodePage(path).value_or(std::wstring());
  if (wide.empty()) return Failure(ERROR_INVALID_NAME);
  if (IsDeviceName(wide)) return MapFileFailure{"a device, not a disk file"};
  // As for a game directory: a path the system takes unparsed could end in
  // a dot or a blank, which no other program can then open.
  if (const std::optional<std::string_view> prefix = SystemPrefix(path)) {
    return MapFileFailure{"the \"" + std::string(*prefix) +
                          "\" prefix is not taken: name the path without it"};
  }
  full = FullPath(wide);
  if (full.empty()) return Failure(ERROR_INVALID_NAME);
  if (NamesAStream(full)) return MapFileFailure{"a stream of a file (a \":\" in the name)"};
  return GameFileRefusal(full, game);
}

}  // namespace

std::optional<MapFileFailure> WriteMapFile(const std::string& path, std::string_view bytes,
                                           bool replace, const GameDirFiles& game) {
  std::wstring wide, full;
  if (auto refusal = PathRefusal(path, game, wide, full)) return refusal;
  if (!replace) return WriteCreated(wide, bytes);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return WriteCreated(wide, bytes);
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    if (auto refusal = ReparsePointRefusal(wide, attributes)) return refusal;
  }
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

std::optional<MapFileFailure> MapFileRefusal(const std::string& path, bool replace,
                                             const GameDirFiles& game) {
  std::wstring wide, full;
  if (auto refusal = PathRefusal(path, game, wide, full)) return refusal;
  if (!replace && GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) {
    return Failure(ERROR_FILE_EXISTS);
  }
  return std::nullopt;
}

}  // namespace tamor
