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

// A child that gives up root for nobody and holds, as a player can, a
// shared lock on the game directory itself and an exclusive one on a file
// of its own under each lock file name a run could use; it holds them until
// it is killed. Skips where the test is not root.
class PlayerHoldingLocks {
 public:
  explicit PlayerHoldingLocks(const fs::path& dir) {
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) return;
    const std::string name = "tamor-" + std::to_string(static_cast<unsigned long long>(st.st_dev)) +
                             "-" + std::to_string(static_cast<unsigned long long>(st.st_ino)) +
                             ".lock";
    std::set<fs::path> files;
    for (const std::string& place : posix::SystemLockPlaces()) {
      std::error_code ec;
      const fs::path real = fs::canonical(place, ec);
      if (!ec) files.insert(real / name);
    }
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
        ::_exit(1);
      const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
      if (d < 0 || ::flock(d, LOCK_SH) != 0) ::_exit(2);
      int held = 0;
      for (const fs::path& file : files) {
        const int f = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
        if (f >= 0 && ::fchmod(f, 0666) == 0 && ::flock(f, LOCK_EX) == 0) ++held;
      }
      const char done = held > 0 ? 'y' : 'n';
      if (::write(ready[1], &done, 1) != 1) ::_exit(3);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char got = 0;
    if (pid_ > 0 && ::read(ready[0], &got, 1) == 1) holding_ = got == 'y';
    ::close(ready[0]);
  }
  ~PlayerHoldingLocks() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool holding() const { return holding_; }

 private:
  pid_t pid_ = -1;
  bool holding_ = false;
};

TEST(LockOfTheGame, NoOtherUserHoldsARootRunOff) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to be another user beside it";
  const Files game = QueuedGame();
  TempDir work;
  const fs::path dir = fs::path(work.path()) / "game";
  Populate(dir, game);
  // A player may read the game directory and write into the lock places.
  fs::permissions(work.path(), fs::perms::owner_all | fs::perms::others_exec);
  fs::permissions(dir, fs::perms::all);
  PlayerHoldingLocks player(dir);
  ASSERT_TRUE(player.holding()) << "the player could hold no lock";

  // Within the child's time limit, far below the lock's wait.
  const ProcessResult run = Tamor(work.path(), "game");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  ASSERT_GT(ParsePointerFile(DirectoryEntries(dir).at("messpnt.ext")).count,
            ParsePointerFile(game.at("messpnt.ext")).count);
}

TEST(LockOfTheGame, ALockThatCannotBeHadSaysAnotherProcessHoldsIt) {
  TempDir work;
  PosixDisk first;
  first.LockDirectory(work.path());
  PosixDisk second("", std::chrono::milliseconds(100));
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

// A host file reached through a link, by root over a directory of a
// player's: only a file that the player could read himself is read.
TEST(LinksInTheGame, RootReadsThroughALinkOnlyWhatTheOwnerMayRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, over a directory of another user's";
  struct Case {
    const char* what;
    bool hard;       // a hard link, else a symbolic one
    fs::perms mode;  // the target's, a file of root's
    bool read;       // followed and read, else refused
  };
  const fs::perms private_mode = fs::perms::owner_read | fs::perms::owner_write;
  const Case cases[] = {
      {"a symbolic link to a file of root's alone", false, private_mode, false},
      {"a hard link to a file of root's alone", true, private_mode, false},
      {"a symbolic link to a file that anyone may read", false,
       private_mode | fs::perms::group_read | fs::perms::others_read, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Files game = QueuedGame();
    TempDir work;
    const fs::path dir = fs::path(work.path()) / "game";
    Populate(dir, game);
    const fs::path secret = fs::path(work.path()) / "secret";
    WriteFile(secret.string(), game.at("shipxy.hst"));
    fs::permissions(secret, c.mode);
    fs::remove(dir / "shipxy.hst");
    if (c.hard) {
      fs::create_hard_link(secret, dir / "shipxy.hst");
    } else {
      fs::create_symlink(secret, dir / "shipxy.hst");
    }
    ASSERT_EQ(::chown(dir.c_str(), kNobody, kNobody), 0);
    const ProcessResult r = Tamor(work.path(), "game");
    if (c.read) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err,
                "tamor: game/shipxy.hst: open for reading: a link to a file that the game "
                "directory's owner may not read (error 75)\n");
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
