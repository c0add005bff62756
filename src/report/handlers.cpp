#include "report/handlers.h"

namespace tamor {

Text FatalLine(int number) {
  return Text("*** Unrecoverable Error: ") + NumberText(number) + " " + NumberText(0) + " ";
}

void FatalHandler(RunReport& r, int number) { ShowLine(r, FatalLine(number)); }

void MissingConfigHandler(RunReport& r, int /*number*/) {
  EmitText(r, " Jump Gate configuration does not exist,");
  EmitText(r, " no reasons to run TAMOR");
  throw RunStop{Ending::kMissingConfig};
}

int EndRun(RunReport& r, Ending ending, std::optional<RunError>& failure) {
  ShowLine(r, " ");
  ShowLine(r, RepeatChar(57, "-"));
  if (r.run_log) {
    try {
      r.run_log->Close();
    } catch (const RunError& e) {
      // The log could not be completed: never a silent ending.
      ShowLine(r, FatalLine(e.number()));
      if (!failure) failure = e;
      return 1;
    }
  }
  return ending == Ending::kFatal ? 1 : 0;
}

}  // namespace tamor
