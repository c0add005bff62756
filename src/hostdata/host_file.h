// Raw-byte access to the files of the game directory, one record at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/disk.h"
#include "run/text.h"

namespace tamor {

// Bytes read ahead of a record, so a long file costs few system calls.
inline constexpr std::size_t kReadAhead = 64 * 1024;

class HostFile {
 public:
  // `write_refusal`: the run error number for which the system refused
  // writing when the file was opened (0: it was not refused).
  HostFile(Disk& disk, Disk::Handle handle, std::size_t read_ahead, int write_refusal = 0);
  // Made in place by OpenHostFile and never moved: one owner closes it.
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  // A file still open when a run error unwinds the phase is released here.
  ~HostFile();

  void Read(unsigned char* buf, std::size_t n) {
    const unsigned char* record = ReadInPlace(buf, n);
    if (record != buf) std::memcpy(buf, record, n);
  }
  // Read, except that a record within the read-ahead bytes is not copied:
  // the result points at it there, or else at `spare`, which then holds the
  // record. Valid until the next read. A record that lies wholly within the
  // read-ahead bytes, as nearly every record of a long file does, costs no call.
  const unsigned char* ReadInPlace(unsigned char* spare, std::size_t n) {
    if (n != 0 && position_ >= buffer_offset_ &&
        position_ - buffer_offset_ + n <= buffer_length_) {
      const unsigned char* record = buffer_.data() + (position_ - buffer_offset_);
      position_ += n;
      end_flag_ = false;
      return record;
    }
    ReadBeyondBuffer(spare, n);
    return spare;
  }
  bool at_end() const { return end_flag_; }
  std::uint64_t position() const { return position_; }
  std::uint64_t Length();
  void WriteAt(std::uint64_t offset, const unsigned char* data, std::size_t n);
  void Close();

 private:
  void ReadBeyondBuffer(unsigned char* buf, std::size_t n);

  Disk* disk_;
  Disk::Handle handle_;
  bool open_ = true;
  int write_refusal_;
  std::uint64_t position_ = 0;
  bool end_flag_ = false;
  // Read-ahead: the bytes of the file from buffer_offset_ on.
  std::size_t read_ahead_;
  std::vector<unsigned char> buffer_;
  std::uint64_t buffer_offset_ = 0;
  std::size_t buffer_length_ = 0;
  bool buffer_reaches_end_ = false;
};

// Whether the file can be opened for reading; never creates it, never raises.
bool ProbeFile(Disk& disk, const Text& name);
// Opens for reading and writing (a missing file is created empty), falling
// back to reading only; the file itself is not changed.
HostFile OpenHostFile(Disk& disk, const Text& name, std::size_t read_ahead = kReadAhead);
// n bytes at the current position; what the file lacks reads as zeros and
// sets the end flag.
inline void ReadRecord(HostFile& file, unsigned char* buf, std::size_t n) { file.Read(buf, n); }
inline bool AtEnd(const HostFile& file) { return file.at_end(); }
void CloseHostFile(HostFile& file);

}  // namespace tamor
