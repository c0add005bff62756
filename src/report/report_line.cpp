/*
 * EmitText sets the pending line and EmitLine sends it to the run log and, unless held back, to
 * the screen; ShowLine touches neither the log nor the pending line. StartRunLog has to run before
 * the first EmitLine.
 */
#include "report/report_line.h"

#include "ground/ignore_handler.h"

namespace tamor {

void EmitLine(RunReport& r) {
  if (!r.log_only) r.screen.Show(r.report_line.view());
  // Holding back lasts for one line: the next is shown again.
  r.log_only = false;
  r.run_log->Write(r.report_line.view());
  r.run_log->Write(CRLF);
  r.report_line = Text(" ");
}

void ShowLine(RunReport& r, const Text& text) { r.screen.Show(text.view()); }

void EmitText(RunReport& r, const Text& text, bool log_only) {
  r.report_line = text;
  if (log_only) r.log_only = true;
  EmitLine(r);
}

void StartRunLog(RunReport& r, Disk& disk, const Text& game_dir) {
  const std::string name = (game_dir + "TAMOR.LOG").bytes();
  WithIgnoreHandler([&] { disk.RemoveIfExists(name); });
  Disk::Handle handle = disk.Open(name, OpenMode::kCreateTruncate);
  r.run_log = std::make_unique<RunLog>(disk, handle);
}

}  // namespace tamor
