// The file-system layer: every file access of a run goes through a Disk.
//
// Names are given as the run forms them (GameDir notation, upper case);
// an implementation maps them to its own file system. Every failure is
// raised as a RunError carrying the run's error number, and, where the
// system tells it, the path, the operation and the system's reason.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ground/run_error.h"

namespace tamor {

enum class OpenMode {
  kRead,            // an existing file, reading only
  kReadWrite,       // an existing file, reading and writing; missing: error 53
  kCreateMissing,   // reading and writing, created empty when missing, never emptied
  kCreateTruncate,  // a text file made anew: created or emptied, writing only
};

// The operations a run performs, for error mapping and fault injection.
enum class DiskOp { kOpen, kRead, kWrite, kLength, kRemove, kClose };

// How long a run waits for the game directory's lock.
inline constexpr std::chrono::milliseconds kLockWait{60'000};

// What the run does with a file opened in `mode`, in the words of its
// diagnostic line ("open for writing").
const char* OpenText(OpenMode mode);
// A refusal of the run's own rules for its files: run error 75, with the
// rule as the reason ("a symbolic link").
[[noreturn]] void Refuse(const std::string& name, const char* operation, const char* why);
// The reasons of the refusal of a name whose file is no regular file.
inline constexpr const char kADirectory[] = "a directory";
inline constexpr const char kNotARegularFile[] = "not a regular file";
// Whether a run error is that refusal: the name is there, but as no file
// the run reads or writes.
bool NamesNoRegularFile(const RunError& e);

// A file's identity on its system (the device and the inode, or the volume
// and the file id): two open files of one identity are one file, whatever
// their names.
struct FileId {
  std::uint64_t device = 0;
  std::array<std::uint8_t, 16> file{};
  bool operator==(const FileId&) const = default;
};

class Disk {
 public:
  using Handle = int;

  virtual ~Disk() = default;

  // Opens the game directory `name` for the rest of the Disk's life: every
  // file of it is reached from the directory found now, whatever later
  // happens to its name. Raises where it cannot be opened. This default
  // does nothing.
  virtual void UseDirectory(const std::string& name);
  // Takes the run's exclusive lock on the game directory `name`, opening it
  // as UseDirectory does, and waiting while another run holds it; held
  // until the Disk goes. A wait that lasts too long raises 70 (another
  // process holds the file).
  virtual void LockDirectory(const std::string& name) = 0;
  virtual Handle Open(const std::string& name, OpenMode mode) = 0;
  // Reads up to n bytes at offset; fewer only at the end of the file.
  virtual std::size_t ReadAt(Handle h, std::uint64_t offset, unsigned char* buf, std::size_t n) = 0;
  // Writes all n bytes at offset, growing the file; a short write raises 61.
  virtual void WriteAt(Handle h, std::uint64_t offset, const unsigned char* data,
                       std::size_t n) = 0;
  virtual std::uint64_t Length(Handle h) = 0;
  virtual void Remove(const std::string& name) = 0;
  virtual void Close(Handle h) = 0;

  // The expected outcome of a missing file as a result, not a run error:
  // Open of an existing file (kRead, kReadWrite) that gives no handle when
  // the file does not exist (where Open raises 53), and Remove that gives
  // false then. Every other failure is raised as by Open and Remove. These
  // defaults are made of Open and Remove; a disk that can tell a missing
  // file without raising does so.
  virtual std::optional<Handle> OpenIfExists(const std::string& name, OpenMode mode);
  virtual bool RemoveIfExists(const std::string& name);

  // The files `a` and `b` (names as the run gives them) are read by their
  // reader under one spelling: where the system matches names by case, a
  // file of the two that is missing when it is made is spelled as the other
  // is. Given before either name is first used. This default does nothing.
  virtual void SpellAlike(const std::string& a, const std::string& b);

  // The path of an open file as this system names it, for a diagnostic
  // line; this default gives none (the caller names the file as the run does).
  virtual std::string PathShown(Handle h);

  // The identity of an open file, where the disk can tell it; this default
  // tells none.
  virtual std::optional<FileId> IdentityOf(Handle h);

  // Closes a file after a failure that is the one to report: a failure of
  // the close itself is passed over.
  void CloseAfterFailure(Handle h) noexcept;

  // Only the taking back of a run's messages shortens a file; a disk that
  // cannot do it refuses (75). Shortens a file opened for writing to `length` bytes, failing as a
  // write does; a file no longer than that is left as it is.
  virtual void Truncate(Handle h, std::uint64_t length);
  // Every entry of the file's directory that spells the file's own name in
  // some case, as paths on this system, in byte order. None where the
  // directory cannot be listed; the default, for a disk whose names have
  // one spelling at most, gives none.
  virtual std::vector<std::string> Spellings(const std::string& name);

  // The rules of an Open for writing (`mode` other than kRead) and of a
  // Remove, applied to the file as it is now without opening it for
  // writing, creating, changing or deleting anything: each raises the run
  // error that the open or the delete would raise, and returns where it
  // would go ahead. `missing`: the file is taken as gone (deleted before),
  // so an open that creates it makes it anew. A missing file is no error of
  // CheckOpen (the caller knows it); CheckRemove raises 53 for it, as Remove
  // does. These defaults check nothing.
  virtual void CheckOpen(const std::string& name, OpenMode mode, bool missing);
  virtual void CheckRemove(const std::string& name);

  // The look that the first open for writing of `name` takes at the file,
  // taken before the caller changes another file that must stay as it is
  // where this one is refused: raises, as that open would, where the file
  // is of a kind that is never written (a symbolic link, a file with more
  // than one link, no regular file, a read-only file), and changes nothing.
  // `made_anew`: the caller deletes the file first (RemoveIfExists, a
  // refusal ignored) and then makes it anew, so only a file that the delete
  // would leave in place (a link, a read-only file, a directory) is
  // refused. The open or the delete that follows takes this look as its
  // own. This default looks at nothing.
  virtual void LookAheadOfWriting(const std::string& name, bool made_anew);
};

// A file opened through a Disk, owned: closed when the object goes, where
// a failure of the close is passed over (whatever left the file open is
// the failure to report). Close, on the normal path, reports its own.
class DiskFile {
 public:
  DiskFile() = default;
  DiskFile(Disk& disk, Disk::Handle handle) : disk_(&disk), handle_(handle) {}
  DiskFile(DiskFile&& other) noexcept
      : disk_(other.disk_), handle_(std::exchange(other.handle_, std::nullopt)) {}
  DiskFile& operator=(DiskFile&& other) noexcept {
    if (this != &other) {
      CloseAfterFailure();
      disk_ = other.disk_;
      handle_ = std::exchange(other.handle_, std::nullopt);
    }
    return *this;
  }
  DiskFile(const DiskFile&) = delete;
  DiskFile& operator=(const DiskFile&) = delete;
  ~DiskFile() { CloseAfterFailure(); }

  bool is_open() const { return handle_.has_value(); }
  Disk::Handle handle() const { return *handle_; }
  // Closes the file, raising where the close fails; the handle is given
  // back either way. A file not open is left as it is.
  void Close() {
    if (!handle_) return;
    const Disk::Handle h = *std::exchange(handle_, std::nullopt);
    disk_->Close(h);
  }

 private:
  void CloseAfterFailure() noexcept {
    if (handle_) disk_->CloseAfterFailure(*std::exchange(handle_, std::nullopt));
  }

  Disk* disk_ = nullptr;
  std::optional<Disk::Handle> handle_;
};

}  // namespace tamor
