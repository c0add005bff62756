// The game directory given as the current directory ("." and "./"): the
// run's files are read and written there, as for the same directory named
// from its parent. Run as an unprivileged user where the test runs as root,
// so that a run that reached for another directory (the root) fails rather
// than writes there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/real_runs_posix.h"
#include "support/temp_files.h"

namespace tamor::testing {
namespace {

namespace fs = std::filesystem;

ProcessResult RunAsUser(const std::vector<std::string>& args, const std::string& dir) {
  if (::geteuid() != 0) return RunProgram(TAMOR_BINARY, args, dir);
  std::vector<std::string> command{"--reuid=65534",       "--regid=65534",
                                   "--clear-groups",      "/usr/bin/env",
                                   LockPlaceEntry(65534), ReachableByAnyUser(TAMOR_BINARY)};
  command.insert(command.end(), args.begin(), args.end());
  return RunProgram("/usr/bin/setpriv", command, dir);
}

TEST(CurrentDirectory, TheGameDirectoryAsDotIsTheCurrentOne) {
  if (::geteuid() == 0 && !fs::exists("/usr/bin/setpriv")) {
    GTEST_SKIP() << "root, and no setpriv to drop it";
  }
  const auto open_to_all = fs::perms::all;
  TempDir clean;
  fs::copy(fs::path(TAMOR_SOURCE_DIR) / "examples" / "sample_game", clean.path() + "/game");
  fs::permissions(clean.path(), open_to_all);
  fs::permissions(clean.path() + "/game", open_to_all);
  ASSERT_EQ(RunAsUser({"game"}, clean.path()).status, 0);
  const Files expected = DirectoryEntries(clean.path() + "/game");
  for (const std::string dot : {".", "./"}) {
    SCOPED_TRACE(dot);
    TempDir work;
    const std::string game = work.path() + "/game";
    fs::copy(fs::path(TAMOR_SOURCE_DIR) / "examples" / "sample_game", game);
    fs::permissions(work.path(), open_to_all);
    fs::permissions(game, open_to_all);
    const ProcessResult run = RunAsUser({dot}, game);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Files after = DirectoryEntries(game);
    ASSERT_EQ(after.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
      ASSERT_TRUE(after.count(name)) << name;
      if (name == "tamor.log") {
        // The log names the files as the command line did.
        EXPECT_NE(after.at(name).find("Total sent messages:"), std::string::npos);
      } else {
        EXPECT_TRUE(after.at(name) == bytes) << name << " differs";
      }
    }
  }
}

}  // namespace
}  // namespace tamor::testing
