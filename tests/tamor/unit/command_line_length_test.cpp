// A command line beyond the length of a text ends the run at once, with
// the whole line of error 5, before any file is touched.
#include <gtest/gtest.h>

#include <string>

#include "ground/text.h"
#include "support/fake_disk.h"
#include "support/run_harness.h"

namespace tamor::testing {
namespace {

TEST(CommandLineLength, BeyondTheLengthOfATextIsError5) {
  FakeDisk disk;
  const RunResult beyond = RunOn(disk, "  " + std::string(Text::kMaxLength + 1, 'g'));
  EXPECT_EQ(beyond.status, 1);
  EXPECT_EQ(beyond.diagnostics, "tamor: illegal function call (error 5)\n");
  EXPECT_TRUE(disk.calls.empty());
  EXPECT_TRUE(disk.locks.empty()) << "the directory was locked";
  EXPECT_EQ(beyond.screen, "*** Unrecoverable Error:  5  0 \n \n" + std::string(57, '-') + "\n");
}

}  // namespace
}  // namespace tamor::testing
