#include "run/report_line.h"

#include "run/handlers.h"
#include "run/run_error.h"

namespace tamor {

RunLog::~RunLog() {
  if (!open_) return;
  try {
    disk_.Close(handle_);
  } catch (const RunError&) {
    // The run has already ended with another failure.
  }
}

void RunLog::Write(std::string_view bytes) {
  if (failed_) return;
  if (buffer_.size() + bytes.size() > kBufferSize) Flush();
  buffer_.append(bytes);
}

void RunLog::Flush() {
  if (buffer_.empty() || failed_) return;
  try {
    disk_.WriteAt(handle_, written_,
                  reinterpret_cast<const unsigned char*>(buffer_.data()), buffer_.size());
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
    try {
      disk_.Close(handle_);
    } catch (const RunError&) {
      // The failed write is the one to report.
    }
    throw;
  }
  open_ = false;
  disk_.Close(handle_);
}

void EmitLine(RunState& s) {
  if (!s.log_only) s.screen.Show(s.report_line.view());
  s.log_only = false;
  s.run_log->Write(s.report_line.view());
  s.run_log->Write("\r\n");
  s.report_line = Text(" ");
}

void ShowLine(RunState& s, const Text& text) { s.screen.Show(text.view()); }

void EmitText(RunState& s, const Text& text, bool log_only) {
  s.report_line = text;
  if (log_only) s.log_only = true;
  EmitLine(s);
}

void StartRunLog(RunState& s) {
  const std::string name = (s.game_dir + "TAMOR.LOG").bytes();
  WithIgnoreHandler(s, [&] { s.disk.Remove(name); });
  Disk::Handle handle = s.disk.Open(name, OpenMode::kCreateTruncate);
  s.run_log = std::make_unique<RunLog>(s.disk, handle);
}

}  // namespace tamor
