// tamor-messages --remove-last-run on the entries beyond Count, on an
// in-memory disk: as many as a removal cut short can leave (one run's block,
// and the entry of a post cut short after it) are read and go with their
// texts; one more is refused without a read of what lies beyond Count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_disk.h"
#include "support/host_records.h"
#include "support/pointer_file.h"
#include "support/tamor_messages_expected.h"

namespace tamor::tamor_messages {
namespace {

using tamor::testing::FakeDisk;
using tamor::testing::Int16Bytes;
using tamor::testing::MessagePointer;
using namespace tamor::testing::tamor_messages;

// The most posts of one run (11 announcements and a report per gate and
// race), and the entry of a post cut short after them.
constexpr int kMostBeyondCount = 11 + 99 * 11 + 1;

// Count 0, then `beyond` entries of 10-byte texts that MESS.EXT holds one
// after another, the first beginning as the block's first post, an
// announcement, does: what a removal cut short after its new Count leaves.
// `foreign`: the texts another program's bytes instead.
void QueueBeyondCount(FakeDisk& disk, int beyond, bool foreign = false) {
  std::string pointers = Int16Bytes(0);
  for (int k = 0; k < beyond; ++k) pointers += MessagePointer(1, 1 + 10 * k, 10);
  disk.files["G\\MESSPNT.EXT"].bytes = pointers;
  std::string mess =
      foreign ? std::string() : tamor::testing::Encoded("<<< Jump Gate Visibility >>>");
  mess.resize(static_cast<std::size_t>(10 * beyond), 'm');
  disk.files["G\\MESS.EXT"].bytes = mess;
}

// The reads of the pointer file.
std::size_t PointerFileReads(const FakeDisk& disk) {
  std::size_t reads = 0;
  for (const auto& call : disk.calls) {
    if (call.op == DiskOp::kRead && call.name == "G\\MESSPNT.EXT") ++reads;
  }
  return reads;
}

TEST(RemovalBound, AsManyEntriesBeyondCountAsARemovalCutShortLeavesGoWithTheirTexts) {
  FakeDisk disk;
  QueueBeyondCount(disk, kMostBeyondCount);
  const Result r = Inspect(disk, {"--remove-last-run", "--apply", "g"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(disk.Bytes("G\\MESSPNT.EXT"), Int16Bytes(0));
  EXPECT_EQ(disk.Bytes("G\\MESS.EXT"), "");
  EXPECT_NE(r.out.find("\nCheck: consistent, nothing queued\n"), std::string::npos) << r.out;
}

// The removal of `beyond` entries beyond Count (`foreign`: over another
// program's bytes), shown and applied: refused, naming `bytes` beyond Count,
// nothing changed; `count_alone`: only Count of the pointer file read.
void ExpectRefusedBeyondCount(int beyond, bool foreign, const std::string& bytes,
                              bool count_alone) {
  for (const bool apply : {false, true}) {
    SCOPED_TRACE(apply ? "applied" : "shown");
    FakeDisk disk;
    QueueBeyondCount(disk, beyond, foreign);
    const auto files = FileBytes(disk);
    std::vector<std::string> args{"--remove-last-run"};
    if (apply) args.push_back("--apply");
    args.push_back("g");
    const Result r = Inspect(disk, args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("\nNothing is removed: MESSPNT.EXT holds " + bytes +
                         " beyond the entries Count claims, more than a post leaves, and they "
                         "are not what a removal cut short leaves\n"),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(FileBytes(disk) == files);
    if (count_alone) {
      EXPECT_EQ(PointerFileReads(disk), 1U);
    }
  }
}

TEST(RemovalBound, EntriesBeyondCountOverAnotherProgramsBytesAreRefused) {
  // No run's block begins so: the bytes are not a removal's traces.
  ExpectRefusedBeyondCount(3, true, "24 bytes", false);
}

TEST(RemovalBound, OneEntryMoreIsRefusedUnread) {
  ExpectRefusedBeyondCount(kMostBeyondCount + 1, false, "8816 bytes", true);
}

}  // namespace
}  // namespace tamor::tamor_messages
