// The check that refuses a map named like one of the game directory's files
// in that directory, for entries of the root directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/map_file.h"

namespace tamor {
namespace {

namespace fs = std::filesystem;

TEST(MapRootPaths, TheRootDirectorysEntriesAreCheckedAsAnyFolders) {
  // A game of the root directory, seen through its names only: a map there
  // named like one of its files is refused, whatever the case; nothing is
  // made, for an entry that is there is never written without --force.
  const std::string entry = fs::exists("/tmp") ? "tmp" : "etc";
  GameDirFiles root;
  root.names = {"TMP", "ETC", "MESS.EXT"};
  root.paths = {"/MESS.EXT"};
  for (const std::string& path : {"/" + entry, "//" + entry}) {
    SCOPED_TRACE(path);
    const auto refused = WriteMapFile(path, "map", false, root);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->reason,
              "one of the game directory's files, which change only through a run of tamor");
  }
  // Another game's names do not reach the root directory's entries.
  GameDirFiles elsewhere;
  elsewhere.names = root.names;
  elsewhere.paths = {"/nonexistent-tamor-game/MESS.EXT", "a/MESS.EXT"};
  const auto exists = WriteMapFile("/" + entry, "map", false, elsewhere);
  ASSERT_TRUE(exists.has_value());
  EXPECT_EQ(exists->reason, "the file exists");
  EXPECT_TRUE(exists->exists);
}

}  // namespace
}  // namespace tamor
