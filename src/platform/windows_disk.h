// The Disk of a Windows system.
//
// A run's name such as "C:\VGAP\GAME7\UFO.HST" is already in this system's
// own notation: it reaches the wide-character calls as it is, converted from
// the ANSI code page so that every byte code passes; drive letters and the
// case-insensitive file system are the system's own, so no name is matched.
// Files are opened with no restriction on other processes: they may read,
// write and delete a file that the run holds open, as on a POSIX system.
//
// Safety, as on a POSIX system: only a disk file is kept open (a device such
// as NUL or CON, a pipe, a directory: 75); a file with the read-only
// attribute is never written, emptied or deleted (75); a file to be written
// or deleted that is a reparse point (a symbolic link, a junction) is
// refused (75), except that the run log made anew replaces one.
//
// The lock: a named mutex derived from the game directory's volume serial
// number and file id, so every spelling of one directory meets the same
// mutex and no file is added to it. A second disk waits for it, up to the
// given time, and then raises 70. Only programs that ask for it are kept out.
#pragma once

#include <chrono>
#include <map>
#include <string>

#include "platform/disk.h"
#include "platform/windows_errors.h"

namespace tamor {

class WindowsDisk : public Disk {
 public:
  explicit WindowsDisk(std::chrono::milliseconds lock_wait = kLockWait) : lock_wait_(lock_wait) {}
  ~WindowsDisk() override;
  WindowsDisk(const WindowsDisk&) = delete;
  WindowsDisk& operator=(const WindowsDisk&) = delete;

  // The name of the lock of the directory `name` (exposed for tests).
  static std::wstring LockName(const std::string& name);

  void LockDirectory(const std::string& name) override;
  Handle Open(const std::string& name, OpenMode mode) override;
  std::size_t ReadAt(Handle h, std::uint64_t offset, unsigned char* buf, std::size_t n) override;
  void WriteAt(Handle h, std::uint64_t offset, const unsigned char* data, std::size_t n) override;
  std::uint64_t Length(Handle h) override;
  void Remove(const std::string& name) override;
  void Close(Handle h) override;
  void Truncate(Handle h, std::uint64_t length) override;
  std::uint64_t LinkCount(Handle h) override;
  // The file system ignores case: 1 when the file exists, else 0.
  std::size_t SpellingCount(const std::string& name) override;

 private:
  void* Get(Handle h) const;

  std::chrono::milliseconds lock_wait_;
  void* lock_ = nullptr;          // the mutex, owned while it is set
  std::map<Handle, void*> open_;  // the system's handles by the run's
  Handle next_handle_ = 3;
};

}  // namespace tamor
