// The program's arguments as a POSIX system hands them over: `argv`, split
// by the shell already.
#include "platform/command_line.h"

namespace tamor {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::optional<std::string> TypedCommandTail() { return std::nullopt; }

}  // namespace tamor
