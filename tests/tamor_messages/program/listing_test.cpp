// tamor-messages as a program on every system: the listing of the sample
// game after a real run of tamor, and the game directory left as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/process.h"
#include "support/tamor_messages_expected.h"

namespace tamor::tamor_messages {
namespace {

namespace fs = std::filesystem;
using namespace tamor::testing::tamor_messages;

TEST(TamorMessages, ListsTheSampleGameAfterARun) {
  Scratch scratch;
  const fs::path game = scratch.work() / "sample_game";
  fs::copy(fs::path(TAMOR_SOURCE_DIR) / "examples" / "sample_game", game);
  ASSERT_EQ(scratch.Run(TAMOR_BINARY, {"sample_game"}).status, 0);
  const auto before = Snapshot(scratch.work());

  const Result r = scratch.Run(TAMOR_MESSAGES_BINARY, {"sample_game"});
  EXPECT_EQ(r.out, ExpectedListing("SAMPLE_GAME\\", SampleGameMessages()));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(Snapshot(scratch.work()) == before) << "tamor-messages changed the game directory";
}

}  // namespace
}  // namespace tamor::tamor_messages
