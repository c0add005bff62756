// Runs a program as a child process and collects what it wrote.
#pragma once

#include <chrono>
#include <string>
#include <vector>

// The directories the programs run in, and the files they are given.
#include "support/temp_files.h"

namespace tamor::testing {

struct ProcessResult {
  std::string out;
  std::string err;
  int status = -1;         // the exit status; -1 when the child did not exit normally or was killed
  bool timed_out = false;  // killed when its time was up
};

// A run of either program ends in well under a second; one that is still
// running after this long hangs, and its test fails by name instead of
// waiting for the test's own timeout. The build sets it (longer where every
// child starts an emulator first).
#ifndef TAMOR_CHILD_TIMEOUT_SECONDS
#define TAMOR_CHILD_TIMEOUT_SECONDS 10
#endif
inline constexpr int kDefaultTimeoutSeconds = TAMOR_CHILD_TIMEOUT_SECONDS;

struct ProcessOptions {
  // The child is killed after this long (timed_out is then set); there is
  // always a limit: 0 or less means the default.
  int timeout_seconds = kDefaultTimeoutSeconds;
  bool close_stdout = false;  // the child starts with standard output closed (POSIX)
  // POSIX: the child may write files up to this many bytes long; a write
  // beyond that fails (EFBIG) in a child that ignores SIGXFSZ, and kills one
  // that leaves it at its default; 0: no limit.
  unsigned long long file_size_limit = 0;
  // Windows: the child's standard output and error are this handle value
  // and the next, which it was not given (a parent that did not let it
  // inherit them); the result's out and err are empty then. 0: none.
  unsigned stale_standard_handles = 0;
  // The child's standard output is this descriptor instead of a pipe read
  // into `out` (POSIX); -1: the pipe.
  int stdout_fd = -1;
  // NAME=value entries put into the child's environment, in place of those
  // of the same names (POSIX; on Windows none may be given).
  std::vector<std::string> environment{};
  // Windows: the command line after the program's name, exactly so (with
  // the blank that ends the name), in place of the arguments quoted one by
  // one; `args` must then be empty. Empty: the arguments.
  std::wstring command_tail{};
};

#ifndef _WIN32
// The environment entry that gives a child run as the unprivileged user
// `uid` a lock place of that user's own: a folder under /tmp (sticky),
// which the run makes where it is missing. A user's home, where runs lock
// by default, may not be there for a test's user.
inline std::string LockPlaceEntry(unsigned uid) {
  return "TAMOR_LOCK_DIR=/tmp/tamor-test-locks-" + std::to_string(uid);
}
#endif

// Runs `program` with `args` in `directory`, with no standard input. On
// Windows a relative `program` is found from the directory of the running
// test binary, and each argument reaches the child as one argument. Safe to
// call from several threads at once.
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& directory, const ProcessOptions& options = {});

#ifndef _WIN32
// Waits for the child `pid` until `deadline`, and kills it then (`timed_out`
// set). Gives its exit status; -1 where it did not exit normally or was
// killed.
int WaitForChild(int pid, std::chrono::steady_clock::time_point deadline, bool* timed_out);
#endif

#ifdef _WIN32
// The same with the arguments and the directory in wide characters, as a
// Windows user types them (the command line is made in wide characters).
ProcessResult RunProgramWide(const std::string& program, const std::vector<std::wstring>& args,
                             const std::wstring& directory, const ProcessOptions& options = {});
#endif

}  // namespace tamor::testing
