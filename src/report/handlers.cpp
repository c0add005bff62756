/*
 * Writes a run's closing messages and turns its Ending into the exit status. MissingConfigHandler
 * leaves by throwing RunStop, while FatalHandler returns to its caller.
 */
#include "report/handlers.h"

#include <utility>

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
    if (std::optional<RunError> e = CaughtRunError([&] { r.run_log->Close(); })) {
      // The log could not be completed: never a silent ending.
      ShowLine(r, FatalLine(e->number()));
      // An earlier failure is kept as the cause; the status is 1 either way, even for kComplete.
      if (!failure) failure = std::move(e);
      return 1;
    }
  }
  return ending == Ending::kFatal ? 1 : 0;
}

}  // namespace tamor
