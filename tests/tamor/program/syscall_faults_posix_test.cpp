// The real tamor when one of its system calls fails or does less than it
// was asked, as a faulty disk or file system makes it: the lock, the
// emptying of the old log, a length or a read that fails, reads and writes
// cut short, and a directory listing that fails; and what another process
// does between two calls, writes that store nothing, a run without /proc,
// a terminal in a file's place. Each run is compared with
// a clean run of the same game directory: the whole diagnostic line, the
// screen and every file.
#include "support/syscall_faults_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/real_runs_posix.h"
#include "support/run_harness.h"
#include "support/temp_files.h"

namespace tamor::testing {
namespace {

namespace fs = std::filesystem;

// A game with the sample's host files and a turn already run: an old log,
// another run's posts.
struct Game {
  TempDir scratch;
  fs::path dir() const { return fs::path(scratch.path()) / "game"; }
  Game() {
    fs::copy(fs::path(TAMOR_SOURCE_DIR) / "examples" / "sample_game", dir());
    const ProcessResult first = RunProgram(TAMOR_BINARY, {"game"}, scratch.path());
    EXPECT_EQ(first.status, 0) << first.err;
  }
};

struct Clean {
  ProcessResult run;
  Files after;
};

Clean CleanRun() {
  Game game;
  Clean clean;
  clean.run = RunProgram(TAMOR_BINARY, {"game"}, game.scratch.path());
  EXPECT_EQ(clean.run.status, 0) << clean.run.err;
  clean.after = DirectoryEntries(game.dir());
  return clean;
}

std::string Reason(int error) { return std::strerror(error); }

// A run that met its fault and went on: its screen and files are a clean run's.
void ExpectACleanRun(const FaultedRun& run, const Clean& clean, const Game& game) {
  ASSERT_FALSE(run.result.timed_out) << "the run did not end";
  EXPECT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_EQ(run.result.out, clean.run.out);
  EXPECT_EQ(WithoutClock(DirectoryEntries(game.dir())), WithoutClock(clean.after));
}

TEST(SyscallFaults, AFailedCallEndsTheRunWithItsWholeLine) {
  struct Case {
    const char* what;
    SyscallFault fault;
    std::string diagnostic;  // the whole line on standard error
  };
  const Case cases[] = {
      {"the lock: no locks available",
       {{SYS_flock}, "/tamor-", 1, ENOLCK, {}},
       "tamor: game: lock: " + Reason(ENOLCK) + " (error 70)\n"},
      {"the lock: an I/O error",
       {{SYS_flock}, "/tamor-", 1, EIO, {}},
       "tamor: game: lock: " + Reason(EIO) + " (error 70)\n"},
      {"UFO.HST cannot be read",
       {{SYS_pread64}, "/ufo.hst", 1, EIO, {}},
       "tamor: game/ufo.hst: read: " + Reason(EIO) + " (error 57)\n"},
      {"SHIPXY.HST cannot be read",
       {{SYS_pread64}, "/shipxy.hst", 1, EIO, {}},
       "tamor: game/shipxy.hst: read: " + Reason(EIO) + " (error 57)\n"},
      {"UFO.HST's status cannot be had",
       {{SYS_fstat, SYS_newfstatat}, "/ufo.hst", 1, EIO, {}},
       "tamor: game/ufo.hst: open for writing: " + Reason(EIO) + " (error 57)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game game;
    const Files before = DirectoryEntries(game.dir());
    const FaultedRun run =
        RunWithSyscallFault(TAMOR_BINARY, {"game"}, game.scratch.path(), c.fault);
    if (!run.traced) GTEST_SKIP() << "no ptrace here";
    ASSERT_FALSE(run.result.timed_out) << "the run did not end";
    EXPECT_TRUE(run.injected);
    EXPECT_EQ(run.result.status, 1) << run.result.out;
    EXPECT_EQ(run.result.err, c.diagnostic);
    const Files after = DirectoryEntries(game.dir());
    for (const char* kept : {"mess.ext", "messpnt.ext", "ufo.hst", "shipxy.hst", "jgconfig.hst"}) {
      EXPECT_TRUE(after.at(kept) == before.at(kept)) << kept << " changed";
    }
  }
}

TEST(SyscallFaults, ReadsAndWritesCutShortAndAFailedListingChangeNothing) {
  // A read or a write that does a byte at a time goes on where it stopped;
  // a listing of the directory that fails, whole or after its first part,
  // leaves the files to be opened by their names.
  const Clean clean = CleanRun();
  struct Case {
    const char* what;
    SyscallFault fault;
  };
  const Case cases[] = {
      {"UFO.HST read a byte at first", {{SYS_pread64}, "/ufo.hst", 1, 0, 1}},
      {"SHIPXY.HST read a byte at first", {{SYS_pread64}, "/shipxy.hst", 1, 0, 1}},
      {"MESSPNT.EXT's Count read a byte at first", {{SYS_pread64}, "/messpnt.ext", 1, 0, 1}},
      {"JGCONFIG.HST read a byte at first", {{SYS_pread64}, "/jgconfig.hst", 1, 0, 1}},
      {"the first text written a byte at first", {{SYS_pwrite64}, "/mess.ext", 1, 0, 1}},
      {"the first entry written a byte at first", {{SYS_pwrite64}, "/messpnt.ext", 1, 0, 1}},
      {"the fifth text written a byte at first", {{SYS_pwrite64}, "/mess.ext", 5, 0, 1}},
      {"the log written a byte at first", {{SYS_pwrite64, SYS_write}, "/tamor.log", 1, 0, 1}},
      {"UFO.HST's read interrupted", {{SYS_pread64}, "/ufo.hst", 1, EINTR, {}}},
      {"the first text's write interrupted", {{SYS_pwrite64}, "/mess.ext", 1, EINTR, {}}},
      {"the first entry's write interrupted", {{SYS_pwrite64}, "/messpnt.ext", 1, EINTR, {}}},
      {"the lock interrupted", {{SYS_flock}, "/tamor-", 1, EINTR, {}}},
      {"the listing fails", {{SYS_getdents64}, "/game", 1, EIO, {}}},
      {"the listing fails after its first part", {{SYS_getdents64}, "/game", 2, EIO, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game game;
    const FaultedRun run =
        RunWithSyscallFault(TAMOR_BINARY, {"game"}, game.scratch.path(), c.fault);
    if (!run.traced) GTEST_SKIP() << "no ptrace here";
    ASSERT_FALSE(run.result.timed_out) << "the run did not end";
    EXPECT_TRUE(run.injected);
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.result.err, "");
    EXPECT_EQ(run.result.out, clean.run.out);
    const Files after = WithoutClock(DirectoryEntries(game.dir()));
    for (const auto& [name, bytes] : WithoutClock(clean.after)) {
      EXPECT_TRUE(after.count(name) != 0 && after.at(name) == bytes) << name << " differs";
    }
    EXPECT_EQ(after.size(), clean.after.size());
  }
}

// A run on a game that `stale` prepares, the listing failing at its first
// call or its second, compared with a clean run on the same game.
void StaleIndexRuns(const std::function<void(const Game&)>& stale) {
  Files clean_after;
  ProcessResult clean_run;
  {
    Game game;
    stale(game);
    clean_run = RunProgram(TAMOR_BINARY, {"game"}, game.scratch.path());
    ASSERT_EQ(clean_run.status, 0) << clean_run.err;
    clean_after = WithoutClock(DirectoryEntries(game.dir()));
  }
  for (const int nth : {1, 2}) {
    SCOPED_TRACE("the listing's call " + std::to_string(nth) + " fails");
    Game game;
    stale(game);
    const FaultedRun run = RunWithSyscallFault(TAMOR_BINARY, {"game"}, game.scratch.path(),
                                               {{SYS_getdents64}, "/game", nth, EIO, {}});
    if (!run.traced) GTEST_SKIP() << "no ptrace here";
    ASSERT_FALSE(run.result.timed_out);
    EXPECT_TRUE(run.injected);
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.result.out, clean_run.out);
    const Files after = WithoutClock(DirectoryEntries(game.dir()));
    for (const auto& [name, bytes] : clean_after) {
      EXPECT_TRUE(after.count(name) != 0 && after.at(name) == bytes) << name << " differs";
    }
  }
}

TEST(SyscallFaults, AFailedListingDoesNotHideAStaleIndex) {
  // MESS.EXT emptied by the host, the old MESSPNT.EXT left: the first post
  // deletes that index. A listing of the directory that fails, whole or
  // after its first part, must not make the index look missing, nor a
  // missing index a failure.
  for (const bool index_left : {true, false}) {
    SCOPED_TRACE(index_left ? "the old index left" : "no index");
    auto stale = [&](const Game& game) {
      fs::resize_file(game.dir() / "mess.ext", 0);
      if (!index_left) {
        fs::remove(game.dir() / "messpnt.ext");
        return;
      }
      // Longer than the index the run writes.
      fs::resize_file(game.dir() / "messpnt.ext", fs::file_size(game.dir() / "messpnt.ext") + 80);
    };
    StaleIndexRuns(stale);
  }
}

TEST(SyscallFaults, AnOldLogThatCannotBeEmptiedInPlaceEndsTheRun) {
  // A directory its user may not write: the old log is emptied in place,
  // not replaced, and that fails.
  const bool root = ::geteuid() == 0;
  if (root && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "root, and no setpriv to drop it";
  for (const int error : {EIO, ENOSPC, EPERM}) {
    SCOPED_TRACE(Reason(error));
    Game game;
    for (const auto& e : fs::directory_iterator(game.dir())) {
      fs::permissions(e.path(), fs::perms::owner_read | fs::perms::owner_write |
                                    fs::perms::others_read | fs::perms::others_write);
    }
    fs::permissions(game.dir(), fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(game.scratch.path(), fs::perms::owner_all | fs::perms::others_exec);
    const Files before = DirectoryEntries(game.dir());
    std::vector<std::string> args{"game"};
    std::string program = TAMOR_BINARY;
    if (root) {
      args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/env",
                                 LockPlaceEntry(65534), ReachableByAnyUser(program)});
      program = "/usr/bin/setpriv";
    }
    const FaultedRun run = RunWithSyscallFault(program, args, game.scratch.path(),
                                               {{SYS_ftruncate}, "/tamor.log", 1, error, {}});
    fs::permissions(game.dir(), fs::perms::owner_all);
    if (!run.traced) GTEST_SKIP() << "no ptrace here";
    ASSERT_FALSE(run.result.timed_out) << "the run did not end";
    EXPECT_TRUE(run.injected);
    EXPECT_EQ(run.result.status, 1) << run.result.out;
    const int number = error == EIO ? 57 : error == ENOSPC ? 61 : 75;
    EXPECT_EQ(run.result.err, "tamor: game/tamor.log: empty: " + Reason(error) + " (error " +
                                  std::to_string(number) + ")\n");
    const Files after = DirectoryEntries(game.dir());
    for (const auto& [name, bytes] : before) {
      EXPECT_TRUE(after.count(name) != 0 && after.at(name) == bytes) << name << " changed";
    }
  }
}

// ---- The system calls' edges: another process between two calls of the
// run, a write that stores nothing, no /proc, a terminal in a file's place.

// The descriptors beyond standard input, output and error that the program
// held as it began to exit.
std::vector<std::string> LeftOpen(const FaultedRun& run) {
  std::vector<std::string> left;
  for (const std::string& fd : run.open_at_exit) {
    if (!fd.starts_with("0 ") && !fd.starts_with("1 ") && !fd.starts_with("2 ")) left.push_back(fd);
  }
  return left;
}

TEST(SyscallEdges, ANameLinkedAgainBetweenTheDeleteAndTheCreateIsNotWritten) {
  // Another user links his file as TAMOR.LOG each time the run deletes
  // it: the run never opens his file to write the log, and ends.
  Game game;
  const Files before = DirectoryEntries(game.dir());
  const fs::path theirs = fs::path(game.scratch.path()) / "theirs";
  WriteFile(theirs.string(), "their own file\n");
  SyscallFault fault{{SYS_unlinkat}, "", 1, 0, {}};
  fault.name = "tamor.log";
  fault.every = true;
  fault.after = [&] { fs::create_hard_link(theirs, game.dir() / "tamor.log"); };
  const FaultedRun run = RunWithSyscallFault(TAMOR_BINARY, {"game"}, game.scratch.path(), fault);
  if (!run.traced) GTEST_SKIP() << "no ptrace here";
  ASSERT_FALSE(run.result.timed_out) << "the run did not end";
  EXPECT_TRUE(run.injected);
  EXPECT_EQ(ReadFile(theirs.string()), "their own file\n");
  EXPECT_EQ(run.result.status, 1);
  EXPECT_EQ(run.result.err, "tamor: game/tamor.log: create: " + Reason(EEXIST) + " (error 75)\n");
  const Files after = DirectoryEntries(game.dir());
  for (const char* kept : {"mess.ext", "messpnt.ext", "ufo.hst", "shipxy.hst", "jgconfig.hst"}) {
    EXPECT_TRUE(after.at(kept) == before.at(kept)) << kept << " changed";
  }
  EXPECT_EQ(LeftOpen(run), std::vector<std::string>{});
}

TEST(SyscallEdges, ALinkOrADeleteMetOnceMakesTheLogAnewAsAnyRun) {
  // Linked once, after the old log's delete: the run unlinks that name and
  // makes its log anew beside the other user's file, as a new file. A
  // symbolic link in the old log's place, found gone by its delete: the
  // log is made as if it had not been there.
  const Clean clean = CleanRun();
  struct stat clean_log {};
  {
    Game game;
    ASSERT_EQ(RunProgram(TAMOR_BINARY, {"game"}, game.scratch.path()).status, 0);
    ASSERT_EQ(::stat((game.dir() / "tamor.log").c_str(), &clean_log), 0);
  }
  for (const bool symbolic : {false, true}) {
    SCOPED_TRACE(symbolic ? "a symbolic link, gone at its delete" : "linked after the delete");
    Game game;
    const fs::path theirs = fs::path(game.scratch.path()) / "theirs";
    WriteFile(theirs.string(), "their own file\n");
    SyscallFault fault{{SYS_unlinkat}, "", 1, symbolic ? ENOENT : 0, {}};
    fault.name = "tamor.log";
    if (symbolic) {
      fs::remove(game.dir() / "tamor.log");
      fs::create_symlink(theirs, game.dir() / "tamor.log");
    } else {
      fault.after = [&] { fs::create_hard_link(theirs, game.dir() / "tamor.log"); };
    }
    const FaultedRun run = RunWithSyscallFault(TAMOR_BINARY, {"game"}, game.scratch.path(), fault);
    if (!run.traced) GTEST_SKIP() << "no ptrace here";
    EXPECT_TRUE(run.injected);
    ExpectACleanRun(run, clean, game);
    EXPECT_EQ(ReadFile(theirs.string()), "their own file\n");
    struct stat log {};
    ASSERT_EQ(::lstat((game.dir() / "tamor.log").c_str(), &log), 0);
    EXPECT_EQ(log.st_mode, clean_log.st_mode);
    EXPECT_EQ(log.st_nlink, 1U);
  }
}

TEST(SyscallEdges, ANewLogIsMadeAtTheThirdTryWhenTwoFindItsNameTaken) {
  // Twice the new log's exclusive create finds the name taken, and the
  // open of what took it finds nothing there (made and removed meanwhile):
  // the third try makes the log, and the run is as any other.
  const Clean clean = CleanRun();
  Game game;
  SyscallFault fault{{SYS_openat}, "", 1, EEXIST, {}};
  fault.name = "tamor.log";
  fault.flags = O_CREAT | O_EXCL;
  fault.every = true;
  fault.times = 2;
  const FaultedRun run = RunWithSyscallFault(TAMOR_BINARY, {"game"}, game.scratch.path(), fault);
  if (!run.traced) GTEST_SKIP() << "no ptrace here";
  EXPECT_TRUE(run.injected);
  ExpectACleanRun(run, clean, game);
}

TEST(SyscallEdges, AWriteThatStoresNothingEndsTheRun) {
  // Every write of MESS.EXT stores 0 bytes and reports no error: the run
  // ends at the first post, the lock let go, instead of trying for ever.
  Game game;
  const Files before = DirectoryEntries(game.dir());
  SyscallFault fault{{SYS_pwrite64}, "/mess.ext", 1, 0, 0};
  fault.every = true;
  const FaultedRun run = RunWithSyscallFault(TAMOR_BINARY, {"game"}, game.scratch.path(), fault);
  if (!run.traced) GTEST_SKIP() << "no ptrace here";
  ASSERT_FALSE(run.result.timed_out) << "the run did not end";
  EXPECT_TRUE(run.injected);
  EXPECT_EQ(run.result.status, 1);
  EXPECT_EQ(run.result.err, "tamor: game/mess.ext: write: nothing more was stored (error 61)\n");
  const Files after = DirectoryEntries(game.dir());
  EXPECT_TRUE(after.at("mess.ext") == before.at("mess.ext"));
  EXPECT_TRUE(after.at("messpnt.ext") == before.at("messpnt.ext"));
  EXPECT_EQ(LeftOpen(run), std::vector<std::string>{});
}

TEST(SyscallEdges, WithoutProcEveryFileIsOpenedAsItWasLookedAt) {
#ifdef TAMOR_SANITIZED_BINARY
  GTEST_SKIP() << "the sanitizers' runtime needs /proc";
#endif
  const Clean clean = CleanRun();
  TracedChild hidden;
  hidden.hide_proc = true;
  {
    SCOPED_TRACE("a run as any other");
    Game game;
    const FaultedRun run =
        RunWithSyscallFault(TAMOR_BINARY, {"game"}, game.scratch.path(), {}, hidden);
    if (!run.traced) GTEST_SKIP() << "no ptrace here";
    if (!run.proc_hidden) GTEST_SKIP() << "no mount namespace of its own here";
    ExpectACleanRun(run, clean, game);
    EXPECT_EQ(LeftOpen(run), std::vector<std::string>{});
  }
  for (const bool fifo : {false, true}) {
    // Replaced by another file, or by a FIFO that no one writes (which an
    // open that waits would wait on for ever).
    SCOPED_TRACE(fifo ? "JGCONFIG.HST replaced by a FIFO between its look and its open"
                      : "JGCONFIG.HST replaced between its look and its open");
    Game game;
    const Files before = DirectoryEntries(game.dir());
    const fs::path other = fs::path(game.scratch.path()) / "other.hst";
    if (fifo) {
      ASSERT_EQ(::mkfifo(other.c_str(), 0644), 0);
    } else {
      WriteFile(other.string(), ReadFile((game.dir() / "jgconfig.hst").string()));
    }
    SyscallFault fault{{SYS_openat}, "", 1, 0, {}};
    fault.name = "/proc/self/fd/";
    fault.after = [&] { fs::rename(other, game.dir() / "jgconfig.hst"); };
    const FaultedRun run =
        RunWithSyscallFault(TAMOR_BINARY, {"game"}, game.scratch.path(), fault, hidden);
    ASSERT_FALSE(run.result.timed_out) << "the run did not end";
    EXPECT_TRUE(run.injected);
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(run.result.err,
              "tamor: game/jgconfig.hst: open for reading: a file replaced while it was opened "
              "(error 75)\n");
    // The banner, then the ending: the configuration's probe is the first read.
    EXPECT_EQ(run.result.out,
              clean.run.out.substr(0, clean.run.out.find(" Digesting ")) + FatalScreen(75));
    const Files after = DirectoryEntries(game.dir());
    for (const char* kept : {"mess.ext", "messpnt.ext", "ufo.hst", "shipxy.hst"}) {
      EXPECT_TRUE(after.at(kept) == before.at(kept)) << kept << " changed";
    }
    EXPECT_EQ(LeftOpen(run), std::vector<std::string>{});
  }
}

TEST(SyscallEdges, ATerminalInAFilesPlaceNeverBecomesTheRunsOwn) {
  // A terminal put in MESS.EXT's place between two posts (its node bound
  // over the file, in a mount namespace of this test's own), in a run of a
  // session without a terminal: the terminal is refused, and its open does
  // not make it the run's controlling terminal.
  if (::unshare(CLONE_NEWNS) != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    GTEST_SKIP() << "no mount namespace of its own here: " << Reason(errno);
  }
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string terminal = ::ptsname(master);
  Game game;
  const std::string mess = (game.dir() / "mess.ext").string();
  bool bound = false;
  SyscallFault fault{{SYS_close}, "/mess.ext", 1, 0, {}};
  fault.after = [&] {
    bound = ::mount(terminal.c_str(), mess.c_str(), nullptr, MS_BIND, nullptr) == 0;
  };
  TracedChild alone;
  alone.new_session = true;
  const FaultedRun run =
      RunWithSyscallFault(TAMOR_BINARY, {"game"}, game.scratch.path(), fault, alone);
  if (bound) ::umount2(mess.c_str(), MNT_DETACH);
  ::close(master);
  if (!run.traced) GTEST_SKIP() << "no ptrace here";
  ASSERT_TRUE(bound) << "the terminal could not be bound over MESS.EXT";
  ASSERT_FALSE(run.result.timed_out) << "the run did not end";
  EXPECT_TRUE(run.injected);
  EXPECT_EQ(run.result.status, 1);
  EXPECT_EQ(run.result.err,
            "tamor: game/mess.ext: open for reading: not a regular file (error 75)\n");
  EXPECT_EQ(run.terminal_at_exit, 0) << "the terminal became the run's";
  EXPECT_EQ(LeftOpen(run), std::vector<std::string>{});
}

}  // namespace
}  // namespace tamor::testing
