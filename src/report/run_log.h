// TAMOR.LOG as the run writes it: sequentially, through a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/disk.h"

namespace tamor {

// TAMOR.LOG, written sequentially through a buffer; complete once closed.
class RunLog {
 public:
  // The file is released when the log goes, if Close never ran; nothing
  // more is written then.
  RunLog(Disk& disk, Disk::Handle handle) : disk_(disk), file_(disk, handle) {}
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  void Write(std::string_view bytes);
  // Writes what is buffered; a failure raises its run error.
  void Flush();
  // Writes what is buffered and closes; a failure raises its run error.
  void Close();

 private:
  static constexpr std::size_t kBufferSize = std::size_t{64} * 1024;
  // Writes what is buffered to `file`.
  void WriteBuffer(const DiskFile& file);

  Disk& disk_;
  DiskFile file_;
  bool failed_ = false;  // after a failed write nothing more is tried
  std::uint64_t written_ = 0;
  std::string buffer_;
};

}  // namespace tamor
