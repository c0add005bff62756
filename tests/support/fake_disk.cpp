/*
 * Serves the Disk operations from byte strings held in a map, so that a test can look at both the
 * stored bytes and the order of calls. The file operations go through Enter, which logs the call
 * and raises the injected fault that matches it. Operations on a handle resolve it through Get
 * first, so a call on a closed handle is counted apart and does not reach the log. A handle stands
 * for a name, and the bytes are looked up by that name on each operation. Locking and the search
 * for spellings stay outside the log and meet no faults.
 */
#include "support/fake_disk.h"

#include <algorithm>

#include "ground/ascii_case.h"
#include "ground/run_error.h"

namespace tamor::testing {

namespace {

// The size test keeps the subtraction from wrapping. An empty tail matches any name, which is how
// a fault without a name hits every file.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

Fault FaultOn(DiskOp op, const std::string& name, int error, std::size_t bytes_kept) {
  Fault fault;
  fault.op = op;
  fault.name = name;
  fault.error = error;
  fault.bytes_kept = bytes_kept;
  return fault;
}

FakeFile ReadOnlyFile(const std::string& bytes) {
  FakeFile file;
  file.bytes = bytes;
  file.read_only = true;
  return file;
}

void FakeDisk::Enter(DiskOp op, const std::string& name, std::size_t* bytes_kept) {
  // Taken before the push, so the run's first operation has index 0. The call is logged even when
  // a fault then stops it.
  const std::size_t index = calls.size();
  calls.push_back({op, name});
  for (auto it = faults.begin(); it != faults.end(); ++it) {
    // A call index, when given, decides alone: the fault's kind and name are then ignored. A fault
    // with neither index nor kind matches nothing.
    const bool hit = it->call_index ? *it->call_index == index
                                    : (it->op && *it->op == op && EndsWith(name, it->name));
    if (!hit) continue;
    // Copied because the erase destroys the element. Each fault fires once, and the first match in
    // the list wins.
    const Fault fault = *it;
    faults.erase(it);
    if (bytes_kept != nullptr) *bytes_kept = fault.bytes_kept;
    throw RunError(fault.error);
  }
}

// Only a match at position 0 counts: the prefix "G\" covers "G\UFO.HST" but not a name with "G\"
// further in.
bool FakeDisk::InMissingDirectory(const std::string& name) const {
  return std::any_of(missing_directories.begin(), missing_directories.end(),
                     [&](const std::string& dir) { return name.rfind(dir, 0) == 0; });
}

FakeDisk::OpenFile& FakeDisk::Get(Handle h) {
  auto it = open_.find(h);
  if (it == open_.end()) {
    ++unopened_handle_calls;
    throw RunError(err::kPathFileAccess);
  }
  return it->second;
}

// Only a lock that succeeds is added to `locks`. When both failures are set, `lock_error` wins
// over `lock_held`.
void FakeDisk::LockDirectory(const std::string& name) {
  if (lock_error != 0) throw RunError(lock_error);
  if (lock_held) {
    RunError held(err::kPermissionDenied,
                  ErrorContext{name, 0, "lock", "another process holds the game directory's lock"});
    throw held.MarkTemporary();
  }
  locks.push_back(name);
  calls_before_lock = calls.size();
}

Disk::Handle FakeDisk::Open(const std::string& name, OpenMode mode) {
  Enter(DiskOp::kOpen, name);
  if (InMissingDirectory(name)) throw RunError(err::kPathNotFound);
  auto it = files.find(name);
  const bool exists = it != files.end();
  if (exists && it->second.directory) Refuse(name, OpenText(mode), kADirectory);
  // As the real disks: nothing is written through a file of several names.
  if (exists && mode != OpenMode::kRead && mode != OpenMode::kCreateTruncate &&
      it->second.links > 1) {
    throw RunError(err::kPathFileAccess);
  }
  // A handle from kCreateTruncate cannot be read and one from kRead cannot be written; the other
  // two modes allow both.
  OpenFile file{name, mode != OpenMode::kCreateTruncate, mode != OpenMode::kRead};
  switch (mode) {
    case OpenMode::kRead:
    case OpenMode::kReadWrite:
      if (!exists) throw RunError(err::kFileNotFound);
      if (mode == OpenMode::kReadWrite && it->second.read_only) {
        throw RunError(err::kPathFileAccess);
      }
      break;
    case OpenMode::kCreateMissing:
      if (exists && it->second.read_only) throw RunError(err::kPathFileAccess);
      // A file that exists keeps its bytes in this mode; only kCreateTruncate empties it.
      if (!exists) files[name] = FakeFile{};
      break;
    case OpenMode::kCreateTruncate:
      if (exists && it->second.read_only) throw RunError(err::kPathFileAccess);
      files[name].bytes.clear();
      break;
  }
  // Numbers only go up and are not handed out again, so a stale handle cannot reach a file opened
  // later.
  const Handle h = next_handle_++;
  open_[h] = file;
  max_open = std::max(max_open, open_.size());
  return h;
}

std::size_t FakeDisk::ReadAt(Handle h, std::uint64_t offset, unsigned char* buf, std::size_t n) {
  OpenFile& file = Get(h);
  Enter(DiskOp::kRead, file.name);
  if (!file.readable) throw RunError(err::kPathFileAccess);
  const std::string& bytes = files[file.name].bytes;
  if (offset >= bytes.size()) return 0;
  // A read across the end is cut short: 4 bytes asked at offset 8 of a 10-byte file give 2.
  const std::size_t k = std::min<std::size_t>(n, bytes.size() - offset);
  std::copy_n(bytes.data() + offset, k, reinterpret_cast<char*>(buf));
  return k;
}

void FakeDisk::WriteAt(Handle h, std::uint64_t offset, const unsigned char* data, std::size_t n) {
  OpenFile& file = Get(h);
  // Stays at the full size unless a fault in Enter replaces it with its own count.
  std::size_t kept = n;
  auto store = [&](std::size_t count) {
    if (count == 0) return;  // as on a real disk, writing nothing grows nothing
    std::string& bytes = files[file.name].bytes;
    // A gap before the offset is filled with zeros: 2 bytes written at 8 into a 5-byte file make
    // it 10 long, with bytes 5 to 7 zero.
    if (bytes.size() < offset + count) bytes.resize(offset + count, '\0');
    std::copy_n(reinterpret_cast<const char*>(data), count,
                bytes.begin() + static_cast<long>(offset));
  };
  try {
    Enter(DiskOp::kWrite, file.name, &kept);
  } catch (const RunError&) {
    // The partial write of an injected failure: the bytes kept are stored, at most `n`, and the
    // error still reaches the caller.
    store(std::min(kept, n));
    throw;
  }
  if (!file.writable) throw RunError(err::kPathFileAccess);
  // Past its size limit a file takes nothing, as a real file system refuses
  // a write beyond its largest file (a wild offset fails here, not the test).
  if (offset > kMaxFileBytes || n > kMaxFileBytes - offset) {
    throw RunError(err::kDiskFull,
                   ErrorContext{file.name, 0, "write", "beyond the fake disk's limit"});
  }
  store(n);
}

std::uint64_t FakeDisk::Length(Handle h) {
  OpenFile& file = Get(h);
  Enter(DiskOp::kLength, file.name);
  return files[file.name].bytes.size();
}

void FakeDisk::Remove(const std::string& name) {
  Enter(DiskOp::kRemove, name);
  if (InMissingDirectory(name)) throw RunError(err::kPathNotFound);
  auto it = files.find(name);
  if (it == files.end()) throw RunError(err::kFileNotFound);
  if (it->second.read_only || it->second.directory) throw RunError(err::kPathFileAccess);
  files.erase(it);
}

void FakeDisk::Truncate(Handle h, std::uint64_t length) {
  OpenFile& file = Get(h);
  // Logged as a write, so faults set for writes hit this too; the file then keeps its length.
  Enter(DiskOp::kWrite, file.name);
  if (!file.writable) throw RunError(err::kPathFileAccess);
  std::string& bytes = files[file.name].bytes;
  // Only shortens: a length at or beyond the present size changes nothing.
  if (bytes.size() > length) bytes.resize(static_cast<std::size_t>(length));
}

std::vector<std::string> FakeDisk::Spellings(const std::string& name) {
  const std::string wanted = AsciiUpperCase(name);
  std::vector<std::string> found;
  for (const auto& [stored, file] : files) {
    if (AsciiUpperCase(stored) == wanted) found.push_back(stored);
  }
  return found;
}

void FakeDisk::Close(Handle h) {
  // A copy, because the erase below destroys the entry that holds the name.
  const std::string name = Get(h).name;
  open_.erase(h);  // released even when the close reports a failure
  Enter(DiskOp::kClose, name);
}

}  // namespace tamor::testing
