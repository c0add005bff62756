// The check for messages queued twice names, for each block that repeats
// earlier entries, the longest earlier block it repeats: a block that was
// itself a repeat counts as earlier entries for the blocks after it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/host_records.h"
#include "support/tamor_messages_expected.h"

namespace tamor::tamor_messages {
namespace {

using tamor::testing::FakeDisk;
using tamor::testing::Int16Bytes;
using tamor::testing::MessagePointer;
using namespace tamor::testing::tamor_messages;

TEST(QueueRepeats, ABlockRepeatsTheLongestEarlierBlockARepeatIncluded) {
  struct Case {
    std::vector<std::string> texts;
    std::string check;  // the listing from its "Check:" line on
  };
  const Case cases[] = {
      // 6-7 repeat 4-5, the longest earlier block, which is itself part copy
      // (4 of 2) and part first (5): each entry told as a copy of its first.
      {{"a", "b", "a", "b", "c", "b", "c"},
       "Check: 3 findings\n"
       "entries 3-4 repeat entries 1-2: the same messages queued twice (a second run in one "
       "turn?)\n"
       "entry 6 repeats entry 2: the same message queued twice (a second run in one turn?)\n"
       "entry 7 repeats entry 5: the same message queued twice (a second run in one turn?)\n"},
      {{"a", "b", "a", "b", "a", "b"},
       "Check: 1 finding\n"
       "entries 3-6 are 2 copies of entries 1-2: the same messages queued 3 times (tamor run 3 "
       "times in one turn?)\n"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& t : c.texts) shown += t;
    SCOPED_TRACE(shown);
    FakeDisk disk = QueueOfTexts(c.texts);
    const Result r = Inspect(disk, {"g"});
    EXPECT_EQ(r.status, 1) << r.err;
    const std::size_t at = r.out.find("\nCheck: ");
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(at + 1), c.check);
  }
}

}  // namespace
}  // namespace tamor::tamor_messages
