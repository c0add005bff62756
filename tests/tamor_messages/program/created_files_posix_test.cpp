// The files the programs create get the permissions a file of the user
// gets (read and write for all, less the umask): the host's other programs,
// run as another user of the group, may read and write them as before.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/process.h"
#include "support/tamor_messages_expected.h"

namespace tamor::tamor_messages {
namespace {

namespace fs = std::filesystem;
using namespace tamor::testing::tamor_messages;

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(CreatedFiles, ReadAndWriteForAllLessTheUmask) {
  // No umask while the children run (this test's process is its own), so
  // that every bit of the mode they ask for shows.
  const mode_t mask = ::umask(0);
  const mode_t expected = 0666;
  Scratch scratch;
  CopySampleGame(scratch.work() / "game");
  ASSERT_FALSE(fs::exists(scratch.work() / "game" / "mess.ext"));
  ASSERT_EQ(scratch.Run(TAMOR_BINARY, {"game"}).status, 0);
  for (const char* made : {"tamor.log", "mess.ext", "messpnt.ext"}) {
    EXPECT_EQ(ModeOf(scratch.work() / "game" / made), expected) << made;
  }
  // The old log replaced: a new file, the same permissions.
  ASSERT_EQ(scratch.Run(TAMOR_BINARY, {"game"}).status, 0);
  EXPECT_EQ(ModeOf(scratch.work() / "game" / "tamor.log"), expected);
  const Result map = scratch.Run(TAMOR_MESSAGES_BINARY, {"--preview", "--map", "run.svg", "game"});
  ASSERT_EQ(map.status, 0) << map.err;
  EXPECT_EQ(ModeOf(scratch.work() / "run.svg"), expected);
  const Result again =
      scratch.Run(TAMOR_MESSAGES_BINARY, {"--preview", "--map", "run.svg", "--force", "game"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(ModeOf(scratch.work() / "run.svg"), expected);
  ::umask(mask);
}

}  // namespace
}  // namespace tamor::tamor_messages
