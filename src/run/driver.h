// The run: one pass from the command line to the closing lines.
#pragma once

#include <string_view>

#include "platform/clock.h"
#include "platform/diagnostics.h"
#include "platform/disk.h"
#include "platform/screen.h"
#include "run/run_outcome.h"

namespace tamor {

// Runs every step once, in order, on the given system: `command_line` is the
// text after the program's name. Holds the game directory's lock from before
// the old log is deleted until after the closing lines. A fatal ending writes
// one line to `diagnostics`, any other ending nothing. Gives the process exit
// status (0 complete or missing configuration, 1 fatal, 75 a fatal ending
// that may pass: the lock not had in time). With `outcome`,
// what the run decided is kept there as well.
int RunTamor(Disk& disk, Screen& screen, Clock& clock, std::string_view command_line,
             Diagnostics& diagnostics, RunOutcome* outcome = nullptr);

}  // namespace tamor
