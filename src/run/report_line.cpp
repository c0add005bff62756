/*
 * Gathers the log's bytes in memory and writes them out at a running offset when the buffer would
 * overflow, on Flush or on Close. A failed write is raised once; later lines still reach the
 * screen, but their log bytes are dropped.
 */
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
  // With 65,530 bytes held, 10 more would pass 65,536, so the buffer goes out first. A piece
  // longer than the limit is still appended whole.
  if (buffer_.size() + bytes.size() > kBufferSize) Flush();
  buffer_.append(bytes);
}

void RunLog::Flush() {
  if (buffer_.empty() || failed_) return;
  try {
    disk_.WriteAt(handle_, written_, reinterpret_cast<const unsigned char*>(buffer_.data()),
                  buffer_.size());
  } catch (const RunError&) {
    // Set before the rethrow, so a later Close only releases the handle.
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
    // Cleared before closing, so the destructor does not close the handle a second time.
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

void EmitLine(Report& r) {
  if (!r.log_only) r.screen.Show(r.report_line.view());
  r.log_only = false;
  r.run_log->Write(r.report_line.view());
  r.run_log->Write(CRLF);
  r.report_line = Text(" ");
}

void ShowLine(Report& r, const Text& text) { r.screen.Show(text.view()); }

void EmitText(Report& r, const Text& text, bool log_only) {
  r.report_line = text;
  if (log_only) r.log_only = true;
  EmitLine(r);
}

void StartRunLog(Report& r, Disk& disk, const Text& game_dir) {
  const std::string name = (game_dir + "TAMOR.LOG").bytes();
  WithIgnoreHandler([&] { disk.RemoveIfExists(name); });
  Disk::Handle handle = disk.Open(name, OpenMode::kCreateTruncate);
  r.run_log = std::make_unique<RunLog>(disk, handle);
}

}  // namespace tamor
