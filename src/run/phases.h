// The run's reading phases: each reports its lines and hands the reading to
// hostdata, which gives what it found.
#pragma once

#include <cstdint>
#include <vector>

#include "ground/text.h"
#include "hostdata/tables.h"
#include "platform/disk.h"
#include "report/report_line.h"
#include "sightings/sighting_table.h"

namespace tamor {

// The configuration's `sight_range`; a configuration that cannot be opened
// for reading ends the run through MissingConfigHandler.
std::int16_t ReadJumpGateConfig(RunReport& r, Disk& disk, const Text& game_dir);
// " Digesting <GameDir>UFO.HST", then the scan into the gates; gives
// `gates_found`.
std::int16_t ScanGatePhase(RunReport& r, Disk& disk, const Text& game_dir, GateTable& gates);
// " Digesting <GameDir>SHIPXY.HST", then the load into the ships; gives
// `ships_found`.
std::int16_t LoadShipPhase(RunReport& r, Disk& disk, const Text& game_dir, ShipTable& ships);
// The sighting table's block, to the log only.
void LogSightingTable(RunReport& r, const std::vector<SightingRow>& rows);

}  // namespace tamor
