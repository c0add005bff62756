// A file named on the command line: created exclusively, replaced only when
// asked, never through a symbolic link, never anything but a regular file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/map_file.h"
#include "support/temp_files.h"

namespace tamor {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// The steps share one path and build on each other: the first call leaves the file that the second
// must refuse and the third must replace.
TEST(MapFile, CreatesOnlyWhatIsNotThereUnlessToldToReplace) {
  TempDir dir;
  const std::string path = dir.path() + "/map.svg";
  EXPECT_EQ(WriteMapFile(path, "first", false), std::nullopt);
  EXPECT_EQ(ReadFile(path), "first");

  // The exists flag marks this refusal as one about a file already there; a missing directory also
  // fails, but with the flag false.
  const auto refused = WriteMapFile(path, "second", false);
  ASSERT_TRUE(refused.has_value());
  EXPECT_TRUE(refused->exists) << refused->reason;
  EXPECT_EQ(ReadFile(path), "first");

  // The new text is shorter on purpose: writing 3 bytes over the 5 of "first" without truncating
  // would leave "2ndst".
  EXPECT_EQ(WriteMapFile(path, "2nd", true), std::nullopt);
  EXPECT_EQ(ReadFile(path), "2nd");  // a new file: nothing of the longer text stays
  // Replacing does not require an old file, and empty text still has to leave a regular file
  // behind.
  EXPECT_EQ(WriteMapFile(dir.path() + "/fresh.svg", "", true), std::nullopt);
  EXPECT_TRUE(fs::is_regular_file(dir.path() + "/fresh.svg"));
}

TEST(MapFile, FollowsNoLinkAndWritesNothingElse) {
  TempDir dir;
  const std::string target = dir.path() + "/target";
  WriteFile(target, "keep");
  fs::create_symlink(target, dir.path() + "/link.svg");
  // A check that follows links finds nothing at this name, and a plain creating open would then
  // make the file "nowhere" through it.
  fs::create_symlink(dir.path() + "/nowhere", dir.path() + "/dangling.svg");
  fs::create_directory(dir.path() + "/dir.svg");
  // A plain open of a FIFO for writing waits for a reader, so a writer that opened it that way
  // would hang here rather than fail.
  ASSERT_EQ(mkfifo((dir.path() + "/fifo.svg").c_str(), 0600), 0);

  for (const bool replace : {false, true}) {
    for (const char* name : {"/link.svg", "/dangling.svg", "/dir.svg", "/fifo.svg"}) {
      EXPECT_TRUE(WriteMapFile(dir.path() + name, "new", replace).has_value())
          << name << (replace ? " replacing" : "");
    }
  }
  EXPECT_EQ(ReadFile(target), "keep");
  EXPECT_FALSE(fs::exists(dir.path() + "/nowhere"));
  EXPECT_TRUE(fs::is_symlink(dir.path() + "/link.svg"));
  EXPECT_TRUE(fs::is_fifo(dir.path() + "/fifo.svg"));
}

TEST(MapFile, NeverAGameFileByAnotherPathOrName) {
  TempDir dir;
  fs::create_directory(dir.path() + "/game");
  WriteFile(dir.path() + "/game/mess.ext", "queue");
  fs::create_directory_symlink(dir.path() + "/game", dir.path() + "/link");
  // A hard link shares neither the directory entry nor the name of the queue file, so only the
  // identity of the file itself can give it away.
  ASSERT_EQ(::link((dir.path() + "/game/mess.ext").c_str(), (dir.path() + "/other.svg").c_str()),
            0);
  const GameDirFiles game{{dir.path() + "/game/mess.ext"}, {"MESS.EXT", "MESSPNT.EXT"}};
  // In turn: the existing file through a linked directory, a listed name with no file yet, the
  // hard link, and a listed name in another case.
  for (const char* name : {"/link/mess.ext", "/link/MESSPNT.EXT", "/other.svg", "/game/Mess.Ext"}) {
    for (const bool replace : {false, true}) {
      const auto refused = WriteMapFile(dir.path() + name, "svg", replace, game);
      ASSERT_TRUE(refused.has_value()) << name;
      EXPECT_NE(refused->reason.find("game directory's files"), std::string::npos)
          << refused->reason;
    }
  }
  EXPECT_EQ(ReadFile(dir.path() + "/game/mess.ext"), "queue");
  // These two names had no file before the loop, so a refusal that came after creating one would
  // show here.
  EXPECT_FALSE(fs::exists(dir.path() + "/game/MESSPNT.EXT"));
  EXPECT_FALSE(fs::exists(dir.path() + "/game/Mess.Ext"));
  // Any other name beside them is the user's to choose.
  EXPECT_EQ(WriteMapFile(dir.path() + "/link/map.svg", "svg", false, game), std::nullopt);
}

TEST(MapFile, AMissingDirectoryGivesTheSystemsReason) {
  TempDir dir;
  const auto missing_dir = WriteMapFile(dir.path() + "/no/such/dir/map.svg", "x", false);
  ASSERT_TRUE(missing_dir.has_value());
  EXPECT_NE(missing_dir->reason.find("No such file"), std::string::npos) << missing_dir->reason;
  EXPECT_FALSE(missing_dir->exists);
  EXPECT_FALSE(fs::exists(dir.path() + "/no"));
}

}  // namespace
}  // namespace tamor
