// A game directory whose path passes through a regular file: no directory,
// said of the game directory as the system says it, not a failure to list
// the file as a folder.
#include <gtest/gtest.h>

#include <string>

#include "support/process.h"
#include "support/run_harness.h"
#include "support/temp_files.h"

namespace tamor::testing {
namespace {

TEST(GameDirUnderAFile, IsNoDirectory) {
  TempDir work;
  WriteFile(work.path() + "/f", "a file\n");
  struct Case {
    std::string game;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"f/game", 1, "tamor: f/game: open the game directory: Not a directory (error 76)\n"},
      {"f/GAME/deeper", 1,
       "tamor: f/GAME/deeper: open the game directory: Not a directory (error 76)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.game);
    const ProcessResult run = RunProgram(TAMOR_BINARY, {c.game}, work.path());
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_EQ(ReadFile(work.path() + "/f"), "a file\n");
}

}  // namespace
}  // namespace tamor::testing
