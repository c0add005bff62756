// The real tamor-messages when one of its system calls fails or does less
// than it was asked: a listing of the game directory that fails or comes
// in parts, a map whose flush to the disk or whose close fails, a removal
// whose shortening is interrupted, and a removal whose file's inode number
// is another after it was read.
#include "support/syscall_faults_posix.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/tamor_messages_expected.h"

namespace tamor::tamor_messages {
namespace {

namespace fs = std::filesystem;
using tamor::testing::FaultedRun;
using tamor::testing::RunWithSyscallFault;
using tamor::testing::SyscallFault;
using tamor::testing::tamor_messages::QueueBytes;
using tamor::testing::tamor_messages::QueueOf;
using namespace tamor::testing::tamor_messages;

std::string Reason(int error) { return std::strerror(error); }

TEST(MessagesSyscallFaults, AListingThatFailsIsNoQueueAndOneInPartsIsWhole) {
  Scratch scratch;
  CopySampleGame(scratch.work() / "game");
  ASSERT_EQ(scratch.Run(TAMOR_BINARY, {"game"}).status, 0);
  const Result clean = scratch.Run(TAMOR_MESSAGES_BINARY, {"game"});
  ASSERT_EQ(clean.status, 0) << clean.err;
  const std::string failed =
      "tamor-messages: game/: list the directory: " + Reason(EIO) + " (error 57)\n";
  struct Case {
    const char* what;
    SyscallFault fault;
    bool fails;
  };
  const Case cases[] = {
      {"the listing fails", {{SYS_getdents64}, "/game", 1, EIO, {}}, true},
      {"the listing fails after its first part", {{SYS_getdents64}, "/game", 2, EIO, {}}, true},
      {"the listing comes an entry or two at a time", {{SYS_getdents64}, "/game", 1, 0, 64}, false},
      {"the listing interrupted", {{SYS_getdents64}, "/game", 1, EINTR, {}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FaultedRun run =
        RunWithSyscallFault(TAMOR_MESSAGES_BINARY, {"game"}, scratch.work().string(), c.fault);
    if (!run.traced) GTEST_SKIP() << "no ptrace here";
    ASSERT_FALSE(run.result.timed_out);
    EXPECT_TRUE(run.injected);
    if (c.fails) {
      EXPECT_EQ(run.result.status, 2);
      EXPECT_EQ(run.result.err, failed);
      EXPECT_EQ(run.result.out, "");
    } else {
      EXPECT_EQ(run.result.status, 0);
      EXPECT_EQ(run.result.err, "");
      EXPECT_EQ(run.result.out, clean.out);
    }
  }
}

TEST(MessagesSyscallFaults, AMapWhoseFlushOrCloseFailsIsReportedAndNotLeft) {
  struct Case {
    const char* what;
    long call;
    int error;  // the call's, or with `count` 0 the reason a write that stores nothing gets
    std::optional<unsigned long> count{};
  };
  for (const bool existing : {false, true}) {
    for (const Case& c : {Case{"the flush fails", SYS_fsync, EIO},
                          Case{"the flush finds the disk full", SYS_fsync, ENOSPC},
                          Case{"the close fails", SYS_close, EIO},
                          Case{"the close finds the quota spent", SYS_close, EDQUOT},
                          Case{"a write stores nothing", SYS_write, ENOSPC, 0}}) {
      SCOPED_TRACE(std::string(c.what) + (existing ? ", replacing a map" : ""));
      Scratch scratch;
      CopySampleGame(scratch.work() / "game");
      fs::create_directory(scratch.work() / "maps");
      if (existing)
        tamor::testing::WriteFile((scratch.work() / "maps" / "run.svg").string(), "mine");
      std::vector<std::string> args{"--preview", "--map", "maps/run.svg"};
      if (existing) args.push_back("--force");
      args.push_back("game");
      const FaultedRun run =
          RunWithSyscallFault(TAMOR_MESSAGES_BINARY, args, scratch.work().string(),
                              {{c.call}, "/maps/run.svg", 1, c.count ? 0 : c.error, c.count});
      if (!run.traced) GTEST_SKIP() << "no ptrace here";
      ASSERT_FALSE(run.result.timed_out);
      EXPECT_TRUE(run.injected);
      EXPECT_EQ(run.result.status, 2);
      EXPECT_EQ(run.result.err,
                "tamor-messages: cannot write the map maps/run.svg: " + Reason(c.error) + "\n");
      EXPECT_TRUE(run.result.out.ends_with("Ending: complete\n")) << run.result.out;
      std::vector<std::string> left;
      for (const auto& e : fs::directory_iterator(scratch.work() / "maps")) {
        left.push_back(e.path().filename().string());
      }
      EXPECT_EQ(left, existing ? std::vector<std::string>{"run.svg"} : std::vector<std::string>{});
      if (existing) {
        EXPECT_EQ(tamor::testing::ReadFile((scratch.work() / "maps" / "run.svg").string()), "mine");
      }
    }
  }
}

// A removal's report with the last run's date and time, which differ from
// one scratch game to another, masked.
std::string WithoutRunTime(const std::string& report) {
  static const std::regex kLogged("names the last run: [0-9-]+ - [0-9:]+");
  return std::regex_replace(report, kLogged, "names the last run: <date> - <time>");
}

TEST(MessagesSyscallFaults, AnInterruptedShorteningIsMadeAgain) {
  // The removal's shortening of each file interrupted once (EINTR): the
  // removal as a clean one, byte for byte.
  auto two_runs = [](Scratch& scratch) {
    CopySampleGame(scratch.work() / "game");
    EXPECT_EQ(scratch.Run(TAMOR_BINARY, {"game"}).status, 0);
    EXPECT_EQ(scratch.Run(TAMOR_BINARY, {"game"}).status, 0);
  };
  const std::vector<std::string> args = {"--remove-last-run", "--apply", "game"};
  Scratch clean_scratch;
  two_runs(clean_scratch);
  const Result clean = clean_scratch.Run(TAMOR_MESSAGES_BINARY, args);
  ASSERT_EQ(clean.status, 0) << clean.err;
  const QueueBytes removed = QueueOf(clean_scratch.work() / "game");
  for (const char* file : {"/mess.ext", "/messpnt.ext"}) {
    SCOPED_TRACE(file);
    Scratch scratch;
    two_runs(scratch);
    const FaultedRun run = RunWithSyscallFault(TAMOR_MESSAGES_BINARY, args, scratch.work().string(),
                                               {{SYS_ftruncate}, file, 1, EINTR, {}});
    if (!run.traced) GTEST_SKIP() << "no ptrace here";
    ASSERT_FALSE(run.result.timed_out);
    EXPECT_TRUE(run.injected);
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(WithoutRunTime(run.result.out), WithoutRunTime(clean.out));
    EXPECT_TRUE(QueueOf(scratch.work() / "game") == removed);
  }
}

TEST(MessagesSyscallFaults, AFileWhoseInodeNumberChangedInAnyByteIsAnotherFile) {
  // The removal's MESS.EXT is seen with another inode number after it was
  // read, in its lowest byte or in its highest: either way it is another
  // file, and nothing is removed. Inode numbers of 64 bits are the file
  // system's to give. The reading takes the file's identity from its first
  // look at it; every look from the second on is flipped (a reading that
  // looks twice before it takes the identity makes this test fail, not
  // pass).
  for (const unsigned long long flip : {1ULL, 1ULL << 56, 1ULL << 63}) {
    SCOPED_TRACE("inode number ^ " + std::to_string(flip));
    Scratch scratch;
    CopySampleGame(scratch.work() / "game");
    ASSERT_EQ(scratch.Run(TAMOR_BINARY, {"game"}).status, 0);
    ASSERT_EQ(scratch.Run(TAMOR_BINARY, {"game"}).status, 0);
    const QueueBytes before = QueueOf(scratch.work() / "game");
    SyscallFault fault{{SYS_fstat, SYS_newfstatat, SYS_statx}, "/mess.ext", 2, 0, {}};
    fault.every = true;
    fault.inode_flip = flip;
    const FaultedRun run =
        RunWithSyscallFault(TAMOR_MESSAGES_BINARY, {"--remove-last-run", "--apply", "game"},
                            scratch.work().string(), fault);
    if (!run.traced) GTEST_SKIP() << "no ptrace here";
    ASSERT_FALSE(run.result.timed_out);
    EXPECT_TRUE(run.injected);
    EXPECT_NE(run.result.status, 0) << run.result.out;
    EXPECT_NE(run.result.out.find("\nNothing is removed: GAME\\MESS.EXT: open for writing: "
                                  "changed since it was read (error 75)\n"),
              std::string::npos)
        << run.result.out;
    EXPECT_TRUE(QueueOf(scratch.work() / "game") == before);
  }
}

}  // namespace
}  // namespace tamor::tamor_messages
