// The real tamor in a game directory that a player can write, and whose
// name a player can change, as root runs it: the directory it locked is the
// one it writes in, no other user holds it off, what a link leads to is
// looked at before it is opened, and nothing the run's user may read alone
// shows through the run's log.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ground/run_error.h"
#include "platform/posix_lock.h"
#include "support/pointer_file.h"
#include "support/process.h"
#include "support/real_runs_posix.h"
#include "support/temp_files.h"

namespace tamor::testing {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

ProcessResult Tamor(const fs::path& cwd, const std::string& game) {
  ProcessResult run = RunProgram(TAMOR_BINARY, {game}, cwd.string());
  EXPECT_FALSE(run.timed_out) << "the run did not end";
  return run;
}

TEST(SwappedGameDirectory, ARunKeepsToTheDirectoryItLockedWhateverBecomesOfItsName) {
  // The run has opened the game directory and waits for its lock (the test
  // holds the lock a run takes, and a lock of the directory itself as any
  // reader may); the player then renames the directory and puts a link to
  // another game under its name. The run posts into the directory it
  // locked, and the other game is left as it was.
  const Files game = QueuedGame();
  TempDir alone;
  Populate(fs::path(alone.path()) / "game", game);
  const ProcessResult single = Tamor(alone.path(), "game");
  ASSERT_EQ(single.status, 0) << single.err;
  const Files single_after = DirectoryEntries(fs::path(alone.path()) / "game");

  TempDir work;
  const fs::path dir = fs::path(work.path()) / "game";
  const fs::path other = fs::path(work.path()) / "other";
  Populate(dir, game);
  Populate(other, game);
  HeldLock lock(dir);
  ASSERT_EQ(lock.error(), 0);
  const int reader = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(::flock(reader, LOCK_EX), 0);
  ProcessResult run;
  std::thread runner([&] { run = Tamor(work.path(), "game"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  fs::rename(dir, fs::path(work.path()) / "moved");
  fs::create_directory_symlink("other", dir);
  lock.Release();
  ::close(reader);
  runner.join();

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, single.out);
  EXPECT_EQ(DirectoryEntries(other), game) << "the other game was written";
  const Files moved = DirectoryEntries(fs::path(work.path()) / "moved");
  ASSERT_EQ(moved.count("tamor.log"), 1u);
  EXPECT_EQ(WithoutClock(moved), WithoutClock(single_after));
}

TEST(LockOfTheGame, ALockThatCannotBeHadSaysAnotherProcessHoldsIt) {
  TempDir work;
  LinuxDisk first;
  first.LockDirectory(work.path());
  LinuxDisk second("", std::chrono::milliseconds(100));
  try {
    second.LockDirectory(work.path());
    ADD_FAILURE() << "the second lock was taken";
  } catch (const RunError& e) {
    EXPECT_EQ(e.number(), 70);
    EXPECT_EQ(e.context().reason, "another process holds the game directory's lock");
  }
}

TEST(LinksInTheGame, AFileBehindALinkIsLookedAtBeforeItIsOpened) {
  // The link's target flips between a regular file and a FIFO while runs go
  // on: the FIFO is never opened (an open is what a device acts on), and
  // each run either reads the file or refuses the FIFO.
  const Files game = QueuedGame();
  TempDir work;
  const fs::path dir = fs::path(work.path()) / "game";
  Populate(dir, game);
  fs::rename(dir / "shipxy.hst", dir / "ships");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
  fs::create_symlink("ships", dir / "shipxy.hst");
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, (dir / "fifo").c_str(), IN_OPEN), 0);

  std::atomic<bool> stop{false};
  std::thread flipper([&] {
    for (int i = 0; !stop; ++i) {
      const fs::path next = dir / "next.lnk";
      if (::symlink(i % 2 == 0 ? "fifo" : "ships", next.c_str()) != 0) continue;
      ::rename(next.c_str(), (dir / "shipxy.hst").c_str());
    }
  });
  int refused = 0;
  for (int run = 0; run < 1000; ++run) {
    // The queue starts empty each time, so that it never fills.
    fs::remove(dir / "mess.ext");
    fs::remove(dir / "messpnt.ext");
    const ProcessResult r = Tamor(work.path(), "game");
    if (r.timed_out) break;
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.err;
    if (r.status == 1) {
      ++refused;
      EXPECT_EQ(r.err, "tamor: game/shipxy.hst: open for reading: not a regular file (error 75)\n");
    }
  }
  stop = true;
  flipper.join();
  char events[4096];
  EXPECT_LT(::read(watch, events, sizeof events), 0) << "the FIFO was opened";
  ::close(watch);
  RecordProperty("refused", refused);
}

// A host file reached through a link, by root over a game directory that
// others may write: only a file that every one of them could read himself,
// by its own mode and the folders above it, is read.
TEST(LinksInTheGame, RootReadsThroughALinkOnlyWhatEveryWriterMayRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, over a directory of another user's";
  using P = fs::perms;
  const P private_file = P::owner_read | P::owner_write;
  const P public_file = private_file | P::group_read | P::others_read;
  const P open_folder =
      P::owner_all | P::group_read | P::group_exec | P::others_read | P::others_exec;
  struct Case {
    const char* what;
    uid_t dir_owner;  // the game directory's
    P dir_mode;       // the game directory's
    bool hard;        // a hard link, else a symbolic one
    P folder_mode;    // the folder of the target, root's
    P target_mode;    // the target, root's
    bool read;        // followed and read, else refused
  };
  const Case cases[] = {
      {"a player's directory, a link to a file of root's alone", kNobody, P::owner_all, false,
       open_folder, private_file, false},
      {"a player's directory, a hard link to a file of root's alone", kNobody, P::owner_all, true,
       open_folder, private_file, false},
      {"a player's directory, a link to a file anyone may read", kNobody, P::owner_all, false,
       open_folder, public_file, true},
      {"a player's directory, a readable file in a folder of root's alone", kNobody, P::owner_all,
       false, P::owner_all, public_file, false},
      {"root's directory that anyone may write, a file of root's alone", 0, P::all, false,
       open_folder, private_file, false},
      {"root's directory that others but not its group may write, a file of root's alone", 0,
       P::owner_all | P::group_read | P::group_exec | P::others_all, false, open_folder,
       private_file, false},
      {"root's directory that its group may write, a file of root's alone", 0,
       open_folder | P::group_write, false, open_folder, private_file, false},
      {"root's directory that anyone may write, a file anyone may read", 0, P::all, false,
       open_folder, public_file, true},
      {"root's directory that only root may write, a file of root's alone", 0, open_folder, false,
       open_folder, private_file, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Files game = QueuedGame();
    TempDir work;
    fs::permissions(work.path(), open_folder);
    const fs::path dir = fs::path(work.path()) / "game";
    Populate(dir, game);
    const fs::path folder = fs::path(work.path()) / "private";
    fs::create_directory(folder);
    const fs::path secret = folder / "secret";
    WriteFile(secret.string(), game.at("shipxy.hst"));
    fs::permissions(secret, c.target_mode);
    fs::permissions(folder, c.folder_mode);
    fs::remove(dir / "shipxy.hst");
    if (c.hard) {
      fs::create_hard_link(secret, dir / "shipxy.hst");
    } else {
      fs::create_symlink(secret, dir / "shipxy.hst");
    }
    ASSERT_EQ(::chown(dir.c_str(), c.dir_owner, c.dir_owner), 0);
    fs::permissions(dir, c.dir_mode);
    const ProcessResult r = Tamor(work.path(), "game");
    if (c.read) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err,
                "tamor: game/shipxy.hst: open for reading: a link to a file that a user who "
                "may write the game directory may not read (error 75)\n");
    }
  }
}

TEST(ControlCodesInTheName, TheDiagnosticLineShowsThemAsNumbers) {
  TempDir work;
  const ProcessResult r = Tamor(work.path(), "no\nsuch\x1b[2jdir");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "tamor: no<10>such<27>[2jdir: open the game directory: No such file or "
            "directory (error 76)\n");
}

}  // namespace
}  // namespace tamor::testing
