// --race takes a race of one or two decimal digits only: leading zeros, and
// numbers that would wrap round to a race, are refused as they are typed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tamor_messages_expected.h"

namespace tamor::tamor_messages {
namespace {

using tamor::testing::FakeDisk;
using namespace tamor::testing::tamor_messages;

TEST(RaceOption, LongerThanTwoDigitsIsRefused) {
  for (const std::string race : {"011", "005", "4294967301", "18446744073709551621"}) {
    SCOPED_TRACE(race);
    FakeDisk disk;
    const Result r = Inspect(disk, {"--race", race, "game"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tamor-messages: --race needs a race number from 1 to 11, not \"" + race +
                         "\"\nTry 'tamor-messages --help' for more information.\n");
    EXPECT_TRUE(disk.calls.empty());
  }
  FakeDisk disk;
  EXPECT_EQ(Inspect(disk, {"--race", "09", "game"}).status, 0);
}

}  // namespace
}  // namespace tamor::tamor_messages
