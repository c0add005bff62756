// tamor-messages' checked output: a report cut short or memory exhausted,
// on an in-memory disk; on every system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ground/run_error.h"
#include "ground/version.h"
#include "sightings/sighting_table.h"
#include "support/fake_disk.h"
#include "support/host_records.h"
#include "support/run_harness.h"
#include "support/tamor_messages_expected.h"
#include "support/temp_files.h"
#include "tamor_messages/preview.h"
#include "tamor_messages/preview_disk.h"
#include "tamor_messages/queue_check.h"
#include "tamor_messages/queue_command.h"

namespace tamor::tamor_messages {
namespace {

namespace fs = std::filesystem;
using tamor::testing::FakeDisk;
using tamor::testing::FaultOn;
using tamor::testing::FixedClock;
using tamor::testing::Int16Bytes;
using tamor::testing::MessagePointer;
using namespace tamor::testing::tamor_messages;

// ---- Every write checked.

// Takes `room` bytes, then refuses every write (or, `once`, only the first
// that does not fit, and takes every later one); optionally refuses the
// final flush instead.
class FailingOutput : public Output {
 public:
  FailingOutput(std::size_t room, bool fail_flush, bool once = false)
      : room_(room), fail_flush_(fail_flush), once_(once) {}
  std::string taken;

 protected:
  std::string Put(std::string_view bytes) override {
    if (bytes.size() > room_) {
      if (once_) room_ = std::string::npos;
      return "No space left on device";
    }
    room_ -= bytes.size();
    taken.append(bytes);
    return {};
  }
  std::string Flush() override { return fail_flush_ ? "Broken pipe" : ""; }

 private:
  std::size_t room_;
  bool fail_flush_;
  bool once_;
};

TEST(TamorMessages, AReportCutShortEndsWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    std::size_t room;
    bool fail_flush;
    std::string reason;
    bool once = false;  // the writes after the failed one succeed
  };
  const Case cases[] = {
      {{"g"}, 3000, false, "No space left on device", true},
      {{"--json", "g"}, 3000, false, "No space left on device", true},
      {{"--preview", "g"}, 3000, false, "No space left on device", true},
      {{"g"}, 0, false, "No space left on device"},     // the first line
      {{"g"}, 3000, false, "No space left on device"},  // within the entries
      {{"g"}, 1'000'000, true, "Broken pipe"},          // the end of the report
      {{"--preview", "g"}, 0, false, "No space left on device"},
      {{"--preview", "g"}, 1'000'000, true, "Broken pipe"},
      {{"--help"}, 10, false, "No space left on device"},
      {{"--version"}, 1'000, true, "Broken pipe"},
  };
  for (const Case& c : cases) {
    FakeDisk disk;
    PutSampleGame(disk);
    ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
    std::ostringstream err;
    FailingOutput out(c.room, c.fail_flush, c.once);
    FixedClock clock;
    EXPECT_EQ(RunTamorMessages(disk, clock, ParseOptions(c.args), out, err), 2)
        << c.args[0] << c.room;
    EXPECT_EQ(err.str(),
              "tamor-messages: cannot write the report to standard output: " + c.reason + "\n");
    EXPECT_LE(out.taken.size(), c.room);
  }
}

TEST(TamorMessages, MemoryExhaustedEndsWithStatusTwoAndSaysSo) {
  // A disk whose reads find no memory for their bytes.
  class NoMemoryDisk : public FakeDisk {
   public:
    std::size_t ReadAt(Handle, std::uint64_t, unsigned char*, std::size_t) override {
      throw std::bad_alloc();
    }
  };
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"g"}, {"--json", "g"}, {"--preview", "g"}}) {
    NoMemoryDisk disk;
    PutSampleGame(disk);
    disk.files["G\\MESSPNT.EXT"].bytes = Int16Bytes(1) + MessagePointer(1, 1, 1);
    disk.files["G\\MESS.EXT"].bytes = "x";
    const Result r = Inspect(disk, args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.err, "tamor-messages: out of memory\n") << args[0];
  }
}

}  // namespace
}  // namespace tamor::tamor_messages
