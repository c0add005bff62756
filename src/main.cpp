// tamor GAMEDIR: tells every race of the jump gates its ships can see.
#include <string>
#include <string_view>
#include <vector>

#include "ground/version.h"
#include "platform/command_line.h"
#include "platform/system.h"
#include "run/driver.h"
#include "run/game_dir.h"

namespace {

constexpr std::string_view kUsage[] = {
    "Usage: tamor GAMEDIR",
    "       tamor --help | --version",
    "",
    "Gives every race of the VGAP game in GAMEDIR the jump gates its ships can",
    "see: reads JGCONFIG.HST, UFO.HST and SHIPXY.HST there, writes the run log",
    "TAMOR.LOG with the table of sightings, and appends the messages to",
    "MESS.EXT and MESSPNT.EXT for the host to deliver. Run it once per turn.",
    "",
    "The whole command line is the game directory: the arguments are joined by",
    "blanks and none is taken for an option, but for one argument alone:",
    "  --help     show this text",
    "  --version  show the release",
    "Neither of those touches a file.",
    "",
    "Exit status: 0 when the messages are posted or the game has no jump gate",
    "configuration, 1 when the run ends with an unrecoverable error.",
    "man tamor tells the files, the endings and every error number.",
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = tamor::ProgramArguments(argc, argv);
  // Exactly one argument, spelled exactly so, asks for the usage or the
  // release; any other command line is the game directory.
  if (args.size() == 1 && args[0] == "--help") {
    tamor::System system("");
    for (std::string_view line : kUsage) system.screen().Show(line);
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    tamor::System system("");
    system.screen().Show(tamor::kVersionText);
    return 0;
  }
  std::string command_line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) command_line += ' ';
    command_line += args[i];
  }
  tamor::System system(tamor::TypedGameDir(command_line));
  return tamor::RunTamor(system.disk(), system.screen(), system.clock(), command_line,
                         system.diagnostics());
}
