// What a run decided, for a caller that shows a run rather than only running
// it: the ending, the run error of a fatal one, and the run's tables.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ground/run_error.h"
#include "hostdata/tables.h"
#include "report/handlers.h"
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

// Everything a run decided.
struct RunOutcome {
  Ending ending = Ending::kComplete;  // a log that cannot be completed makes it fatal
  std::optional<RunError> failure;    // the run error of a fatal ending
  std::optional<RunTables> tables;    // once the run has computed its sightings
};

}  // namespace tamor
