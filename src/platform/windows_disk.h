// The Disk of a Windows system.
//
// Names. The game directory is asked for as the operator typed it: the
// disk is given that spelling (see TypedGameDir), which the system gets in
// wide characters converted as one string from the ANSI code page, closed
// with "\" on the wide string; a run's name that starts with the game
// directory in the run's capitals has that part replaced by it, so that
// neither the capitals (a trail byte of a double-byte character taken for
// a letter) nor a trail byte that looks like "\" ever reach the system.
// Every other name reaches the system as it is, converted the same way;
// drive letters and the case-insensitive file system are the system's own,
// so no name is matched. A game directory whose paths would pass MAX_PATH
// with the longest of the run's file names is refused (64) at the lock,
// before anything is touched or shown: the programs are not marked as
// aware of long paths. So is a case-sensitive directory, where the run's
// capital names would not find the host's files. A name's spellings are
// the entries of its directory that spell it in any case, so that two
// spellings of a message file (a directory listed from a Linux file system)
// are seen as on a POSIX system.
// Files are opened with no restriction on other processes: they may read,
// write and delete a file that the run holds open, as on a POSIX system.
// Another program that holds a file without sharing it (the host, an
// antivirus scanner) mostly does so for a moment: a sharing or lock
// violation of any open, read, write or delete is tried again for three
// seconds before it is the run's error (70).
//
// Safety, as on a POSIX system, each rule checked on the handle that the
// run goes on to use: only a disk file is kept open (a device such as NUL
// or CON, a pipe, a directory: 75); a file with the read-only attribute is
// never written, emptied or deleted (75); a file to be written or deleted
// that is a name surrogate (a symbolic link, a junction, a mount point) is
// refused (75), and so is a file to be written that has more than one hard
// link, except that the run log made anew replaces either with a new file.
// Other reparse points (deduplicated, cloud-synced, tiered or compressed
// files) are ordinary files and opened as such. A delete moves the file's
// name out of the way at once (POSIX semantics where the file system has
// them, else a rename to a unique name before the delete), so that a file
// held open by another program with delete sharing never stands in the way
// of a file made anew under its name. The checks of a write or a delete
// that is not made (CheckOpen, CheckRemove) open the entry for its
// attributes or for delete access and judge it by the same code; CheckOpen
// then opens an existing file with the access of the write and closes it
// unwritten, so that the system's permission and another program's sharing
// are met as the run meets them. LookAheadOfWriting looks at the entry for
// its attributes, once a name.
//
// The lock: a named mutex derived from the game directory's volume serial
// number and 128-bit file id (the final path name where the file system
// reports no id), so every spelling of one directory meets the same mutex
// and no file is added to it. Every authenticated user may wait on it and
// release it, so runs under different accounts wait for each other. A
// second disk waits for it, up to the given time, and then raises 70. Only
// programs that ask for it are kept out; any local user can take its name
// first, and it serialises the runs of one machine only (two hosts on one
// SMB share are not kept apart).
#pragma once

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/disk.h"
#include "platform/windows_errors.h"

namespace tamor {

class WindowsDisk : public Disk {
 public:
  // `typed_game_dir`: the game directory as the operator typed it, in the
  // run's notation but not in capitals ("" when there is none).
  explicit WindowsDisk(const std::string& typed_game_dir = "",
                       std::chrono::milliseconds lock_wait = kLockWait);
  ~WindowsDisk() override;
  WindowsDisk(const WindowsDisk&) = delete;
  WindowsDisk& operator=(const WindowsDisk&) = delete;

  // The name of the lock of the directory `name`: the same for every
  // spelling and path of one directory.
  static std::wstring LockName(const std::string& name);

  void LockDirectory(const std::string& name) override;
  Handle Open(const std::string& name, OpenMode mode) override;
  std::size_t ReadAt(Handle h, std::uint64_t offset, unsigned char* buf, std::size_t n) override;
  void WriteAt(Handle h, std::uint64_t offset, const unsigned char* data, std::size_t n) override;
  std::uint64_t Length(Handle h) override;
  std::string PathShown(Handle h) override;
  std::optional<FileId> IdentityOf(Handle h) override;
  void Remove(const std::string& name) override;
  void Close(Handle h) override;
  void Truncate(Handle h, std::uint64_t length) override;
  void CheckOpen(const std::string& name, OpenMode mode, bool missing) override;
  void CheckRemove(const std::string& name) override;
  void LookAheadOfWriting(const std::string& name, bool made_anew) override;
  std::vector<std::string> Spellings(const std::string& name) override;

 private:
  struct OpenFile {
    void* handle;
    std::string path;  // for the diagnostic line
  };
  // The name the system is asked with, for a run's name.
  std::wstring SystemName(const std::string& name) const;
  const OpenFile& Get(Handle h) const;
  // The handle of a file opened for writing, once every rule is checked on it.
  void* OpenForWriting(const std::wstring& wide, const std::string& path, OpenMode mode,
                       const char* operation);
  // The handle of a file that may be deleted, opened for that, once every
  // rule of a delete is checked on it.
  void* OpenToRemove(const std::wstring& wide, const std::string& path);

  std::string typed_game_dir_;  // as typed, bytes
  std::string run_game_dir_;    // the same in the run's capitals
  std::wstring wide_game_dir_;  // as the system is asked, closed with "\"
  std::chrono::milliseconds lock_wait_;
  void* lock_ = nullptr;             // the mutex, owned while it is set
  void* game_dir_ = nullptr;         // the locked directory, held open without delete sharing
  std::map<Handle, OpenFile> open_;  // the system's handles by the run's
  std::set<std::string> looked_;     // names that LookAheadOfWriting found writable
  Handle next_handle_ = 3;
};

}  // namespace tamor
