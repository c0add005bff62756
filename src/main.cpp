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
#include "run/driver.h"
#include "run/game_dir.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: tamor GAMEDIR\n"
    "       tamor --help | --version\n"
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
    "Exit status: 0 when the messages are posted or the game has no jump gate\n"
    "configuration, 1 when the run ends with an unrecoverable error or this\n"
    "text cannot be written.\n"
#ifdef _WIN32
    "tamor.txt, beside tamor.exe, tells the files, the endings and every\n"
    "error number.\n"
#else
    "man tamor tells the files, the endings and every error number.\n"
#endif
    "\n";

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
    return ShowText(system, std::string(kUsage) + std::string(tamor::kReportProblemsText));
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
  tamor::System system(tamor::TypedGameDir(command_line));
  return tamor::RunTamor(system.disk(), system.screen(), system.clock(), command_line,
                         system.diagnostics());
}
