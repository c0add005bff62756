#include "report/run_log.h"

#include "ground/run_error.h"

namespace tamor {

RunLog::~RunLog() {
  // Open still: the run has already ended with another failure.
  if (open_) disk_.CloseAfterFailure(handle_);
}

void RunLog::Write(std::string_view bytes) {
  if (failed_) return;
  if (buffer_.size() + bytes.size() > kBufferSize) Flush();
  buffer_.append(bytes);
}

void RunLog::Flush() {
  if (buffer_.empty() || failed_) return;
  try {
    disk_.WriteAt(handle_, written_, reinterpret_cast<const unsigned char*>(buffer_.data()),
                  buffer_.size());
  } catch (const RunError&) {
    failed_ = true;
    buffer_.clear();
    throw;
  }
  written_ += buffer_.size();
  buffer_.clear();
}

void RunLog::Close() {
  if (!open_) return;
  try {
    Flush();
  } catch (const RunError&) {
    open_ = false;
    disk_.CloseAfterFailure(handle_);
    throw;
  }
  open_ = false;
  disk_.Close(handle_);
}

}  // namespace tamor
