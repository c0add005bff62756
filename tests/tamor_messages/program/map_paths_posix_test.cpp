// The paths that --map is given, against the check that refuses a map
// named like one of the game directory's files in that directory: a game
// in a one-letter folder, a file of the game not there yet, another folder
// of one letter, a bare name, a folder itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/tamor_messages_expected.h"

namespace tamor::tamor_messages {
namespace {

namespace fs = std::filesystem;
using namespace tamor::testing::tamor_messages;
using tamor::testing::ReadFile;

constexpr char kGameFile[] =
    ": one of the game directory's files, which change only through a run of tamor\n";

TEST(MapPaths, AMapNamedLikeAGameFileIsRefusedInTheGamesFolderOnly) {
  struct Case {
    std::string game;  // "a", or "." for the scratch folder itself
    std::string map;
    std::string refusal;  // after "cannot write the map PATH"; "" where written
    std::string written;  // the file made, from the scratch folder
  };
  const Case cases[] = {
      // The game "a" holds no MESS.EXT nor MESSPNT.EXT yet: named so, and
      // in its folder, however the path reaches it.
      {"a", "a/MESS.EXT", kGameFile, ""},
      {"a", "a/mess.ext", kGameFile, ""},
      {"a", "./a/MessPnt.Ext", kGameFile, ""},
      {"a", "a/./TAMOR.LOG", kGameFile, ""},
      {"a", "b/../a/messpnt.ext", kGameFile, ""},
      {"a", "a//ufo.hst", kGameFile, ""},
      // Elsewhere, or another name, is any map.
      {"a", "a/x.svg", "", "a/x.svg"},
      {"a", "b/MESS.EXT", "", "b/MESS.EXT"},
      {"a", "b/a", "", "b/a"},
      {"a", "MESSPNT.EXT", "", "MESSPNT.EXT"},
      {"a", "a/MESS.EXT.svg", "", "a/MESS.EXT.svg"},
      // A folder is no file to write.
      {"a", "./a/", ": Is a directory\n", ""},
      {"a", "b", ": the file exists (give --force to replace it)\n", ""},
      // The game in the folder the command runs in: a bare name is its file.
      {".", "MESS.EXT", kGameFile, ""},
      {".", "./messpnt.ext", kGameFile, ""},
      {".", "b/MESS.EXT", "", "b/MESS.EXT"},
      {".", "b/../Tamor.Log", kGameFile, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.game + ", " + c.map);
    Scratch scratch;
    if (c.game == ".") {
      for (const auto& e : fs::directory_iterator(CopySampleGame(scratch.work() / "game")))
        fs::rename(e.path(), scratch.work() / e.path().filename());
      fs::remove(scratch.work() / "game");
    } else {
      CopySampleGame(scratch.work() / c.game);
    }
    fs::create_directory(scratch.work() / "b");
    const auto before = Snapshot(scratch.work() / c.game);
    const Result r = scratch.Run(TAMOR_MESSAGES_BINARY, {"--preview", "--map", c.map, c.game});
    if (c.refusal.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(fs::is_regular_file(scratch.work() / c.written));
      EXPECT_TRUE(ReadFile((scratch.work() / c.written).string()).starts_with("<?xml"));
    } else {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, "tamor-messages: cannot write the map " + c.map + c.refusal);
      EXPECT_TRUE(Snapshot(scratch.work() / c.game) == before);
      EXPECT_EQ(
          std::distance(fs::directory_iterator(scratch.work() / "b"), fs::directory_iterator()), 0);
    }
  }
}

}  // namespace
}  // namespace tamor::tamor_messages
