// The pending report line, and where each line goes: the screen and the
// run log.
#pragma once

#include <memory>

#include "ground/text.h"
#include "platform/disk.h"
#include "platform/screen.h"
#include "report/run_log.h"

namespace tamor {

// Where the run's lines go: the screen and, once started, the run log.
// Every part that writes lines is handed this one object.
struct RunReport {
  explicit RunReport(Screen& s) : screen(s) {}

  Screen& screen;
  Text report_line;  // the pending line
  bool log_only = false;
  std::unique_ptr<RunLog> run_log;
};

// Writes `report_line` to the screen (unless `log_only`) and the log; leaves " ".
void EmitLine(RunReport& r);
// Writes a text to the screen only.
void ShowLine(RunReport& r, const Text& text);
// Deletes an old run log (failures ignored) and creates a new, empty one.
void StartRunLog(RunReport& r, Disk& disk, const Text& game_dir);

// `report_line` := text; `RunReport::log_only` on when `log_only`; EmitLine.
inline constexpr bool kLogOnly = true;
void EmitText(RunReport& r, const Text& text, bool log_only = false);

}  // namespace tamor
