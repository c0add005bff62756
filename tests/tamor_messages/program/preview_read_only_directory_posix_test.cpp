// The preview in a game directory that its user may not write, of files
// that user may write: the real run writes the files in place there, so
// the preview must end as that run does and show the same, for every file
// it opens again after its first open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/real_runs_posix.h"
#include "support/tamor_messages_expected.h"

namespace tamor::tamor_messages {
namespace {

namespace fs = std::filesystem;
using namespace tamor::testing::tamor_messages;

TEST(PreviewReadOnlyDirectory, EndsAsTheRealRunThereDoes) {
  const bool root = ::geteuid() == 0;
  if (root && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "root, and no setpriv to drop it";
  Scratch scratch;
  // A turn already run: every file the run writes exists, the log too.
  CopySampleGame(scratch.work() / "game");
  ASSERT_EQ(scratch.Run(TAMOR_BINARY, {"game"}).status, 0);
  fs::copy(scratch.work() / "game", scratch.work() / "twin");
  const auto everyone_writes = fs::perms::owner_read | fs::perms::owner_write |
                               fs::perms::group_read | fs::perms::group_write |
                               fs::perms::others_read | fs::perms::others_write;
  const auto read_and_search = fs::perms::owner_read | fs::perms::owner_exec |
                               fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec;
  for (const char* dir : {"game", "twin"}) {
    for (const auto& e : fs::directory_iterator(scratch.work() / dir)) {
      fs::permissions(e.path(), everyone_writes);
    }
    fs::permissions(scratch.work() / dir, read_and_search);
  }
  fs::permissions(scratch.work(), fs::perms::owner_all | fs::perms::others_exec);
  auto run = [&](const std::string& binary, const std::vector<std::string>& args) {
    std::vector<std::string> command = args;
    std::string program = binary;
    if (root) {
      command.insert(command.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups",
                                       "/usr/bin/env", tamor::testing::LockPlaceEntry(65534),
                                       tamor::testing::ReachableByAnyUser(binary)});
      program = "/usr/bin/setpriv";
    }
    return tamor::testing::RunProgram(program, command, scratch.work().string());
  };

  const auto preview = run(TAMOR_MESSAGES_BINARY, {"--preview", "game"});
  const auto real = run(TAMOR_BINARY, {"twin"});
  EXPECT_EQ(real.status, 0) << real.out << real.err;
  EXPECT_EQ(real.err, "");
  EXPECT_EQ(preview.err, "");
  EXPECT_EQ(preview.status, 0) << preview.out;
  EXPECT_EQ(preview.out, ExpectedPreview("game", SampleGameMessages(), 1));
  fs::permissions(scratch.work() / "game", fs::perms::owner_all);
  fs::permissions(scratch.work() / "twin", fs::perms::owner_all);
}

}  // namespace
}  // namespace tamor::tamor_messages
