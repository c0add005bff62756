// The error handlers and the closing that every ending of a run shares.
//
// A run error is an exception; the handler in force is where it is caught.
// FatalHandler is the driver's catch around the whole run; WithIgnoreHandler
// (beside RunError) and MissingConfigHandler are put in force around one
// operation each.
#pragma once

#include <optional>

#include "ground/run_error.h"
#include "ground/text.h"
#include "report/report_line.h"

namespace tamor {

enum class Ending { kComplete, kMissingConfig, kFatal };

// Raised by a terminal handler to end the run through EndRun.
struct RunStop {
  Ending ending;
};

// "*** Unrecoverable Error:  76  0 ".
Text FatalLine(int number);
// Shows the fatal line; the driver then ends the run with Ending::kFatal.
void FatalHandler(RunReport& r, int number);
// Writes the two missing-configuration lines and stops the run.
[[noreturn]] void MissingConfigHandler(RunReport& r, int number);
// The closing lines, every file closed; gives the process exit status.
// `failure`: the run error of a fatal ending; a failure to complete the log
// becomes it when there is none.
int EndRun(RunReport& r, Ending ending, std::optional<RunError>& failure);

}  // namespace tamor
