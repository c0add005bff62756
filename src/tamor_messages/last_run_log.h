// The last run of tamor as its run log, TAMOR.LOG, still names it: the date
// and time the run began and, where it completed, how many gate reports it
// sent. Every run makes the log anew, so it names the last run only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ground/text.h"
#include "platform/disk.h"

namespace tamor::tamor_messages {

struct LoggedRun {
  std::string date;  // "03-21-1997", as the log's date line has it
  std::string time;  // "14:05:09"
  // The " Total sent messages:" of a complete run; none where the run
  // failed or was killed before its last line.
  std::optional<std::int32_t> gate_reports;
};

// The run TAMOR.LOG of `game_dir` names; none where there is no log, no
// date line in it, or it cannot be read (the log only informs: its
// failures are no failure of the caller).
std::optional<LoggedRun> ReadLastRunLog(Disk& disk, const Text& game_dir);

// What the log says of its run, for a line of a report:
// "01-03-2027 - 23:15:55, complete, 15 gate reports sent", or
// "01-03-2027 - 23:15:55, not complete (it failed or was killed)".
std::string LoggedRunText(const LoggedRun& run);

}  // namespace tamor::tamor_messages
