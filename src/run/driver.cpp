#include "run/driver.h"

#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ground/version.h"
#include "hostdata/tables.h"
#include "messages/message_phase.h"
#include "report/date_time_text.h"
#include "report/diagnostic_line.h"
#include "report/handlers.h"
#include "report/report_line.h"
#include "run/game_dir.h"
#include "run/phases.h"
#include "sightings/sighting_computation.h"
#include "sightings/sighting_table.h"

namespace tamor {

namespace {

void ShowBanner(RunReport& r) {
  EmitLine(r);  // the pending line is still empty: the run's one empty line
  EmitText(r, RepeatChar(20, "-") + "  " + kVersionText + "  " + RepeatChar(24, "-"));
  EmitText(r, " ");
  EmitText(r, "   Give Jump Gate Visibility to your DOS VGAP Clients");
  EmitText(r, Blanks(9) + kCreditText);
  EmitText(r, " ");
  EmitText(r, RepeatChar(57, "-"));
}

// A missing game directory whose name begins with "-" was most likely
// meant for an option ("tamor --verison"): the diagnostic says where the
// options are, and how to name such a directory all the same.
void AddOptionHint(RunError& e, std::string_view command_line) {
  if (e.number() != err::kPathNotFound && e.number() != err::kFileNotFound) return;
  const std::size_t first = command_line.find_first_not_of(' ');
  if (first == std::string_view::npos || command_line[first] != '-') return;
  std::string_view name = command_line.substr(first);
  name = name.substr(0, name.find_last_not_of(' ') + 1);
  e.AddHint("tamor --help lists the options; ./" + std::string(name) +
            " names a directory of that name");
}

// The steps of the run. The tables and the counters are the run's own data:
// each phase is handed what it reads and gives back what it makes.
void RunSteps(RunReport& r, Disk& disk, Clock& clock, std::string_view command_line,
              RunOutcome* outcome) {
  GateTable gates;
  ShipTable ships;
  PresetAncientSightings(gates);
  const Text game_dir = FormGameDir(command_line);
  // One run per game directory: held until the disk goes, after the closing lines.
  try {
    disk.LockDirectory(game_dir.bytes());
  } catch (RunError& e) {
    AddOptionHint(e, command_line);
    throw;
  }
  StartRunLog(r, disk, game_dir);

  ShowBanner(r);
  const Text date = DateText(clock.Today());
  const Text time = TimeText(clock.Now());
  EmitText(r, " " + date + " - " + time, kLogOnly);
  EmitText(r, " ");

  const std::int16_t sight_range = ReadJumpGateConfig(r, disk, game_dir);
  const std::int16_t gates_found = ScanGatePhase(r, disk, game_dir, gates);
  const std::int16_t ships_found = LoadShipPhase(r, disk, game_dir, ships);
  EmitText(r, " Total jump gate evaluated:" + NumberText(gates_found), kLogOnly);
  EmitText(r, " Total ships evaluated:" + NumberText(ships_found), kLogOnly);
  EmitText(r, " Figuring out visibility; range considered" + NumberText(sight_range) + "LY");

  ComputeSightings(gates, ships, sight_range);
  const std::vector<SightingRow> rows = SightingRows(gates);
  if (outcome != nullptr) {
    outcome->tables = RunTables{sight_range, gates_found, ships_found, gates, ships, rows};
  }
  ShowLine(r, " Logging table in " + game_dir + "TAMOR.LOG");
  LogSightingTable(r, rows);

  EmitText(r, " Processing messages in MESS/MESSPNT.EXT");
  // The log's lines reach the disk before the posts compete with them for
  // its room: a disk that fills during the posts cannot take them along.
  r.run_log->Flush();
  const std::int16_t messages_sent = MessagePhase(disk, game_dir, gates, sight_range);
  EmitText(r, " Total sent messages:" + NumberText(messages_sent), kLogOnly);
}

}  // namespace

int RunTamor(Disk& disk, Screen& screen, Clock& clock, std::string_view command_line,
             Diagnostics& diagnostics, RunOutcome* outcome) {
  RunReport report(screen);
  Ending ending = Ending::kComplete;
  std::optional<RunError> failure;
  try {
    RunSteps(report, disk, clock, command_line, outcome);
  } catch (const RunStop& stop) {
    ending = stop.ending;
  } catch (const RunError& e) {
    failure = e;
  } catch (const std::bad_alloc&) {
    // Memory exhausted, or a size beyond what the system can hold: the run
    // ends as any fatal ending does, with its closing lines.
    failure = RunError(err::kOutOfMemory);
  } catch (const std::length_error&) {
    failure = RunError(err::kOutOfMemory);
  }
  if (failure) {
    FatalHandler(report, failure->number());
    ending = Ending::kFatal;
  }
  int status = EndRun(report, ending, failure);
  // A failure that may pass, such as a lock that another run held too long,
  // has a status of its own, so that a scheduler can make the run again.
  if (status != 0 && failure && failure->temporary()) status = kTemporaryFailureStatus;
  if (failure) diagnostics.Write(DiagnosticLine(*failure));
  if (outcome != nullptr) {
    outcome->ending = status != 0 ? Ending::kFatal : ending;
    outcome->failure = failure;
  }
  return status;
}

}  // namespace tamor
