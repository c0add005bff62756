// Raw-byte access to the files of the game directory, one record at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "ground/run_error.h"
#include "ground/text.h"
#include "platform/disk.h"

namespace tamor {

// Bytes read ahead of a record, so a long file costs few system calls.
inline constexpr std::size_t kReadAhead = std::size_t{64} * 1024;

// A file's position is a 32-bit count: a read that would take it beyond
// this many bytes raises run error 6 (overflow), so that no file, however
// long (a sparse one of terabytes), keeps a run reading for long.
inline constexpr std::uint64_t kMaxPosition = 2'147'483'647;

// One open file of the game directory. It is used through the operations
// below, and only through them.
class HostFile {
 public:
  // `write_refusal`: the run error with which the system refused writing
  // when the file was opened (none: it was not refused).
  HostFile(Disk& disk, Disk::Handle handle, std::size_t read_ahead,
           std::optional<RunError> write_refusal = std::nullopt);
  // Made in place by OpenHostFile and never moved: one owner closes it.
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  // A file still open when a run error unwinds the phase is released here.
  ~HostFile();

 private:
  friend const unsigned char* ReadRecordInPlace(HostFile& file, unsigned char* spare,
                                                std::size_t n);
  friend bool AtEnd(const HostFile& file);
  friend std::uint64_t ReadPosition(const HostFile& file);
  friend std::uint64_t FileLength(HostFile& file);
  friend void WriteAt(HostFile& file, std::uint64_t offset, const unsigned char* data,
                      std::size_t n);
  friend void CloseHostFile(HostFile& file);
  friend std::string PathShown(const HostFile& file, const Text& name);

  void ReadBeyondBuffer(unsigned char* buf, std::size_t n);
  // A read straight into the caller's buffer, past the read-ahead.
  void ReadDirect(unsigned char* buf, std::size_t n);

  Disk* disk_;
  Disk::Handle handle_;
  bool open_ = true;
  std::optional<RunError> write_refusal_;
  std::uint64_t position_ = 0;
  bool end_flag_ = false;
  // Read-ahead: the bytes of the file from buffer_offset_ on, never beyond
  // kMaxPosition.
  std::size_t read_ahead_;
  std::unique_ptr<unsigned char[]> buffer_;  // not cleared: only bytes read are used
  std::size_t buffer_capacity_ = 0;
  std::uint64_t buffer_offset_ = 0;
  std::size_t buffer_length_ = 0;
  bool buffer_reaches_end_ = false;
};

// Whether the file is there to be read: false where it is missing, or is no
// regular file (a directory, a FIFO or a device in its place). Never creates
// it. Any other failure of the open (no permission, no free handle, an I/O
// error) is raised: it tells nothing of whether the file is there.
bool ProbeFile(Disk& disk, const Text& name);

// The open file's path as the system names it, for a diagnostic line; the
// run's `name` of it where the disk gives none.
std::string PathShown(const HostFile& file, const Text& name);
// Opens for reading and writing (a missing file is created empty), falling
// back to reading only; the file itself is not changed.
HostFile OpenHostFile(Disk& disk, const Text& name, std::size_t read_ahead = kReadAhead);

// ReadRecord, except that a record within the read-ahead bytes is not copied:
// the result points at it there, or else at `spare`, which then holds the
// record. Valid until the next read. A record that lies wholly within the
// read-ahead bytes, as nearly every record of a long file does, costs no call.
inline const unsigned char* ReadRecordInPlace(HostFile& file, unsigned char* spare, std::size_t n) {
  if (n != 0 && file.position_ >= file.buffer_offset_ &&
      file.position_ - file.buffer_offset_ + n <= file.buffer_length_) {
    const unsigned char* record = file.buffer_.get() + (file.position_ - file.buffer_offset_);
    file.position_ += n;
    file.end_flag_ = false;
    return record;
  }
  file.ReadBeyondBuffer(spare, n);
  return spare;
}
// n bytes at the current position; what the file lacks reads as zeros and
// sets the end flag.
inline void ReadRecord(HostFile& file, unsigned char* buf, std::size_t n) {
  const unsigned char* record = ReadRecordInPlace(file, buf, n);
  if (record != buf) std::memcpy(buf, record, n);
}
inline bool AtEnd(const HostFile& file) { return file.end_flag_; }
// The offset of the next byte a read gives.
inline std::uint64_t ReadPosition(const HostFile& file) { return file.position_; }
// The file's length, as the system gives it; nothing is read.
std::uint64_t FileLength(HostFile& file);
// Writes n bytes at the offset, growing the file.
void WriteAt(HostFile& file, std::uint64_t offset, const unsigned char* data, std::size_t n);
// Closing a file that is not open does nothing.
void CloseHostFile(HostFile& file);

}  // namespace tamor
