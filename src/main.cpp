// tamor GAMEDIR: tells every race of the jump gates its ships can see.
#include <string>

#include "run/driver.h"
#include "run/run_state.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  tamor::System system;
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  tamor::RunState state(system.disk(), system.screen(), system.clock(), std::move(command_line));
  return tamor::RunTamor(state);
}
