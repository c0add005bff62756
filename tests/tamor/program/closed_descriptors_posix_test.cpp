// The real tamor started with standard descriptors closed, more than one of
// them at once: no file of the run becomes descriptor 0, 1 or 2, so none
// takes the screen's or the diagnostics' bytes, and the run's files are
// those of a normal run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/real_runs_posix.h"
#include "support/temp_files.h"

namespace tamor::testing {
namespace {

namespace fs = std::filesystem;

// tamor on "game" in `dir` with the descriptors `closed` closed; gives its
// exit status, -1 when it did not end in time.
int RunClosed(const std::string& dir, const std::vector<int>& closed) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(125);
    const int null_out = ::open("/dev/null", O_WRONLY);
    ::dup2(null_out, STDOUT_FILENO);
    ::dup2(null_out, STDERR_FILENO);
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    for (const int fd : closed) ::close(fd);
    ::execl(TAMOR_BINARY, "tamor", "game", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return WaitForChild(
      pid, std::chrono::steady_clock::now() + std::chrono::seconds(kDefaultTimeoutSeconds),
      nullptr);
}

TEST(ClosedDescriptors, TwoOrThreeClosedGiveTheFilesOfANormalRun) {
  TempDir clean;
  fs::copy(fs::path(TAMOR_SOURCE_DIR) / "examples" / "sample_game", clean.path() + "/game");
  ASSERT_EQ(RunClosed(clean.path(), {}), 0);
  const Files expected = DirectoryEntries(clean.path() + "/game");
  for (const std::vector<int>& closed : {std::vector<int>{0, 1}, std::vector<int>{0, 2},
                                         std::vector<int>{1, 2}, std::vector<int>{0, 1, 2}}) {
    std::string which;
    for (const int fd : closed) which += std::to_string(fd) + " ";
    SCOPED_TRACE("closed: " + which);
    TempDir work;
    fs::copy(fs::path(TAMOR_SOURCE_DIR) / "examples" / "sample_game", work.path() + "/game");
    EXPECT_EQ(RunClosed(work.path(), closed), 0);
    const Files after = DirectoryEntries(work.path() + "/game");
    ASSERT_EQ(after.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
      ASSERT_TRUE(after.count(name)) << name;
      if (name == "tamor.log") {
        EXPECT_EQ(LogWithoutClock(after.at(name)), LogWithoutClock(bytes));
      } else {
        EXPECT_TRUE(after.at(name) == bytes) << name << " differs";
      }
    }
  }
}

}  // namespace
}  // namespace tamor::testing
