// Runs a program as a child process and collects what it wrote.
#pragma once

#include <string>
#include <vector>

// The directories the programs run in, and the files they are given.
#include "support/temp_files.h"

namespace tamor::testing {

struct ProcessResult {
  std::string out;
  std::string err;
  int status = -1;         // the exit status; -1 when the child did not exit normally
  bool timed_out = false;  // killed when its time was up
};

struct ProcessOptions {
  int timeout_seconds = 0;    // the child is killed after this long; 0: no limit
  bool close_stdout = false;  // the child starts with standard output closed (POSIX)
  // POSIX: the child may write files up to this many bytes long, and a
  // write beyond that kills it (SIGXFSZ at its default); 0: no limit.
  unsigned long long file_size_limit = 0;
};

// Runs `program` with `args` in `directory`, with no standard input. On
// Windows a relative `program` is found from the directory of the running
// test binary, and each argument reaches the child as one argument. Safe to
// call from several threads at once.
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& directory, const ProcessOptions& options = {});

}  // namespace tamor::testing
