// tamor-messages [--race N] [--preview] GAMEDIR...: lists and checks the
// message queue of one game or sums up several, or previews a run of tamor.
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <variant>
#include <vector>

#include "platform/command_line.h"
#include "platform/system.h"
#include "run/game_dir.h"
#include "tamor_messages/queue_command.h"
#include "tamor_messages/report_output.h"

namespace {

int Run(int argc, char** argv) {
  const auto command_line =
      tamor::tamor_messages::ParseOptions(tamor::ProgramArguments(argc, argv));
  // The game directory as typed, which the disk looks up first; a command
  // line that names none is refused by RunTamorMessages.
  const auto* parsed = std::get_if<tamor::tamor_messages::Options>(&command_line);
  tamor::System system(tamor::TypedGameDir(parsed ? parsed->game_dir : std::string()));
  if (system.standard_output_closed()) {
    std::cerr << "tamor-messages: cannot write the report to standard output: it is closed\n";
    return 2;
  }
  tamor::tamor_messages::StandardOutput out;
  // Each of several game directories through a disk of its own, the one
  // before it closed first.
  std::unique_ptr<tamor::Disk> game_disk;
  const auto disk_for_game = [&](const std::string& game_dir) -> tamor::Disk& {
    game_disk.reset();
    game_disk = system.DiskFor(tamor::TypedGameDir(game_dir));
    return *game_disk;
  };
  return tamor::tamor_messages::RunTamorMessages(system.disk(), disk_for_game, system.clock(),
                                                 command_line, out, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << tamor::tamor_messages::kOutOfMemory;
    return tamor::tamor_messages::kNoMemory;
  }
}
