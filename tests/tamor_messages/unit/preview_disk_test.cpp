// The preview's disk against the disk it stands for, in memory; on every
// system.
#include "tamor_messages/preview_disk.h"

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

// The preview's disk against the disk it stands for: the same operations on
// a FakeDisk and on a PreviewDisk over a copy of it read the same bytes,
// while the copy underneath is only read.
TEST(TamorMessages, PreviewDiskActsAsTheDiskWouldAndChangesNothing) {
  // The third name gets no file at the start of a round, so removing, opening and reading a
  // missing file are compared too.
  const std::vector<std::string> names = {"G\\A", "G\\B", "G\\C"};
  // The seed is fixed and the standard defines this generator's sequence, so a failing round and
  // step come back on the next run.
  std::mt19937 random(20261222);
  for (int round = 0; round < 50; ++round) {
    FakeDisk model, underneath;
    for (const std::string& name : {names[0], names[1]}) {
      std::string bytes(random() % 40, '\0');
      for (char& b : bytes) b = static_cast<char>(random());
      model.files[name].bytes = bytes;
      underneath.files[name].bytes = bytes;
    }
    const auto original = FileBytes(underneath);
    PreviewDisk view(underneath);
    // Runs one operation on each disk and compares the error numbers. Failing alike counts as
    // agreement; an error on one side only, or two different numbers, does not.
    auto both = [&](auto&& op) {
      std::optional<int> model_error, view_error;
      try {
        op(static_cast<Disk&>(model));
      } catch (const RunError& e) {
        model_error = e.number();
      }
      try {
        op(static_cast<Disk&>(view));
      } catch (const RunError& e) {
        view_error = e.number();
      }
      ASSERT_EQ(model_error, view_error) << "round " << round;
    };
    for (int step = 0; step < 30; ++step) {
      const std::string name = names[random() % names.size()];
      const unsigned kind = random() % 5;
      // Starting files hold at most 39 bytes while offsets go up to 59, so some writes begin past
      // the end: 3 bytes at 50 in a 10-byte file leave a gap from 10 to 49 that both disks must
      // treat alike.
      const std::uint64_t offset = random() % 60;
      std::string data(random() % 13, '\0');  // writing nothing among the writes
      // All random values are drawn before the operation runs. It runs twice, so a draw inside it
      // would give the two disks different work.
      for (char& b : data) b = static_cast<char>(random());
      both([&](Disk& d) {
        switch (kind) {
          case 0:
            d.Remove(name);
            return;
          case 1:
            d.Close(d.Open(name, OpenMode::kCreateTruncate));
            return;
          default:
            break;
        }
        // Kinds 3 and 4 both open without asking for creation, so a missing file may be met here
        // as well as an existing one.
        const Disk::Handle h =
            d.Open(name, kind == 2 ? OpenMode::kCreateMissing : OpenMode::kReadWrite);
        d.WriteAt(h, offset, reinterpret_cast<const unsigned char*>(data.data()), data.size());
        d.Close(h);
      });
      // Every name is read back, not just the one touched, so a change that spills into another
      // file is caught at the step that made it.
      for (const std::string& n : names) {
        // Both strings start empty for each name, so when the open fails on both disks they still
        // compare equal.
        std::string model_bytes, view_bytes;
        both([&](Disk& d) {
          const Disk::Handle h = d.Open(n, OpenMode::kRead);
          // Asking for 5 bytes more than the length tests the end of the file: for 10 bytes the
          // read asks for 15, and the count returned sets the size compared.
          std::string bytes(static_cast<std::size_t>(d.Length(h)) + 5, '\0');
          bytes.resize(
              d.ReadAt(h, 0, reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()));
          d.Close(h);
          (&d == &model ? model_bytes : view_bytes) = bytes;
        });
        ASSERT_EQ(model_bytes, view_bytes) << "round " << round << ", step " << step << ", " << n;
      }
    }
    EXPECT_TRUE(FileBytes(underneath) == original) << "round " << round;
    ExpectOnlyReads(underneath);
  }
}

}  // namespace
}  // namespace tamor::tamor_messages
