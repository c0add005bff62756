// The state of one run: owned by the driver, handed to every phase.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/disk.h"
#include "platform/screen.h"
#include "hostdata/tables.h"
#include "run/text.h"

namespace tamor {

enum class Handler { kFatal, kIgnore, kMissingConfig };

class RunLog;

struct RunState {
  RunState(Disk& d, Screen& sc, Clock& cl, std::string line);
  ~RunState();

  // The platform.
  Disk& disk;
  Screen& screen;
  Clock& clock;
  std::string command_line;  // the arguments, joined by single blanks

  // The driver's.
  Text game_dir;
  Text cr;
  Text crlf;
  // The handler in force, kept as the record of it: a run error is handled
  // where it is caught (handlers.h), and each phase sets this beside its catch.
  Handler active_handler = Handler::kFatal;

  // Report lines.
  Text report_line;
  bool log_only = false;
  std::unique_ptr<RunLog> run_log;

  // Host data and sightings.
  std::int16_t sight_range = 0;
  GateTable gates;
  ShipTable ships;
  std::int16_t gates_found = 0;
  std::int16_t ships_found = 0;

  // Messages.
  Text messpnt_path;
  Text mess_path;
  std::int16_t messages_sent = 0;
};

}  // namespace tamor
