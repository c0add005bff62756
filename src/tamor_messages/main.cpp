// tamor-messages [--race N] [--preview] GAMEDIR: lists and checks the
// message queue, or previews a run of tamor.
#include <iostream>
#include <string>
#include <vector>

#include "platform/system.h"
#include "tamor_messages/output.h"
#include "tamor_messages/queue_command.h"

int main(int argc, char** argv) {
  tamor::System system;
  std::vector<std::string> args(argv + 1, argv + argc);
  tamor::tamor_messages::StandardOutput out;
  return tamor::tamor_messages::RunTamorMessages(system.disk(), system.clock(), args, out,
                                                 std::cerr);
}
