// The fatal line of a post refused for its pointer file's Count, compared
// whole: the file, the operation and the reason, no record number.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ground/ascii_case.h"
#include "support/fake_disk.h"
#include "support/host_records.h"
#include "support/run_harness.h"
#include "support/sample_game.h"

namespace tamor::testing {
namespace {

TEST(CountDiagnostics, TheWholeLineOfACountRefused) {
  struct Case {
    std::int16_t count;
    std::string line;
  };
  for (const Case& c :
       {Case{4096, "tamor: G\\MESSPNT.EXT: post: Count is 4,096 or more (error 6)"},
        Case{32767, "tamor: G\\MESSPNT.EXT: post: Count is 4,096 or more (error 6)"},
        Case{-1, "tamor: G\\MESSPNT.EXT: post: Count is negative (error 63)"}}) {
    SCOPED_TRACE(c.count);
    FakeDisk disk;
    for (const auto& [name, bytes] : SampleGameFiles())
      disk.files["G\\" + AsciiUpperCase(name)].bytes = bytes;
    disk.files["G\\MESS.EXT"].bytes = std::string(10, 'm');
    disk.files["G\\MESSPNT.EXT"].bytes = Int16Bytes(c.count) + MessagePointer(4, 1, 10);
    const RunResult run = RunOn(disk, "g");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.diagnostics, c.line + "\n");
  }
}

}  // namespace
}  // namespace tamor::testing
