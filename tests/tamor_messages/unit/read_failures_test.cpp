// tamor-messages when a read of the queue fails at any operation: every
// file it opened is closed again, whichever command reads (the listing, its
// JSON, the summary of several games, the preview, the removal's plan); and
// the summary of several games given recipients that are no race.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "ground/run_error.h"
#include "support/host_records.h"
#include "support/tamor_messages_expected.h"

namespace tamor::tamor_messages {
namespace {

using tamor::testing::FakeDisk;
using tamor::testing::Fault;
using tamor::testing::Int16Bytes;
using tamor::testing::MessagePointer;
using namespace tamor::testing::tamor_messages;

// The sample game after one run, in "G" and in "H".
FakeDisk TwoGames() {
  FakeDisk disk;
  PutSampleGame(disk);
  EXPECT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
  for (const auto& [name, file] : FakeDisk(disk).files) disk.files["H" + name.substr(1)] = file;
  disk.calls.clear();
  return disk;
}

TEST(ReadFailures, EveryFileOpenedIsClosedAfterAFailureAtAnyCall) {
  const std::vector<std::vector<std::string>> commands = {{"g"},
                                                          {"--json", "g"},
                                                          {"g", "h"},
                                                          {"--json", "h", "g"},
                                                          {"--race", "3", "g", "h"},
                                                          {"--preview", "g"},
                                                          {"--remove-last-run", "g"},
                                                          {"--remove-last-run", "--json", "g"}};
  for (const std::vector<std::string>& args : commands) {
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    SCOPED_TRACE(shown);
    FakeDisk clean = TwoGames();
    const Result whole = Inspect(clean, args);
    ASSERT_LE(whole.status, 1) << whole.err;
    ASSERT_GT(clean.calls.size(), 3U);
    for (std::size_t call = 0; call < clean.calls.size(); ++call) {
      for (const int error : {err::kDeviceFailure, err::kPermissionDenied}) {
        SCOPED_TRACE("failing call " + std::to_string(call) + " (" + clean.calls[call].name +
                     "), error " + std::to_string(error));
        FakeDisk disk = TwoGames();
        Fault fault;
        fault.call_index = call;
        fault.error = error;
        disk.faults.push_back(fault);
        const Result failed = Inspect(disk, args);
        EXPECT_EQ(disk.OpenCount(), 0U) << failed.out << failed.err;
        EXPECT_EQ(disk.unopened_handle_calls, 0U);
        ExpectOnlyReads(disk);
      }
    }
  }
}

TEST(SeveralGamesRecipients, RecipientsThatAreNoRaceAreCountedApart) {
  // Entries for recipients 0, 12 and -1 beside races 1 and 11: neither race
  // counts them, the line counts them apart, and each is a finding.
  FakeDisk disk;
  std::string mess, pointers = Int16Bytes(5);
  std::int32_t position = 1;
  for (const std::int16_t recipient : {0, 12, -1, 1, 11}) {
    const std::string text = Stored("to " + std::to_string(recipient));
    pointers += MessagePointer(recipient, position, static_cast<std::int16_t>(text.size()));
    position += static_cast<std::int32_t>(text.size());
    mess += text;
  }
  for (const char* game : {"G", "H"}) {
    disk.files[std::string(game) + "\\MESS.EXT"].bytes = mess;
    disk.files[std::string(game) + "\\MESSPNT.EXT"].bytes = pointers;
  }
  const std::string line =
      "Count 5; races 1-11: 1 0 0 0 0 0 0 0 0 0 1; 3 for no race; 3 findings: no-such-race";
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"g", "h"}, "g: " + line + "\nh: " + line + "\n"},
      {{"--race", "11", "g", "h"},
       "g: Count 5; race 11: 1 of 5; 3 findings: no-such-race\n"
       "h: Count 5; race 11: 1 of 5; 3 findings: no-such-race\n"},
  };
  for (const Case& c : cases) {
    const Result r = Inspect(disk, c.args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
}  // namespace tamor::tamor_messages
