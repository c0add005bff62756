// tamor-messages --map on Windows: only a disk file takes the map; a name
// that the system takes for a device is never opened.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/process.h"
#include "support/temp_files.h"
#include "support/windows_games.h"

namespace tamor::testing {
namespace {

// Each test makes a game in a fresh directory, runs the preview with --map and --force, and
// compares the exit status and, for a refusal, the exact bytes of stderr. Three tests walk a table
// of names that must end with status 2; the last lets a map through and looks at what became of
// the file it replaced. With --force given throughout, an existing file cannot be the cause of a
// refusal.
TEST(WindowsMap, DeviceNamesAreRefusedUnopened) {
  TempDir work;
  MakeGame(work);
  for (const char* target : {"NUL.svg", "CON.svg", "nul", "COM1.svg", "\\\\.\\NUL", "\\/./NUL"}) {
    SCOPED_TRACE(target);
    const ProcessResult run = RunProgram(
        TAMOR_MESSAGES_BINARY, {"--preview", "--map", target, "--force", "game1"}, work.path());
    // Opening a console or a serial port can block, so a run that hangs is told apart here from
    // one that ends with the wrong status.
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_EQ(run.err, "tamor-messages: cannot write the map " + std::string(target) +
                           ": a device, not a disk file\r\n");
  }
}

TEST(WindowsMap, PrefixesThatAreNoPathAreRefusedAsForAGame) {
  TempDir work;
  MakeGame(work);
  const std::string here = Native(work.path());
  // The prefix is the form the message shows, which may differ from the one typed: "//?/" is
  // reported with backslashes.
  struct Case {
    std::string target;
    const char* prefix;
  };
  // "y.svg." through "\\?\" would be a file that keeps its trailing dot.
  const Case cases[] = {
      {"\\\\?\\" + here + "\\y.svg.", "\\\\?\\"},
      {"//?/" + here + "/y.svg", "\\\\?\\"},
      {"\\??\\" + here + "\\y.svg", "\\??\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const ProcessResult run = RunProgram(
        TAMOR_MESSAGES_BINARY, {"--preview", "--map", c.target, "--force", "game1"}, work.path());
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_EQ(run.err, "tamor-messages: cannot write the map " + c.target + ": the \"" + c.prefix +
                           "\" prefix is not taken: name the path without it\r\n");
  }
  EXPECT_FALSE(ExistsWide(Widen(here + "\\y.svg")));
  EXPECT_FALSE(ExistsWide(L"\\\\?\\" + Widen(here + "\\y.svg.")));
}

TEST(WindowsMap, NeitherAStreamNorAGameFileBySpellingsOfItsOwn) {
  TempDir work;
  MakeGame(work);
  struct Case {
    const char* target;
    const char* why;
  };
  const char kGameFile[] =
      "one of the game directory's files, which change only through a run of tamor";
  const Case cases[] = {
      {"out.svg:x", "a stream of a file (a \":\" in the name)"},
      {"game1\\ufo.hst:x", "a stream of a file (a \":\" in the name)"},
      {"game1\\UFO.HST.", kGameFile},  // the system drops the trailing dot
      {"game1\\ufo.hst  ", kGameFile},
      {"game1\\.\\MESS.EXT", kGameFile},
      {"GAME1\\shipxy.HST", kGameFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const ProcessResult run = RunProgram(
        TAMOR_MESSAGES_BINARY, {"--preview", "--map", c.target, "--force", "game1"}, work.path());
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_EQ(run.err, "tamor-messages: cannot write the map " + std::string(c.target) + ": " +
                           c.why + "\r\n");
  }
  // MESS.EXT must still be absent, so its name is refused even where the game has no such file
  // yet.
  EXPECT_FALSE(ExistsWide(Widen(Native(work.path()) + "\\game1\\MESS.EXT")));
  // Creating a stream also creates the file that carries it, so an opened "out.svg:x" would leave
  // an out.svg behind.
  EXPECT_FALSE(ExistsWide(Widen(Native(work.path()) + "\\out.svg")));
  // A map starts with "<?xml", so a "<" among the first five bytes would mean that the map had
  // overwritten the game file.
  EXPECT_EQ(ReadFile(Native(work.path()) + "\\game1\\ufo.hst").substr(0, 5).find('<'),
            std::string::npos);
}

TEST(WindowsMap, ForcedMapReplacesTheFileAndNotItsOtherNames) {
  TempDir work;
  const std::string game = MakeGame(work);
  const std::string outside = Native(work.path()) + "\\outside.svg";
  WriteFile(outside, "outside bytes");
  const std::string map = Native(work.path()) + "\\run.svg";
  // The new name is run.svg and the existing one outside.svg; from here both name the same bytes
  // on disk.
  if (!CreateHardLinkA(map.c_str(), outside.c_str(), nullptr)) {
    GTEST_SKIP() << "no hard links here (system error " << GetLastError() << ")";
  }
  const ProcessResult run = RunProgram(
      TAMOR_MESSAGES_BINARY, {"--preview", "--map", "run.svg", "--force", "game1"}, work.path());
  EXPECT_EQ(run.status, 0) << run.err;
  // Writing in place through run.svg would have changed these bytes too, so the map has to arrive
  // as a new file that takes over the name.
  EXPECT_EQ(ReadFile(outside), "outside bytes");
  EXPECT_EQ(ReadFile(map).rfind("<?xml", 0), 0u) << ReadFile(map).substr(0, 40);
}

}  // namespace
}  // namespace tamor::testing
