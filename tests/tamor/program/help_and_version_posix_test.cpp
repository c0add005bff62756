// The real program's help and release on an output that cannot take them:
// a full device is a failure, said on standard error; a pipe whose reader
// has gone (`tamor --help | head -1`) is none.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_files.h"

namespace tamor::testing {
namespace {

ProcessResult RunOnto(const std::vector<std::string>& args, int stdout_fd) {
  TempDir work;
  ProcessOptions options;
  options.stdout_fd = stdout_fd;
  ProcessResult run = RunProgram(TAMOR_BINARY, args, work.path(), options);
  EXPECT_FALSE(run.timed_out) << "the program did not end within its limit";
  return run;
}

TEST(HelpAndVersionPosix, AFullOutputFailsWithTheReason) {
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  for (const char* option : {"--help", "--version"}) {
    const ProcessResult run = RunOnto({option}, full);
    EXPECT_EQ(run.status, 1) << option;
    EXPECT_EQ(run.err, "tamor: cannot write to standard output: No space left on device\n")
        << option;
  }
  ::close(full);
}

TEST(HelpAndVersionPosix, AReaderThatStopsEarlyIsNoFailure) {
  for (const char* option : {"--help", "--version"}) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    ::close(pipe_fds[0]);  // the reader has gone
    const ProcessResult run = RunOnto({option}, pipe_fds[1]);
    ::close(pipe_fds[1]);
    EXPECT_EQ(run.status, 0) << option;
    EXPECT_EQ(run.err, "") << option;
  }
}

}  // namespace
}  // namespace tamor::testing
