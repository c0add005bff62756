// The run: one pass from the command line to the closing lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "hostdata/tables.h"
#include "platform/clock.h"
#include "platform/diagnostics.h"
#include "platform/disk.h"
#include "platform/screen.h"
#include "run/handlers.h"
#include "run/run_error.h"
#include "sightings/sighting_table.h"

namespace tamor {

// The run's tables once its sightings are computed: the range, the counts,
// the gate and ship tables, and the rows that the log's sighting table is
// written from.
struct RunTables {
  std::int16_t sight_range = 0;
  std::int16_t gates_found = 0;  // the counts of the gate scan and the ship load
  std::int16_t ships_found = 0;
  GateTable gates;  // `owner`, `x`, `y`, and `seen_by` after ComputeSightings
  ShipTable ships;
  std::vector<SightingRow> sighting_rows;
};

// Everything a run decided, for a caller that shows it rather than only
// running it.
struct RunOutcome {
  Ending ending = Ending::kComplete;  // a log that cannot be completed makes it fatal
  std::optional<RunError> failure;    // the run error of a fatal ending
  std::optional<RunTables> tables;    // once the run has computed its sightings
};

// Runs every step once, in order, on the given system: `command_line` is the
// text after the program's name. Holds the game directory's lock from before
// the old log is deleted until after the closing lines. A fatal ending writes
// one line to `diagnostics`, any other ending nothing. Gives the process exit
// status (0 complete or missing configuration, 1 fatal). With `outcome`,
// what the run decided is kept there as well.
int RunTamor(Disk& disk, Screen& screen, Clock& clock, std::string_view command_line,
             Diagnostics& diagnostics, RunOutcome* outcome = nullptr);

}  // namespace tamor
