// Where the lock of a game directory goes, and what is found there: only a
// place that no other user may change is used, and anything else ends the
// lock at once with the line that says what is wrong with it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "ground/run_error.h"
#include "platform/posix_lock.h"
#include "report/diagnostic_line.h"
#include "support/temp_files.h"

namespace tamor::testing {
namespace {

namespace fs = std::filesystem;
using posix::DirectoryLock;
using posix::LockPlaceFor;

constexpr uid_t kOther = 4242;  // another user, with no entry of his own needed

TEST(LockPlace, OneForEachUser) {
  struct Case {
    // No value for lock_dir or home stands for a setting that is absent, and no value for place
    // means there is nowhere to put the lock.
    unsigned uid;
    std::optional<std::string> lock_dir, home, place;
  };
  const Case cases[] = {
      {0, std::nullopt, "/root", "/run/tamor"},
      {0, "/srv/locks", "/root", "/srv/locks"},
      {1000, std::nullopt, "/home/host", "/home/host/.tamor"},
      {1000, std::nullopt, "/home/host/", "/home/host/.tamor"},
      {1000, "/srv/locks", "/home/host", "/srv/locks"},
      {1000, std::nullopt, std::nullopt, std::nullopt},
  };
  // The rows show the order of choice: lock_dir wins for root and for others alike, uid 0 falls
  // back to /run/tamor whatever its home, and other users fall back to .tamor in home, where a
  // trailing slash must not be doubled.
  for (const Case& c : cases) {
    EXPECT_EQ(LockPlaceFor(c.uid, c.lock_dir, c.home), c.place)
        << c.uid << " " << c.lock_dir.value_or("-") << " " << c.home.value_or("-");
  }
}

// A scratch folder `top` (root's, 0755) with what a case puts in it, and
// the game directory whose lock is taken.
struct Scene {
  // Must stay declared before top, which is built from its path; members are initialised in the
  // order they are declared.
  TempDir scratch;
  fs::path top = fs::path(scratch.path()) / "top";
  TempDir game;
  struct stat game_st {};
  Scene() {
    fs::create_directory(top);
    // Set outright, since the mode create_directory gives depends on the umask. A group-writable
    // top would add a fault of its own to cases that are about something else.
    fs::permissions(top, fs::perms(0755));
    ::stat(game.path().c_str(), &game_st);
  }
  // The name comes from the game directory's stat alone, so a case can put something under it
  // before any lock is taken.
  std::string LockName() const { return posix::LockFileName(game_st); }
};

// The chmod is needed because the umask cuts the mode of a new folder: 0777 under umask 022 would
// come out as 0755, and the case would test nothing. Giving a folder to another owner needs root.
void MakeDir(const fs::path& p, unsigned mode, uid_t owner = 0) {
  fs::create_directory(p);
  ASSERT_EQ(::chown(p.c_str(), owner, owner), 0);
  ASSERT_EQ(::chmod(p.c_str(), mode), 0);
}

void MakeFile(const fs::path& p, unsigned mode, uid_t owner = 0) {
  WriteFile(p.string(), "");
  ASSERT_EQ(::chown(p.c_str(), owner, owner), 0);
  ASSERT_EQ(::chmod(p.c_str(), mode), 0);
}

TEST(LockPlace, OnlyAPlaceNoOtherUserMayChangeIsUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make other users' files";
  struct Case {
    const char* what;
    // Runs before the lock is tried. A case that leaves top/place alone expects the lock to make
    // the folder itself or to fail at its parent.
    std::function<void(Scene&)> make;  // what lies at top/place
    const char* place;                 // under top
    // After "lock: " and the place ({top} and {name}: the scratch folder and
    // the lock file's name); none: the lock is taken there.
    const char* fault;
  };
  // Gives a function and not a path, because the table is built before any Scene exists; the
  // scratch folder is known only once a case runs.
  const auto at = [](const char* rel) { return [rel](Scene& s) { return s.top / rel; }; };
  const Case cases[] = {
      {"missing: made", [](Scene&) {}, "place", nullptr},
      {"root's own, 0700", [&](Scene& s) { MakeDir(at("place")(s), 0700); }, "place", nullptr},
      {"root's own, 0755", [&](Scene& s) { MakeDir(at("place")(s), 0755); }, "place", nullptr},
      {"another user's", [&](Scene& s) { MakeDir(at("place")(s), 0700, kOther); }, "place",
       ": owned by another user"},
      {"writable by its group", [&](Scene& s) { MakeDir(at("place")(s), 0770); }, "place",
       ": writable by other users"},
      {"sticky and writable by all", [&](Scene& s) { MakeDir(at("place")(s), 01777); }, "place",
       ": writable by other users"},
      {"a plain file", [&](Scene& s) { MakeFile(at("place")(s), 0600); }, "place",
       ": not a directory"},
      {"a link to a folder of root's, in a folder no one else may change",
       [&](Scene& s) {
         MakeDir(at("real")(s), 0700);
         // The relative target is read from the link's own folder, so it leads to top/real, and
         // that is the path the lock must report.
         fs::create_directory_symlink("real", at("place")(s));
       },
       "place", nullptr},
      {"a link to another user's folder",
       [&](Scene& s) {
         // The link itself lies in root's folder and is root's, so only the owner of the folder it
         // leads to can bring the fault.
         MakeDir(at("real")(s), 0700, kOther);
         fs::create_directory_symlink(at("real")(s), at("place")(s));
       },
       "place", ": owned by another user"},
      {"in a folder anyone may write", [&](Scene& s) { MakeDir(at("open")(s), 0777); },
       "open/place", ": {top}/open is writable by other users"},
      {"in a folder another user owns", [&](Scene& s) { MakeDir(at("theirs")(s), 0755, kOther); },
       "theirs/place", ": {top}/theirs is owned by another user"},
      {"in a folder its group may write", [&](Scene& s) { MakeDir(at("group")(s), 0775); },
       "group/place", ": {top}/group is writable by other users"},
      {"in a sticky folder anyone may write: made", [&](Scene& s) { MakeDir(at("tmp")(s), 01777); },
       "tmp/place", nullptr},
      {"in a missing folder", [](Scene&) {}, "none/place",
       ": {top}/none: No such file or directory"},
      {"named through a folder and back up", [&](Scene& s) { MakeDir(at("sub")(s), 0755); },
       "sub/../place", nullptr},
      {"another user's file under the lock's name",
       [&](Scene& s) {
         MakeDir(at("place")(s), 0700);
         // The folder around it passes every check, as 0700 and root's, so the line has to come
         // from the file.
         MakeFile(at("place")(s) / s.LockName(), 0600, kOther);
       },
       "place", "/{name}: not a private lock file of this user's"},
      {"a lock file others may open",
       [&](Scene& s) {
         MakeDir(at("place")(s), 0700);
         MakeFile(at("place")(s) / s.LockName(), 0606);
       },
       "place", "/{name}: not a private lock file of this user's"},
      {"a lock file its group may open",
       [&](Scene& s) {
         MakeDir(at("place")(s), 0700);
         MakeFile(at("place")(s) / s.LockName(), 0660);
       },
       "place", "/{name}: not a private lock file of this user's"},
      {"a directory under the lock's name",
       [&](Scene& s) {
         MakeDir(at("place")(s), 0700);
         MakeDir(at("place")(s) / s.LockName(), 0700);
       },
       "place", "/{name}: Is a directory"},
      {"a FIFO under the lock's name",
       [&](Scene& s) {
         MakeDir(at("place")(s), 0700);
         // Owner and mode are those of a good lock file; the kind of file is all that is wrong.
         ASSERT_EQ(::mkfifo((at("place")(s) / s.LockName()).c_str(), 0600), 0);
       },
       "place", "/{name}: not a private lock file of this user's"},
      {"a link under the lock's name",
       [&](Scene& s) {
         MakeDir(at("place")(s), 0700);
         MakeFile(at("place")(s) / "target", 0600);
         // The target would pass as a lock file by itself, which leaves the link as the only
         // reason to refuse.
         fs::create_symlink("target", at("place")(s) / s.LockName());
       },
       "place", "/{name}: a symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh for each case, so no folder or lock file from an earlier one is found.
    Scene scene;
    c.make(scene);
    // Kept as the case spells it, "sub/../place" included, because the fault line repeats the
    // place as it was given.
    const std::string place = (scene.top / c.place).string();
    DirectoryLock lock;
    std::string line;
    try {
      // With no time to wait, the lock is either had at once or refused.
      lock.Take(scene.game_st, "game", place, std::chrono::milliseconds(0));
    } catch (const RunError& e) {
      line = DiagnosticLine(e);
    }
    if (c.fault == nullptr) {
      EXPECT_EQ(line, "");
      // Named by its path with the links followed.
      const std::string real = fs::canonical(place).string();
      EXPECT_EQ(lock.path(), real + "/" + scene.LockName());
      struct stat st;
      ASSERT_EQ(::stat(place.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 022, 0u);
      ASSERT_EQ(::stat(lock.path().c_str(), &st), 0);
      // The whole mode is compared, so one bit more or less than owner read and write fails.
      EXPECT_EQ(st.st_mode & 07777, 0600u);
      const std::string lock_path = lock.path();
      lock.Release();
      // The lock file may still lie there from the first time, so this also shows that the lock
      // accepts a file it made itself.
      DirectoryLock again;
      again.Take(scene.game_st, "game", place, std::chrono::milliseconds(0));
      EXPECT_EQ(again.path(), lock_path) << "taken again";
      continue;
    }
    std::string fault = c.fault;
    // Each mark stands at most once in a fault, so one replacement is enough. For "open/place" the
    // line becomes "tamor: game: lock: {top}/open/place: {top}/open is writable by other users
    // (error 70)", with the real path for {top}.
    for (const auto& [mark, text] :
         {std::pair<std::string, std::string>{"{top}", scene.top.string()},
          {"{name}", scene.LockName()}}) {
      if (const auto at_mark = fault.find(mark); at_mark != std::string::npos)
        fault.replace(at_mark, mark.size(), text);
    }
    EXPECT_EQ(line, "tamor: game: lock: " + place + fault + " (error 70)");
  }
}

// A place that the user cannot make (its folder is root's, or not
// writable) is never taken: the lock ends at once, and says why.
TEST(LockPlace, APlaceTheUserCannotMakeEndsAtOnceWithItsLine) {
  Scene scene;
  // Another user has to be able to pass through the scratch folder; otherwise the failure would
  // come from there and not from top.
  fs::permissions(scene.scratch.path(), fs::perms(0755));
  const std::string place = (scene.top / "place").string();
  const auto take = [&] {
    DirectoryLock lock;
    try {
      lock.Take(scene.game_st, "game", place, std::chrono::milliseconds(0));
    } catch (const RunError& e) {
      return DiagnosticLine(e);
    }
    return std::string("taken");
  };
  std::string line;
  if (::geteuid() != 0) {
    // Without the write bit even the owner of top cannot make a folder in it.
    fs::permissions(scene.top, fs::perms(0555));
    line = take();
    fs::permissions(scene.top, fs::perms(0755));
  } else {
    // As another user, for root may make a folder anywhere.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(ends[0]);
      // The group goes first, for after setuid the process no longer has the right to change it.
      if (::setgid(kOther) != 0 || ::setuid(kOther) != 0) ::_exit(1);
      // The child has its own copy of memory, so the line goes back through the pipe. It leaves by
      // _exit, which runs no destructors, so the scratch folders stay for the parent to check.
      const std::string said = take();
      ::_exit(::write(ends[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0
                                                                                              : 2);
    }
    ::close(ends[1]);
    char buf[512];
    ssize_t got;
    // Ends when no write end is open any more: the parent has closed its own, and the child's goes
    // when it exits. Reading comes before waitpid so that the child can never be stuck on a full
    // pipe.
    while ((got = ::read(ends[0], buf, sizeof buf)) > 0)
      line.append(buf, static_cast<std::size_t>(got));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Status 1 means the child could not change user, 2 that its line was not written whole.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(line, "tamor: game: lock: " + place + ": cannot be made: Permission denied (error 70)");
  EXPECT_FALSE(fs::exists(place));
}

TEST(LockPlace, NoneGivesItsOwnLine) {
  TempDir game;
  struct stat st;
  ASSERT_EQ(::stat(game.path().c_str(), &st), 0);
  DirectoryLock lock;
  // One lock object serves both rounds, so a refused try must leave it fit for the next.
  for (const std::optional<std::string>& place :
       {std::optional<std::string>(), std::optional<std::string>("relative/place")}) {
    try {
      lock.Take(st, "game", place, std::chrono::milliseconds(0));
      ADD_FAILURE() << "taken";
    } catch (const RunError& e) {
      EXPECT_EQ(DiagnosticLine(e),
                place ? "tamor: game: lock: relative/place: not an absolute path (error 70)"
                      : "tamor: game: lock: no directory for the lock file: HOME is not set, and "
                        "TAMOR_LOCK_DIR names none (error 70)");
      // Waiting cannot mend a bad setting, unlike a lock that someone else holds.
      EXPECT_FALSE(e.temporary());
    }
  }
}

TEST(LockPlace, ALockHeldTooLongIsATemporaryFailureThatSaysItWaits) {
  TempDir game, scratch;
  struct stat st;
  ASSERT_EQ(::stat(game.path().c_str(), &st), 0);
  const std::string place = scratch.path() + "/locks";
  DirectoryLock first;
  first.Take(st, "game", place, std::chrono::milliseconds(0));
  // Lies in the same process as the first, so the lock must keep out a second holder there too.
  DirectoryLock second;
  int said = 0;
  try {
    // 1300 ms goes past the one-second mark but not to a second one, so the callback is due
    // exactly once.
    second.Take(st, "game", place, std::chrono::milliseconds(1300), [&] { ++said; });
    ADD_FAILURE() << "taken twice";
  } catch (const RunError& e) {
    EXPECT_EQ(DiagnosticLine(e),
              "tamor: game: lock: another process holds the game directory's lock (error 70)");
    EXPECT_TRUE(e.temporary());
  }
  EXPECT_EQ(said, 1) << "said once, after a second";
  // Without anyone to tell, a long wait is only a wait.
  try {
    // Also past one second, so the moment for telling is reached with no callback to call.
    second.Take(st, "game", place, std::chrono::milliseconds(1100));
    ADD_FAILURE() << "taken twice";
  } catch (const RunError& e) {
    EXPECT_TRUE(e.temporary());
  }
  // A wait shorter than a second is not told.
  said = 0;
  try {
    second.Take(st, "game", place, std::chrono::milliseconds(400), [&] { ++said; });
  } catch (const RunError&) {
  }
  EXPECT_EQ(said, 0);
  first.Release();
  // Three failed tries have left the object usable, and the release is seen without any wait.
  second.Take(st, "game", place, std::chrono::milliseconds(0));
}

TEST(LockPlace, ALockLetGoTwiceClosesNothingElse) {
  TempDir game, scratch;
  struct stat st;
  ASSERT_EQ(::stat(game.path().c_str(), &st), 0);
  {
    DirectoryLock lock;
    lock.Take(st, "game", scratch.path() + "/locks", std::chrono::milliseconds(0));
    lock.Release();
    // The lowest free descriptor, which a lock that forgot it had let go
    // might close as its own.
    const int own = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(own, 0);
    lock.Release();
    // F_GETFD fails on a closed descriptor and changes nothing on an open one.
    EXPECT_NE(::fcntl(own, F_GETFD), -1) << "closed by the lock";
    ::close(own);
  }
  // Checked after the block, when the destructor has run on a lock already released twice; a
  // descriptor reset to 0 instead of to an invalid number would show here.
  EXPECT_NE(::fcntl(0, F_GETFD), -1) << "standard input closed by the lock";
}

}  // namespace
}  // namespace tamor::testing
