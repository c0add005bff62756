// tamor-messages on game directories that a hostile player prepared: a
// message file in a second spelling is a finding, and the preview ends as a
// run of tamor would on a link, a read-only file or a second spelling, with
// the same diagnostic line, and changes nothing.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/tamor_messages_expected.h"

namespace tamor::tamor_messages {
namespace {

namespace fs = std::filesystem;
using tamor::testing::ProcessResult;
using tamor::testing::RunProgram;
using tamor::testing::WriteFile;
using namespace tamor::testing::tamor_messages;

ProcessResult RunIn(const Scratch& scratch, const std::string& binary,
                    const std::vector<std::string>& args) {
  ProcessResult run = RunProgram(binary, args, scratch.work().string());
  EXPECT_FALSE(run.timed_out) << binary << " did not end";
  return run;
}

// The sample game with two messages queued.
fs::path QueuedGame(const Scratch& scratch) {
  return CopyQueuedSampleGame(scratch.work() / "game", 100, 50);
}

TEST(HostileQueue, ASecondSpellingIsAFinding) {
  Scratch scratch;
  const fs::path game = QueuedGame(scratch);
  WriteFile((game / "MESS.EXT").string(), "");
  const ProcessResult text = RunIn(scratch, TAMOR_MESSAGES_BINARY, {"game"});
  EXPECT_EQ(text.status, 1) << text.err;
  // The listing is of the spelling the run would read first, here the empty one.
  EXPECT_NE(text.out.find("\nMESS.EXT is there in 2 spellings: MESS.EXT, mess.ext; tamor posts "
                          "nothing (error 75)\n"),
            std::string::npos)
      << text.out;
  const ProcessResult json = RunIn(scratch, TAMOR_MESSAGES_BINARY, {"--json", "game"});
  EXPECT_EQ(json.status, 1) << json.err;
  EXPECT_NE(json.out.find("\"second-spelling\""), std::string::npos) << json.out;

  // Nothing queued in either spelling: still no file tamor would post into.
  Scratch empty;
  const fs::path bare = empty.work() / "game";
  fs::create_directory(bare);
  WriteFile((bare / "messpnt.ext").string(), "");
  WriteFile((bare / "MessPnt.Ext").string(), "");
  const ProcessResult nothing = RunIn(empty, TAMOR_MESSAGES_BINARY, {"game"});
  EXPECT_EQ(nothing.status, 1);
  EXPECT_NE(nothing.out.find("MESSPNT.EXT is there in 2 spellings: MessPnt.Ext, messpnt.ext"),
            std::string::npos)
      << nothing.out;
}

// What the real run refuses, the preview refuses the same way.
TEST(HostileQueue, ThePreviewEndsAsTheRunWould) {
  struct Case {
    const char* label;
    std::function<void(const fs::path& game, const fs::path& outside)> prepare;
  };
  const auto read_only = [](const fs::path& file) {
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  };
  const Case cases[] = {
      {"texts hard-linked",
       [](const fs::path& game, const fs::path& outside) {
         fs::create_hard_link(game / "mess.ext", outside);
       }},
      {"pointers hard-linked",
       [](const fs::path& game, const fs::path& outside) {
         fs::create_hard_link(game / "messpnt.ext", outside);
       }},
      {"pointers a symbolic link",
       [](const fs::path& game, const fs::path& outside) {
         fs::rename(game / "messpnt.ext", outside);
         fs::create_symlink(outside, game / "messpnt.ext");
       }},
      {"a second spelling",
       [](const fs::path& game, const fs::path&) { WriteFile((game / "MESS.EXT").string(), ""); }},
      {"texts read-only",
       [&](const fs::path& game, const fs::path&) { read_only(game / "mess.ext"); }},
      {"stale pointers read-only",
       [&](const fs::path& game, const fs::path&) {
         WriteFile((game / "mess.ext").string(), "");
         read_only(game / "messpnt.ext");
       }},
      {"old log read-only",
       [&](const fs::path& game, const fs::path&) {
         WriteFile((game / "tamor.log").string(), "old\r\n");
         read_only(game / "tamor.log");
       }},
      // Refused before the run's first text: nothing posted.
      {"pointers a FIFO",
       [](const fs::path& game, const fs::path&) {
         fs::remove(game / "messpnt.ext");
         ASSERT_EQ(::mkfifo((game / "messpnt.ext").c_str(), 0644), 0);
       }},
      // Not refused: the stale index's name is deleted and made anew.
      {"stale pointers a FIFO",
       [](const fs::path& game, const fs::path&) {
         WriteFile((game / "mess.ext").string(), "");
         fs::remove(game / "messpnt.ext");
         ASSERT_EQ(::mkfifo((game / "messpnt.ext").c_str(), 0644), 0);
       }},
      {"stale pointers a symbolic link",
       [](const fs::path& game, const fs::path& outside) {
         WriteFile((game / "mess.ext").string(), "");
         fs::rename(game / "messpnt.ext", outside);
         fs::create_symlink(outside, game / "messpnt.ext");
       }},
      {"stale pointers hard-linked",
       [](const fs::path& game, const fs::path& outside) {
         WriteFile((game / "mess.ext").string(), "");
         fs::create_hard_link(game / "messpnt.ext", outside);
       }},
      // A directory is not deleted: the run meets it where it makes the file.
      {"a directory for the old log",
       [](const fs::path& game, const fs::path&) { fs::create_directory(game / "tamor.log"); }},
      {"a directory for the stale pointers",
       [](const fs::path& game, const fs::path&) {
         WriteFile((game / "mess.ext").string(), "");
         fs::remove(game / "messpnt.ext");
         fs::create_directory(game / "messpnt.ext");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Scratch scratch;
    const fs::path game = QueuedGame(scratch);
    c.prepare(game, scratch.work() / "outside");
    const auto before = Snapshot(scratch.work());
    const ProcessResult preview = RunIn(scratch, TAMOR_MESSAGES_BINARY, {"--preview", "game"});
    EXPECT_TRUE(Snapshot(scratch.work()) == before) << "the preview changed a file";
    const ProcessResult run = RunIn(scratch, TAMOR_BINARY, {"game"});
    EXPECT_EQ(preview.status, run.status) << preview.out << preview.err;
    if (run.status == 0) {
      EXPECT_TRUE(preview.out.ends_with("Ending: complete\n")) << preview.out;
    } else {
      ASSERT_FALSE(run.err.empty());
      EXPECT_TRUE(preview.out.ends_with("\n  " + run.err))
          << preview.out << "\nthe run's line: " << run.err;
    }
  }
}

// A game directory on a file system mounted read-only (where this process
// may mount one): the run ends with 70 before its banner, and so does the
// preview.
TEST(HostileQueue, ThePreviewOfAReadOnlyMountEndsAsTheRunWould) {
  Scratch scratch;
  const fs::path mount_point = scratch.work() / "mounted";
  fs::create_directory(mount_point);
  if (::mount("tamor-test", mount_point.c_str(), "tmpfs", 0, "size=4m") != 0) {
    GTEST_SKIP() << "no file system can be mounted here";
  }
  CopySampleGame(mount_point / "game");
  const bool read_only =
      ::mount(nullptr, mount_point.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  if (read_only) {
    const ProcessResult preview =
        RunIn(scratch, TAMOR_MESSAGES_BINARY, {"--preview", "mounted/game"});
    const ProcessResult run = RunIn(scratch, TAMOR_BINARY, {"mounted/game"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tamor: mounted/game/tamor.log: create: Read-only file system (error 70)\n");
    EXPECT_EQ(preview.status, 1) << preview.out << preview.err;
    EXPECT_TRUE(preview.out.ends_with("\n  " + run.err)) << preview.out;
  }
  ::umount2(mount_point.c_str(), MNT_DETACH);
  ASSERT_TRUE(read_only) << "the file system could not be made read-only";
}

// A queue file reached through a link, listed by root in a game directory
// that anyone may write: only what every such user could read himself is
// shown, as a run of tamor would read it.
TEST(HostileQueue, ALinkToAFileThePlayersMayNotReadIsNotListed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, over a directory that others may write";
  Scratch scratch;
  const fs::path game = QueuedGame(scratch);
  fs::permissions(scratch.work(), fs::perms(0755));
  fs::permissions(game, fs::perms::all);
  const fs::path secret = scratch.work() / "secret";
  WriteFile(secret.string(), "root's own words");
  fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
  fs::remove(game / "mess.ext");
  fs::create_symlink(secret, game / "mess.ext");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"game"}, std::vector<std::string>{"--json", "game"}}) {
    const ProcessResult r = RunIn(scratch, TAMOR_MESSAGES_BINARY, args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.out.find("root's own words"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("game/mess.ext: open for reading: a link to a file that a user who may "
                         "write the game directory may not read (error 75)"),
              std::string::npos)
        << r.err;
  }
  // One that they all may read is listed.
  fs::permissions(secret, fs::perms(0644));
  const ProcessResult shown = RunIn(scratch, TAMOR_MESSAGES_BINARY, {"game"});
  EXPECT_EQ(shown.err.find("may not read"), std::string::npos) << shown.err;
}

}  // namespace
}  // namespace tamor::tamor_messages
