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
#include "tamor_messages/report_output.h"

namespace tamor::tamor_messages {

// The exit statuses, each named for what it tells; several share a number.
inline constexpr int kConsistent = 0;        // the queue is consistent; help, version
inline constexpr int kInconsistent = 1;      // the check has findings
inline constexpr int kRunWouldBeFatal = 1;   // the preview's run would end fatally
inline constexpr int kRemovalRefused = 1;    // --remove-last-run removed nothing
inline constexpr int kUnreadable = 2;        // a file of the queue cannot be read, or locked
inline constexpr int kBadCommandLine = 2;    // a command line that makes no sense
inline constexpr int kReportNotWritten = 2;  // the report or the map not written whole
inline constexpr int kRemovalFailed = 2;     // a step of the removal failed
inline constexpr int kNoMemory = 2;          // the system gave no more memory

// The status of a check over several games: the worst of theirs, where a
// higher status is the worse one (a game that cannot be read, 2, over one
// with findings, 1, over a consistent one, 0).
inline int WorstStatus(int a, int b) { return a > b ? a : b; }

// The name every diagnostic of the program begins with.
inline constexpr std::string_view kProgram = "tamor-messages";

// What the program says when the system gives it no more memory.
inline constexpr const char* kOutOfMemory = "tamor-messages: out of memory\n";

// kSummaries: the check of two game directories or more, a line each.
enum class Action { kList, kSummaries, kPreview, kRemoveLastRun, kHelp, kVersion };

struct Options {
  Action action = Action::kList;
  std::optional<std::int16_t> race;
  std::string game_dir;                 // the first argument that is no option
  std::vector<std::string> game_dirs;   // every argument that is no option, in order
  bool json = false;                    // one JSON document in place of the text
  std::optional<std::string> map_file;  // the preview's SVG map, a path of this system
  bool force = false;                   // the map may replace an existing file
  bool apply = false;                   // --remove-last-run removes, not only shows
};

// The report finished: `status`, unless it did not reach the output whole
// (told on `err`, and then kReportNotWritten).
int Finished(Output& out, std::ostream& err, int status);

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
