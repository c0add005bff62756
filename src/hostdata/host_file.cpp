#include "hostdata/host_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "ground/run_error.h"

namespace tamor {

HostFile::HostFile(Disk& disk, Disk::Handle handle, std::size_t read_ahead,
                   std::optional<RunError> write_refusal)
    : disk_(&disk),
      handle_(handle),
      write_refusal_(std::move(write_refusal)),
      read_ahead_(read_ahead) {}

HostFile::~HostFile() {
  // The run is already ending with the failure that left the file open.
  if (open_) disk_->CloseAfterFailure(handle_);
}

void HostFile::ReadBeyondBuffer(unsigned char* buf, std::size_t n) {
  const bool buffered = position_ >= buffer_offset_ && position_ <= buffer_offset_ + buffer_length_;
  std::size_t available = buffered ? buffer_offset_ + buffer_length_ - position_ : 0;
  if (buffered && available == 0 && buffer_reaches_end_) {
    // The file ended here at the last read: nothing more to ask for.
    if (n > 0) std::memset(buf, 0, n);
    end_flag_ = n > 0;
    return;
  }
  if (position_ + n > kMaxPosition) {
    // Only a file that ends before the limit is read on here.
    ReadDirect(buf, n);
    if (position_ > kMaxPosition) {
      throw RunError(
          err::kOverflow,
          ErrorContext{"", 0, "read", "past 2,147,483,647 bytes, the most a position counts"});
    }
    return;
  }
  if (read_ahead_ <= n && (!buffered || available == 0)) {
    // No read-ahead beyond the record: the bytes go straight to the caller.
    ReadDirect(buf, n);
    return;
  }
  if (!buffered || (available < n && !buffer_reaches_end_)) {
    // The read-ahead stops at the limit; a record beyond it is read alone.
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(std::max(n, read_ahead_), kMaxPosition - position_));
    if (buffer_capacity_ < want) {
      buffer_ = std::make_unique_for_overwrite<unsigned char[]>(want);
      buffer_capacity_ = want;
    }
    buffer_length_ = 0;  // nothing of an earlier fill survives a failed read
    buffer_offset_ = position_;
    buffer_length_ = disk_->ReadAt(handle_, position_, buffer_.get(), want);
    buffer_reaches_end_ = buffer_length_ < want;
    available = buffer_length_;
  }
  const std::size_t k = std::min(n, available);
  if (k > 0) std::memcpy(buf, buffer_.get() + (position_ - buffer_offset_), k);
  if (k < n) std::memset(buf + k, 0, n - k);
  position_ += k;
  end_flag_ = k < n;
}

void HostFile::ReadDirect(unsigned char* buf, std::size_t n) {
  buffer_length_ = 0;  // nothing of an earlier fill survives a failed read
  buffer_reaches_end_ = false;
  const std::size_t k = disk_->ReadAt(handle_, position_, buf, n);
  if (k < n) std::memset(buf + k, 0, n - k);
  position_ += k;
  buffer_offset_ = position_;
  buffer_reaches_end_ = k < n;
  end_flag_ = k < n;
}

std::uint64_t FileLength(HostFile& file) { return file.disk_->Length(file.handle_); }

void WriteAt(HostFile& file, std::uint64_t offset, const unsigned char* data, std::size_t n) {
  if (n == 0) return;
  // Opened for reading only: the write fails for the reason the system gave
  // then (a write-protected disk, 70, or a refused file, 75).
  if (file.write_refusal_) throw *file.write_refusal_;
  file.buffer_length_ = 0;
  file.buffer_reaches_end_ = false;
  file.disk_->WriteAt(file.handle_, offset, data, n);
  file.position_ = offset + n;
}

std::string PathShown(const HostFile& file, const Text& name) {
  std::string path = file.open_ ? file.disk_->PathShown(file.handle_) : std::string();
  return path.empty() ? name.bytes() : path;
}

void CloseHostFile(HostFile& file) {
  if (!file.open_) return;
  file.open_ = false;
  file.disk_->Close(file.handle_);
}

bool ProbeFile(Disk& disk, const Text& name) {
  std::optional<Disk::Handle> handle;
  try {
    handle = disk.OpenIfExists(name.bytes(), OpenMode::kRead);
  } catch (const RunError& e) {
    if (NamesNoRegularFile(e)) return false;
    throw;
  }
  if (!handle) return false;
  disk.Close(*handle);
  return true;
}

HostFile OpenHostFile(Disk& disk, const Text& name, std::size_t read_ahead) {
  std::optional<Disk::Handle> handle;
  std::optional<RunError> write_refusal;
  try {
    handle = disk.OpenIfExists(name.bytes(), OpenMode::kReadWrite);
  } catch (const RunError& e) {
    if (e.number() != err::kPathFileAccess && e.number() != err::kPermissionDenied) throw;
    write_refusal = e;
    try {
      handle = disk.Open(name.bytes(), OpenMode::kRead);
    } catch (const RunError& fallback) {
      // Refused, and then gone: the refusal is the failure of this open.
      if (fallback.number() == err::kFileNotFound) throw e;
      throw;
    }
  }
  // A host file the run needs and the game lacks is an empty one: the game
  // has no gates or ships of that kind yet.
  if (!handle) handle = disk.Open(name.bytes(), OpenMode::kCreateMissing);
  return HostFile(disk, *handle, read_ahead, write_refusal);
}

}  // namespace tamor
