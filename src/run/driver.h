// The run: one pass from the command line to the closing lines.
#pragma once

#include "run/run_state.h"

namespace tamor {

// Runs every step once, in order; gives the process exit status
// (0 complete or missing configuration, 1 fatal).
int RunTamor(RunState& s);

}  // namespace tamor
