// tamor GAMEDIR: tells every race of the jump gates its ships can see.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ground/version.h"
#include "platform/command_line.h"
#include "platform/standard_streams.h"
#include "platform/system.h"
#include "platform/system_texts.h"
#include "run/driver.h"
#include "run/game_dir.h"

namespace {

// The usage, which an empty command line gets on standard error; the help
// begins with it.
constexpr std::string_view kUsageLines =
    "Usage: tamor GAMEDIR\n"
    "       tamor --help | --version\n";

constexpr std::string_view kHelpAfterUsage =
    "\n"
    "Gives every race of the VGAP game in GAMEDIR the jump gates its ships can\n"
    "see: reads JGCONFIG.HST, UFO.HST and SHIPXY.HST there, writes the run log\n"
    "TAMOR.LOG with the table of sightings, and appends the messages to\n"
    "MESS.EXT and MESSPNT.EXT for the host to deliver. Run it once per turn.\n"
    "\n"
    "The whole command line is the game directory: the arguments are joined by\n"
    "blanks (on Windows the line is taken as typed where it holds no double\n"
    "quote) and none is taken for an option, but for one argument alone:\n"
    "  --help     show this text\n"
    "  --version  show the release\n"
    "Neither of those touches a file.\n"
    "\n"
    "An empty command line, or one of blanks only, names no directory: it\n"
    "gets the usage on standard error and touches nothing (tamor / names the\n"
    "root directory).\n"
    "\n"
    "Exit status: 0 when the messages are posted or the game has no jump gate\n"
    "configuration, 1 when the run ends with an unrecoverable error or this\n"
    "text cannot be written, 2 when the command line names no directory,\n"
    "75 when another run held the game directory's lock for 60 seconds (try\n"
    "again later).\n";

// The status of a command line that names no game directory.
constexpr int kNoGameDirectory = 2;

// Whether the command line names no directory: empty, or blanks only (a
// script's unset variable), which the run would take for the root.
bool NamesNoDirectory(std::string_view command_line) {
  return command_line.find_first_not_of(' ') == std::string_view::npos;
}

// Shows the help or the release. A reader that stops early is no failure;
// output that cannot be written is, with the reason on standard error.
int ShowText(tamor::System& system, const std::string& text) {
  const std::string failure = tamor::WriteScreenText(text);
  if (failure.empty() || failure == tamor::kReaderGone) return 0;
  system.diagnostics().Write("tamor: cannot write to standard output: " + failure);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = tamor::ProgramArguments(argc, argv);
  // Exactly one argument, spelled exactly so, asks for the usage or the
  // release; any other command line is the game directory.
  if (args.size() == 1 && args[0] == "--help") {
    tamor::System system("");
    return ShowText(system, std::string(kUsageLines) + std::string(kHelpAfterUsage) +
                                std::string(tamor::kManualSentence) + "\n" +
                                std::string(tamor::kReportProblemsText));
  }
  if (args.size() == 1 && args[0] == "--version") {
    tamor::System system("");
    return ShowText(system, tamor::VersionLines("tamor"));
  }
  // The line as typed where the system has it so; else its arguments
  // joined by blanks.
  std::string command_line;
  if (std::optional<std::string> typed = tamor::TypedCommandTail()) {
    command_line = std::move(*typed);
  } else {
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (i > 0) command_line += ' ';
      command_line += args[i];
    }
  }
  if (NamesNoDirectory(command_line)) {
    tamor::System system("");
    system.diagnostics().Write("tamor: no game directory given (tamor / names the root directory)");
    const std::string_view usage = kUsageLines;
    for (std::size_t at = 0; at < usage.size();) {
      const std::size_t end = usage.find('\n', at);
      system.diagnostics().Write(usage.substr(at, end - at));
      at = end + 1;
    }
    return kNoGameDirectory;
  }
  tamor::System system(tamor::TypedGameDir(command_line));
  return tamor::RunTamor(system.disk(), system.screen(), system.clock(), command_line,
                         system.diagnostics());
}
