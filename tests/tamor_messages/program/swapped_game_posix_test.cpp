// tamor-messages on a game directory whose name a player changes while a
// command waits for the game's lock: the removal takes back the last run of
// the directory it locked, and another game put under the name is left as
// it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/process.h"
#include "support/real_runs_posix.h"
#include "support/tamor_messages_expected.h"

namespace tamor::tamor_messages {
namespace {

namespace fs = std::filesystem;
using tamor::testing::HeldLock;
using tamor::testing::ProcessResult;
using tamor::testing::RunProgram;
using namespace tamor::testing::tamor_messages;

TEST(SwappedGameDirectory, TheRemovalTakesBackTheRunOfTheDirectoryItLocked) {
  Scratch scratch;
  const fs::path game = CopyQueuedSampleGame(scratch.work() / "game", 1000, 1000);
  const QueueBytes before_run = QueueOf(game);
  ASSERT_EQ(RunProgram(TAMOR_BINARY, {"game"}, scratch.work().string()).status, 0);
  const fs::path other = scratch.work() / "other";
  fs::copy(game, other, fs::copy_options::recursive);
  const QueueBytes other_queue = QueueOf(other);

  // The test holds the game's lock, and a lock of the directory itself as
  // any reader may, while the removal starts; the name is then given to a
  // link to the other game.
  HeldLock lock(game);
  ASSERT_EQ(lock.error(), 0);
  const int reader = ::open(game.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(::flock(reader, LOCK_EX), 0);
  ProcessResult removal;
  std::thread remover([&] {
    removal =
        RunProgram(TAMOR_MESSAGES_BINARY, {"--remove-last-run", "--apply", "--only-run", "game"},
                   scratch.work().string());
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  fs::rename(game, scratch.work() / "moved");
  fs::create_directory_symlink("other", game);
  lock.Release();
  ::close(reader);
  remover.join();

  EXPECT_FALSE(removal.timed_out);
  EXPECT_EQ(removal.status, 0) << removal.out << removal.err;
  EXPECT_TRUE(QueueOf(other) == other_queue) << "the other game's queue was changed";
  EXPECT_TRUE(QueueOf(scratch.work() / "moved") == before_run)
      << "the run was not taken back where it was posted";
}

}  // namespace
}  // namespace tamor::tamor_messages
