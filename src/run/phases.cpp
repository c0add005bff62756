/*
 * Builds the host files' paths from the directory prefix and passes the reading on, returning the
 * range or count it gets. The report lines go through EmitText, so the run log has to be started
 * first.
 */
#include "run/phases.h"

#include <optional>

#include "ground/run_error.h"
#include "hostdata/gate_scan.h"
#include "hostdata/jump_gate_config.h"
#include "hostdata/ship_positions.h"
#include "report/handlers.h"

namespace tamor {

std::int16_t ReadJumpGateConfig(RunReport& r, Disk& disk, const Text& game_dir) {
  const std::optional<std::int16_t> range = ReadSightRange(disk, game_dir + "JGCONFIG.HST");
  // The handler has to leave by throwing, since the next line dereferences `range`.
  if (!range) MissingConfigHandler(r, err::kFileNotFound);
  return *range;
}

std::int16_t ScanGatePhase(RunReport& r, Disk& disk, const Text& game_dir, GateTable& gates) {
  const Text name = game_dir + "UFO.HST";
  // Reported ahead of the scan, so the file is named even if reading it throws.
  EmitText(r, " Digesting " + name);
  return ScanGateFile(disk, name, gates);
}

std::int16_t LoadShipPhase(RunReport& r, Disk& disk, const Text& game_dir, ShipTable& ships) {
  const Text name = game_dir + "SHIPXY.HST";
  EmitText(r, " Digesting " + name);
  return LoadShipFile(disk, name, ships);
}

void LogSightingTable(RunReport& r, const std::vector<SightingRow>& rows) {
  for (const Text& line : SightingTableLines(rows)) EmitText(r, line, kLogOnly);
}

}  // namespace tamor
