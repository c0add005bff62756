// tamor-messages: lists and checks the messages queued for the host in a
// game directory, or previews what a run of tamor would queue; only reads,
// but for the removal of the last run's messages (last_run_removal.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/clock.h"
#include "platform/disk.h"
#include "tamor_messages/exit_status.h"
#include "tamor_messages/options.h"
#include "tamor_messages/report_output.h"

namespace tamor::tamor_messages {

// The options, or what is wrong with the command line.
using CommandLine = std::variant<Options, std::string>;
CommandLine ParseOptions(const std::vector<std::string>& args);

// The disk that one game of several is read through, made for the game
// directory as typed (the argument itself); what it gives serves until the
// next call. A disk that keeps what it resolved of one game directory, as
// the system's do, cannot serve another: each game has a disk of its own.
using DiskForGame = std::function<Disk&(const std::string& typed_game_dir)>;

// The command line as ParseOptions gave it, parsed once (the caller takes
// the game directory from it too). The report goes to `out`, every write
// checked; a failure to read, to write or a wrong command line to `err`
// (a failure to read as the one diagnostic line that tamor's fatal ending
// has too). One game directory is read through `disk`, each of several
// through the disk `disk_for_game` gives for it.
// The clock serves the preview's run. Gives the exit status.
int RunTamorMessages(Disk& disk, const DiskForGame& disk_for_game, Clock& clock,
                     const CommandLine& command_line, Output& out, std::ostream& err);
// The same with `disk` serving every game directory named: a disk that
// resolves each name afresh (an in-memory one).
int RunTamorMessages(Disk& disk, Clock& clock, const CommandLine& command_line, Output& out,
                     std::ostream& err);

}  // namespace tamor::tamor_messages
