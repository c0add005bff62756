// tamor GAMEDIR: tells every race of the jump gates its ships can see.
#include <csignal>
#include <string>

#include "run/clock.h"
#include "run/driver.h"
#include "run/posix_disk.h"
#include "run/run_state.h"
#include "run/screen.h"

int main(int argc, char** argv) {
  // A closed console or a file-size limit is met as a failed write, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);

  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  tamor::PosixDisk disk;
  tamor::StdoutScreen screen;
  tamor::SystemClock clock;
  tamor::RunState state(disk, screen, clock, std::move(command_line));
  return tamor::RunTamor(state);
}
