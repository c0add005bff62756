#include "report/run_log.h"

#include <utility>

#include "ground/run_error.h"

namespace tamor {

void RunLog::Write(std::string_view bytes) {
  if (failed_) return;
  if (buffer_.size() + bytes.size() > kBufferSize) Flush();
  buffer_.append(bytes);
}

void RunLog::Flush() { WriteBuffer(file_); }

void RunLog::WriteBuffer(const DiskFile& file) {
  if (buffer_.empty() || failed_ || !file.is_open()) return;
  // Failed until the write is done: a write that failed is not made again.
  failed_ = true;
  disk_.WriteAt(file.handle(), written_, reinterpret_cast<const unsigned char*>(buffer_.data()),
                buffer_.size());
  failed_ = false;
  written_ += buffer_.size();
  buffer_.clear();
}

void RunLog::Close() {
  if (!file_.is_open()) return;
  // Closed here whatever the last write does.
  DiskFile file = std::move(file_);
  WriteBuffer(file);
  file.Close();
}

}  // namespace tamor
