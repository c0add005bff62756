// The pending report line, the screen and the run log.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/disk.h"
#include "platform/screen.h"
#include "run/text.h"

namespace tamor {

// TAMOR.LOG, written sequentially through a buffer; complete once closed.
class RunLog {
 public:
  RunLog(Disk& disk, Disk::Handle handle) : disk_(disk), handle_(handle) {}
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;
  // Releases the handle if Close never ran; nothing more is written then.
  ~RunLog();

  void Write(std::string_view bytes);
  // Writes what is buffered; a failure raises its run error.
  void Flush();
  // Writes what is buffered and closes; a failure raises its run error.
  void Close();

 private:
  static constexpr std::size_t kBufferSize = std::size_t{64} * 1024;
  Disk& disk_;
  Disk::Handle handle_;
  bool open_ = true;
  bool failed_ = false;  // after a failed write nothing more is tried
  std::uint64_t written_ = 0;
  std::string buffer_;
};

// Where the run's lines go: the screen and, once started, the run log.
// Every part that writes lines is handed this one object.
struct Report {
  explicit Report(Screen& s) : screen(s) {}

  Screen& screen;
  Text report_line;  // the pending line
  bool log_only = false;
  std::unique_ptr<RunLog> run_log;
};

// Writes ReportLine to the screen (unless LogOnly) and the log; leaves " ".
void EmitLine(Report& r);
// Writes a text to the screen only.
void ShowLine(Report& r, const Text& text);
// Deletes an old run log (failures ignored) and creates a new, empty one.
void StartRunLog(Report& r, Disk& disk, const Text& game_dir);

// ReportLine := text; LogOnly on when `log_only`; EmitLine.
inline constexpr bool kLogOnly = true;
void EmitText(Report& r, const Text& text, bool log_only = false);

}  // namespace tamor
