// The game directories of the tests of the real tamor on a POSIX system:
// the queued game they start from, the entries they read back after a run
// (the log's clock masked), the screen line the posts follow, and the lock
// of a run held by the test itself.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/linux_disk.h"

namespace tamor::testing {

// A directory's entries by name.
using Files = std::map<std::string, std::string>;

// Every entry of a directory: a regular file's bytes, "<link>", "<fifo>",
// "<device>" or "<dir>".
Files DirectoryEntries(const std::filesystem::path& dir);

// Makes `dir` (and its parents) and writes `files` into it.
void Populate(const std::filesystem::path& dir, const Files& files);

// The sample game with another program's messages already queued and an old
// log.
Files QueuedGame();

// The run log with its date line (its eighth) masked: two runs differ only
// there; and the files with their run log so.
std::string LogWithoutClock(const std::string& log);
Files WithoutClock(Files files);

// The binary as an unprivileged user can reach it: the build tree may lie
// in a folder that only its owner may enter (root's home, a mktemp -d), so
// a copy is made once in a fresh folder of mode 0755 under /tmp. Empty, and
// `why` set, when none can be made.
class ReachableBinary {
 public:
  explicit ReachableBinary(const std::string& binary);
  ~ReachableBinary();
  ReachableBinary(const ReachableBinary&) = delete;
  ReachableBinary& operator=(const ReachableBinary&) = delete;
  const std::string& path() const { return path_; }
  const std::string& why() const { return why_; }

 private:
  std::filesystem::path folder_;
  std::string path_;
  std::string why_;
};

// The copy of `binary` that any user can reach, made once a binary.
const ReachableBinary& ReachableCopyOf(const std::string& binary);
// Its path; the binary itself where no copy can be made.
const std::string& ReachableByAnyUser(const std::string& binary);

#ifdef TAMOR_BINARY
// tamor as any user can reach it.
inline const ReachableBinary& BinaryForAnyUser() { return ReachableCopyOf(TAMOR_BINARY); }
#endif

// The game directory `dir` locked as a run locks it, by this process, until
// Release or the end of the object.
class HeldLock {
 public:
  explicit HeldLock(const std::filesystem::path& dir);
  void Release() { disk_.reset(); }
  // The run error where the lock could not be had; 0 once taken.
  int error() const { return error_; }

 private:
  std::unique_ptr<LinuxDisk> disk_;
  int error_ = 0;
};

// The screen and log line of a run just before its posts.
inline const std::string kProcessing = " Processing messages in MESS/MESSPNT.EXT";

}  // namespace tamor::testing
