// The Disk of a POSIX system.
//
// A GameDir name such as "GAME7\UFO.HST" reaches the disk with "/" for "\",
// each component matched to an existing directory entry regardless of case
// (an exact match first, else the first case-insensitive match in byte
// order); a file that exists in no case is created with a lower-case name.
#pragma once

#include <map>
#include <string>

#include "platform/disk.h"

namespace tamor {

// The run error number for a system error number met by an operation.
int RunErrorForErrno(int system_error, DiskOp op);

class PosixDisk : public Disk {
 public:
  Handle Open(const std::string& name, OpenMode mode) override;
  std::size_t ReadAt(Handle h, std::uint64_t offset, unsigned char* buf,
                     std::size_t n) override;
  void WriteAt(Handle h, std::uint64_t offset, const unsigned char* data,
               std::size_t n) override;
  std::uint64_t Length(Handle h) override;
  void Remove(const std::string& name) override;
  void Close(Handle h) override;

  // The path on this system for a run's file name (exposed for tests).
  std::string Resolve(const std::string& name);

 private:
  std::map<std::string, std::string> resolved_;
};

}  // namespace tamor
