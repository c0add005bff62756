// The Disk of a Windows system.
//
// A run's name such as "C:\VGAP\GAME7\UFO.HST" is already in this system's
// own notation: it reaches the wide-character calls as it is, converted from
// the ANSI code page so that every byte code passes; drive letters and the
// case-insensitive file system are the system's own, so no name is matched.
// Files are opened with no restriction on other processes: they may read,
// write and delete a file that the run holds open, as on a POSIX system.
#pragma once

#include <map>
#include <string>

#include "platform/disk.h"

namespace tamor {

// The run error number for a Windows error code (GetLastError) met by an
// operation.
int RunErrorForWindowsError(unsigned long system_error, DiskOp op);

class WindowsDisk : public Disk {
 public:
  WindowsDisk() = default;
  WindowsDisk(const WindowsDisk&) = delete;
  WindowsDisk& operator=(const WindowsDisk&) = delete;

  Handle Open(const std::string& name, OpenMode mode) override;
  std::size_t ReadAt(Handle h, std::uint64_t offset, unsigned char* buf,
                     std::size_t n) override;
  void WriteAt(Handle h, std::uint64_t offset, const unsigned char* data,
               std::size_t n) override;
  std::uint64_t Length(Handle h) override;
  void Remove(const std::string& name) override;
  void Close(Handle h) override;

 private:
  void* Get(Handle h) const;

  std::map<Handle, void*> open_;  // the system's handles by the run's
  Handle next_handle_ = 3;
};

}  // namespace tamor
