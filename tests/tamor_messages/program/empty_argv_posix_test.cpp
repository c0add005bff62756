// Both programs started with an empty argument vector (no program name,
// argc 0), as execve allows: each ends as it does when started with its
// name and nothing else, within its time limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/temp_files.h"

namespace tamor::testing {
namespace {

// `program` run in `dir` with the argument vector `argv` (empty: none at all).
ProcessResult RunWithArgv(const std::string& program, std::vector<std::string> argv,
                          const std::string& dir) {
  ProcessResult result;
  char out_name[] = "/tmp/tamor-argv-out-XXXXXX";
  char err_name[] = "/tmp/tamor-argv-err-XXXXXX";
  const int out = ::mkstemp(out_name);
  const int err = ::mkstemp(err_name);
  if (out < 0 || err < 0) return result;
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  char* no_environment[] = {nullptr};
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    if (::chdir(dir.c_str()) != 0) ::_exit(125);
    ::execve(program.c_str(), pointers.data(), no_environment);
    ::_exit(127);
  }
  ::close(out);
  ::close(err);
  result.status = WaitForChild(
      pid, std::chrono::steady_clock::now() + std::chrono::seconds(kDefaultTimeoutSeconds),
      &result.timed_out);
  result.out = ReadFile(out_name);
  result.err = ReadFile(err_name);
  ::unlink(out_name);
  ::unlink(err_name);
  return result;
}

TEST(EmptyArgv, EachProgramEndsAsWithItsNameAlone) {
  TempDir dir;
  for (const std::string program : {TAMOR_BINARY, TAMOR_MESSAGES_BINARY}) {
    SCOPED_TRACE(program);
    const ProcessResult named = RunWithArgv(program, {program}, dir.path());
    const ProcessResult empty = RunWithArgv(program, {}, dir.path());
    ASSERT_FALSE(empty.timed_out);
    EXPECT_NE(named.status, -1) << named.err;
    EXPECT_EQ(empty.status, named.status) << empty.err;
    EXPECT_EQ(empty.out, named.out);
    EXPECT_EQ(empty.err, named.err);
  }
}

}  // namespace
}  // namespace tamor::testing
