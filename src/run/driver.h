// The run: one pass from the command line to the closing lines.
#pragma once

#include <cstdint>
#include <string_view>

#include "hostdata/tables.h"
#include "platform/clock.h"
#include "platform/diagnostics.h"
#include "platform/disk.h"
#include "platform/screen.h"
#include "run/handlers.h"

namespace tamor {

// What a run made, for a caller that shows it rather than only running it:
// how the run ended, and, once it has computed its sightings, its range,
// its tables and its counts.
struct RunRecord {
  Ending ending = Ending::kComplete;
  bool sightings_computed = false;
  std::int16_t sight_range = 0;
  std::int16_t gates_found = 0;
  std::int16_t ships_found = 0;
  GateTable gates;
  ShipTable ships;
};

// Runs every step once, in order, on the given system: `command_line` is the
// text after the program's name. Holds the game directory's lock from before
// the old log is deleted until after the closing lines. A fatal ending writes
// one line to `diagnostics`, any other ending nothing. Gives the process exit
// status (0 complete or missing configuration, 1 fatal). With `record`,
// what the run made is kept there as well.
int RunTamor(Disk& disk, Screen& screen, Clock& clock, std::string_view command_line,
             Diagnostics& diagnostics, RunRecord* record = nullptr);

}  // namespace tamor
