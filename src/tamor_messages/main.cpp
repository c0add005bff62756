// tamor-messages [--race N] GAMEDIR: lists and checks the message queue.
#include <iostream>
#include <string>
#include <vector>

#include "tamor_messages/queue_command.h"
#include "platform/posix_disk.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  tamor::PosixDisk disk;
  return tamor::tamor_messages::RunTamorMessages(disk, args, std::cout, std::cerr);
}
