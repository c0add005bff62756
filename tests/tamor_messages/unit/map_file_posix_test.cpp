// A file named on the command line: created exclusively, replaced only when
// asked, never through a symbolic link, never anything but a regular file.
#include <gtest/gtest.h>
#include <sys/stat.h>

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

TEST(MapFile, CreatesOnlyWhatIsNotThereUnlessToldToReplace) {
  TempDir dir;
  const std::string path = dir.path() + "/map.svg";
  // Success is std::nullopt; a refusal is an object whose `exists` flag tells a name already taken
  // from other reasons.
  EXPECT_EQ(WriteMapFile(path, "first", false), std::nullopt);
  EXPECT_EQ(ReadFile(path), "first");

  const auto refused = WriteMapFile(path, "second", false);
  ASSERT_TRUE(refused.has_value());
  EXPECT_TRUE(refused->exists) << refused->reason;
  EXPECT_EQ(ReadFile(path), "first");

  // The new text is shorter than the old one: written over it without truncation, the file would
  // read "2ndst".
  EXPECT_EQ(WriteMapFile(path, "2nd", true), std::nullopt);
  EXPECT_EQ(ReadFile(path), "2nd");  // a new file: nothing of the longer text stays
  EXPECT_EQ(WriteMapFile(dir.path() + "/fresh.svg", "", true), std::nullopt);
  EXPECT_TRUE(fs::is_regular_file(dir.path() + "/fresh.svg"));
}

TEST(MapFile, FollowsNoLinkAndWritesNothingElse) {
  TempDir dir;
  const std::string target = dir.path() + "/target";
  WriteFile(target, "keep");
  fs::create_symlink(target, dir.path() + "/link.svg");
  fs::create_symlink(dir.path() + "/nowhere", dir.path() + "/dangling.svg");
  fs::create_directory(dir.path() + "/dir.svg");
  // A blocking open of a FIFO for writing waits for a reader, so code that did not look at the
  // file's type would hang here, not fail.
  ASSERT_EQ(mkfifo((dir.path() + "/fifo.svg").c_str(), 0600), 0);

  // Leave to replace covers regular files alone, so the four names are refused in both rounds.
  for (const bool replace : {false, true}) {
    for (const char* name : {"/link.svg", "/dangling.svg", "/dir.svg", "/fifo.svg"}) {
      EXPECT_TRUE(WriteMapFile(dir.path() + name, "new", replace).has_value())
          << name << (replace ? " replacing" : "");
    }
  }
  EXPECT_EQ(ReadFile(target), "keep");
  // A create that went through the dangling link would have made this file.
  EXPECT_FALSE(fs::exists(dir.path() + "/nowhere"));
  // Removing the link and putting a new file in its place would leave the target intact too, so
  // the link itself is checked.
  EXPECT_TRUE(fs::is_symlink(dir.path() + "/link.svg"));
  EXPECT_TRUE(fs::is_fifo(dir.path() + "/fifo.svg"));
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
