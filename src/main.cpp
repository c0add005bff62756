// tamor GAMEDIR: tells every race of the jump gates its ships can see.
#include <string>

#include "platform/system.h"
#include "run/driver.h"
#include "run/game_dir.h"

int main(int argc, char** argv) {
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  tamor::System system(tamor::TypedGameDir(command_line));
  return tamor::RunTamor(system.disk(), system.screen(), system.clock(), command_line,
                         system.diagnostics());
}
