// The table of owners and sighting ships in the run log.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ground/text.h"
#include "hostdata/tables.h"

namespace tamor {

// One row of the table: a gate whose `owner` is not 0, with its `seen_by` cells.
struct SightingRow {
  int gate_id = 0;
  std::int16_t owner = 0;
  std::array<std::int16_t, kRaces + 1> seen_by{};  // races 1 to 11; [0] unused
};

// The rows of the table, in gate order.
std::vector<SightingRow> SightingRows(const GateTable& gates);
// The lines of the whole block as the log holds them: a blank line, the
// header and an empty line, a line per row, a blank line.
std::vector<Text> SightingTableLines(const std::vector<SightingRow>& rows);

}  // namespace tamor
