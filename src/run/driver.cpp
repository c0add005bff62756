#include "run/driver.h"

#include "hostdata/gate_scan.h"
#include "hostdata/jump_gate_config.h"
#include "hostdata/ship_positions.h"
#include "messages/message_composition.h"
#include "run/date_time_text.h"
#include "run/game_dir.h"
#include "run/handlers.h"
#include "run/report_line.h"
#include "run/version.h"
#include "sightings/sighting_computation.h"
#include "sightings/sighting_table.h"

namespace tamor {

namespace {

void ShowBanner(RunState& s) {
  EmitLine(s);  // the pending line is still empty: the run's one empty line
  EmitText(s, RepeatChar(20, "-") + "  " + kVersionText + "  " + RepeatChar(24, "-"));
  EmitText(s, " ");
  EmitText(s, "   Give Jump Gate Visibility to your DOS VGAP Clients");
  EmitText(s, Blanks(9) + kCreditText);
  EmitText(s, " ");
  EmitText(s, RepeatChar(57, "-"));
}

void RunSteps(RunState& s) {
  s.cr = CharText(13);
  s.crlf = CharText(13) + CharText(10);
  s.active_handler = Handler::kFatal;
  PresetAncientSightings(s);
  s.game_dir = FormGameDir(s.command_line);
  StartRunLog(s);

  ShowBanner(s);
  const Text date = DateText(s.clock.Today());
  const Text time = TimeText(s.clock.Now());
  EmitText(s, " " + date + " - " + time, kLogOnly);
  EmitText(s, " ");

  ReadJumpGateConfig(s);
  ScanGatePhase(s);
  LoadShipPhase(s);
  EmitText(s, " Total jump gate evaluated:" + NumberText(s.gates_found), kLogOnly);
  EmitText(s, " Total ships evaluated:" + NumberText(s.ships_found), kLogOnly);
  EmitText(s, " Figuring out visibility; range considered" + NumberText(s.sight_range) + "LY");

  ComputeSightings(s);
  ShowLine(s, " Logging table in " + s.game_dir + "TAMOR.LOG");
  LogSightingTable(s);

  EmitText(s, " Processing messages in MESS/MESSPNT.EXT");
  // The log's lines reach the disk before the posts compete with them for
  // its room: a disk that fills during the posts cannot take them along.
  s.run_log->Flush();
  MessagePhase(s);
  EmitText(s, " Total sent messages:" + NumberText(s.messages_sent), kLogOnly);
}

}  // namespace

int RunTamor(RunState& s) {
  Ending ending = Ending::kComplete;
  try {
    RunSteps(s);
  } catch (const RunStop& stop) {
    ending = stop.ending;
  } catch (const RunError& e) {
    FatalHandler(s, e.number());
    ending = Ending::kFatal;
  }
  return EndRun(s, ending);
}

}  // namespace tamor
