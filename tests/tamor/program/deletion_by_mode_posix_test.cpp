// Read-only as on DOS is a file without any write permission bit, whoever's
// bit it would be: the old log and a stale index with a write bit for their
// owner only, their group only or others only are deleted and made anew as
// any other, and MESS.EXT so is appended to; only a file without a write bit
// is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/process.h"
#include "support/real_runs_posix.h"
#include "support/run_harness.h"
#include "support/temp_files.h"

namespace tamor::testing {
namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(DeletionByMode, OnlyAFileWithoutAnyWriteBitIsRefused) {
  // Root may write any file: what is judged is the rule, not the system's.
  if (::geteuid() != 0) GTEST_SKIP() << "the modes are judged as root";
  struct Game {
    const char* what;
    const char* file;
    bool empty_texts;  // MESS.EXT empty: MESSPNT.EXT is a stale index
    bool made_anew;    // deleted and made anew, else written in place
    std::string refusal;
  };
  const Game games[] = {
      {"the old log", "tamor.log", false, true,
       "tamor: game/tamor.log: create: a read-only file (error 75)\n"},
      {"a stale index", "messpnt.ext", true, true,
       "tamor: game/messpnt.ext: open for writing: a read-only file (error 75)\n"},
      {"the texts", "mess.ext", false, false,
       "tamor: game/mess.ext: open for writing: a read-only file (error 75)\n"},
  };
  const mode_t modes[] = {0444, 0644, 0464, 0446, 0222, 0400, 0200, 0020, 0002};
  for (const Game& g : games) {
    Files files = QueuedGame();
    if (g.empty_texts) files["mess.ext"] = "";
    TempDir clean_work;
    Populate(clean_work.path() + "/game", files);
    const ProcessResult clean = RunProgram(TAMOR_BINARY, {"game"}, clean_work.path());
    ASSERT_EQ(clean.status, 0) << clean.err;
    const Files clean_after = WithoutClock(DirectoryEntries(clean_work.path() + "/game"));
    const mode_t new_file_mode = ModeOf(clean_work.path() + "/game/" + g.file);
    for (const mode_t mode : modes) {
      SCOPED_TRACE(std::string(g.what) + ", mode 0" + std::to_string((mode >> 6) & 7) +
                   std::to_string((mode >> 3) & 7) + std::to_string(mode & 7));
      TempDir work;
      const std::string dir = work.path() + "/game";
      Populate(dir, files);
      ASSERT_EQ(::chmod((dir + "/" + g.file).c_str(), mode), 0);
      const ProcessResult run = RunProgram(TAMOR_BINARY, {"game"}, work.path());
      ASSERT_FALSE(run.timed_out);
      if ((mode & 0222) == 0) {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, g.refusal);
        EXPECT_EQ(DirectoryEntries(dir).at(g.file), files.at(g.file));
      } else {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, clean.out);
        EXPECT_EQ(WithoutClock(DirectoryEntries(dir)), clean_after);
        // A file deleted and made anew has a new file's mode; one written
        // in place keeps its own.
        EXPECT_EQ(ModeOf(dir + "/" + g.file), g.made_anew ? new_file_mode : mode);
      }
    }
  }
}

}  // namespace
}  // namespace tamor::testing
