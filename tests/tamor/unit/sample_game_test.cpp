// The committed sample game is what the record helpers make, byte for byte.
#include "support/sample_game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/temp_files.h"

namespace tamor::testing {
namespace {

namespace fs = std::filesystem;

TEST(SampleGame, CommittedFilesEqualTheHelpersOutput) {
  const fs::path dir = fs::path(TAMOR_SOURCE_DIR) / "examples" / "sample_game";
  const auto expected = SampleGameFiles();

  std::set<std::string> committed;
  for (const auto& entry : fs::directory_iterator(dir)) {
    committed.insert(entry.path().filename().string());
  }
  std::set<std::string> made;
  for (const auto& [name, bytes] : expected) made.insert(name);
  // Comparing the names both ways catches a stray file as well as a missing one, and EXPECT lets
  // the byte check below still run.
  EXPECT_EQ(committed, made) << "examples/sample_game holds other files than the helper makes";

  for (const auto& [name, bytes] : expected) {
    // Wrapped in EXPECT_TRUE so that a mismatch prints the file's name and not the full contents
    // of both.
    EXPECT_TRUE(ReadFile((dir / name).string()) == bytes)
        << name << " differs; rewrite it with: make_sample_game examples/sample_game";
  }
}

}  // namespace
}  // namespace tamor::testing
