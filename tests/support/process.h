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
  // Windows: the child's standard output and error are this handle value
  // and the next, which it was not given (a parent that did not let it
  // inherit them); the result's out and err are empty then. 0: none.
  unsigned stale_standard_handles = 0;
};

// Runs `program` with `args` in `directory`, with no standard input. On
// Windows a relative `program` is found from the directory of the running
// test binary, and each argument reaches the child as one argument. Safe to
// call from several threads at once.
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& directory, const ProcessOptions& options = {});

#ifdef _WIN32
// The same with the arguments and the directory in wide characters, as a
// Windows user types them (the command line is made in wide characters).
ProcessResult RunProgramWide(const std::string& program, const std::vector<std::wstring>& args,
                             const std::wstring& directory, const ProcessOptions& options = {});
#endif

}  // namespace tamor::testing
