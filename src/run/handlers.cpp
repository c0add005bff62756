/*
 * Turns run errors into closing screen lines and an exit status. Fatal lines go to the screen
 * alone, while the missing-configuration lines pass through EmitText.
 */
#include "run/handlers.h"

#include "run/report_line.h"

namespace tamor {

Text FatalLine(int number) {
  return Text("*** Unrecoverable Error: ") + NumberText(number) + " " + NumberText(0) + " ";
}

void FatalHandler(RunState& s, int number) { ShowLine(s, FatalLine(number)); }

void MissingConfigHandler(RunState& s, int /*number*/) {
  EmitText(s, " Jump Gate configuration does not exist,");
  EmitText(s, " no reasons to run TAMOR");
  throw RunStop{Ending::kMissingConfig};
}

int EndRun(RunState& s, Ending ending) {
  ShowLine(s, " ");
  ShowLine(s, RepeatChar(57, "-"));
  if (s.run_log) {
    try {
      // A log that fails here gives status 1 even after a complete ending.
      s.run_log->Close();
    } catch (const RunError& e) {
      // The log could not be completed: never a silent ending.
      ShowLine(s, FatalLine(e.number()));
      return 1;
    }
  }
  return ending == Ending::kFatal ? 1 : 0;
}

}  // namespace tamor
