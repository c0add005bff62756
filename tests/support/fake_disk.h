// A Disk in memory, for tests: files by the names the run forms, a record
// of every operation, and failures injected into any operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/disk.h"

namespace tamor::testing {

struct FakeFile {
  std::string bytes{};
  bool read_only = false;
  bool directory = false;
  std::uint64_t links = 1;  // the names it has (hard links)
};

struct DiskCall {
  DiskOp op;
  std::string name;  // the file the operation is on
  bool operator==(const DiskCall&) const = default;
};

// One injected failure.
struct Fault {
  std::optional<std::size_t> call_index{};  // the n-th operation of the run, from 0
  std::optional<DiskOp> op{};               // else: the next operation of this kind
  std::string name{};                       // ... on a file whose name ends so ("" any)
  int error = 0;
  std::size_t bytes_kept = 0;  // a failing write stores this many bytes first
};

// The next `op` on a file whose name ends in `name` fails with `error`,
// a write storing `bytes_kept` bytes first.
Fault FaultOn(DiskOp op, const std::string& name, int error, std::size_t bytes_kept = 0);

// A file with these bytes that opens for reading only.
FakeFile ReadOnlyFile(const std::string& bytes);

class FakeDisk : public Disk {
 public:
  // The largest file it holds; a write beyond fails with 61 and stores nothing.
  static constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 30;

  std::map<std::string, FakeFile> files;
  // Names under these prefixes lie in a directory that does not exist.
  std::set<std::string> missing_directories;
  std::vector<DiskCall> calls;
  std::vector<Fault> faults;
  std::size_t max_open = 0;
  // The directories locked, in order; kept apart from `calls`, which are the
  // file operations. A lock error other than 0 makes LockDirectory raise it
  // (70: another run holds the directory past the wait).
  std::vector<std::string> locks;
  std::size_t calls_before_lock = 0;  // of the last lock taken
  int lock_error = 0;
  // The lock held by another run past the wait: LockDirectory raises 70 as
  // the system's disk does then, a failure that may pass.
  bool lock_held = false;

  void LockDirectory(const std::string& name) override;
  Handle Open(const std::string& name, OpenMode mode) override;
  std::size_t ReadAt(Handle h, std::uint64_t offset, unsigned char* buf, std::size_t n) override;
  void WriteAt(Handle h, std::uint64_t offset, const unsigned char* data, std::size_t n) override;
  std::uint64_t Length(Handle h) override;
  void Remove(const std::string& name) override;
  void Close(Handle h) override;
  // A write (DiskOp::kWrite) that shortens the file.
  void Truncate(Handle h, std::uint64_t length) override;
  // The files whose names differ from `name` in case only, itself included.
  std::vector<std::string> Spellings(const std::string& name) override;

  bool Exists(const std::string& name) const { return files.count(name) != 0; }
  const std::string& Bytes(const std::string& name) const { return files.at(name).bytes; }
  std::size_t OpenCount() const { return open_.size(); }
  // Operations on a handle that is not open (closed already, or never
  // opened): each fails with 75, and is counted here.
  std::size_t unopened_handle_calls = 0;

 private:
  struct OpenFile {
    std::string name;
    bool readable;
    bool writable;
  };
  // Records the call; raises the injected failure that matches it, if any.
  void Enter(DiskOp op, const std::string& name, std::size_t* bytes_kept = nullptr);
  bool InMissingDirectory(const std::string& name) const;
  OpenFile& Get(Handle h);

  std::map<Handle, OpenFile> open_;
  Handle next_handle_ = 3;
};

}  // namespace tamor::testing
