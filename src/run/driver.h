// The run: one pass from the command line to the closing lines.
#pragma once

#include <string_view>

#include "platform/clock.h"
#include "platform/disk.h"
#include "platform/screen.h"

namespace tamor {

// Runs every step once, in order, on the given system: `command_line` is the
// text after the program's name. Gives the process exit status (0 complete or
// missing configuration, 1 fatal).
int RunTamor(Disk& disk, Screen& screen, Clock& clock, std::string_view command_line);

}  // namespace tamor
