// MESS.EXT and MESSPNT.EXT byte for byte: appending a text and its entry,
// the stale index, the limits of Count, the order of the writes, and the
// disk calls of one post.
#include "messages/message_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ground/run_error.h"
#include "messages/message_composition.h"
#include "messages/message_format.h"
#include "messages/message_phase.h"
#include "support/host_records.h"
#include "support/run_error_of.h"
#include "support/run_harness.h"
#include "support/whole_texts.h"

namespace tamor {
namespace {

using testing::DiskCall;
using testing::Fault;
using testing::FaultOn;
using testing::Int16Bytes;
using testing::MessagePointer;
using testing::PhaseFixture;
using testing::RunErrorOf;

const std::string kMess = "G\\MESS.EXT";
const std::string kPnt = "G\\MESSPNT.EXT";

// "01 00 C7" as bytes.
std::string Hex(std::string_view hex) {
  std::string bytes;
  // Each step passes two digits and the blank after them. "01 00 C7" is read at 0, 3 and 6 and
  // gives the bytes 1, 0 and 199; a single digit at the end would be dropped.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 3) {
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return bytes;
}

// A text of n bytes that differ from one post to the next.
Text Sample(std::size_t n, char first) {
  std::string bytes(n, '\0');
  // The pattern starts again after 20 bytes, so a text from 'a' runs to 't' and one from 'A' to
  // 'T'. Two posts with different first letters cannot be mistaken for each other.
  for (std::size_t i = 0; i < n; ++i)
    bytes[i] = static_cast<char>(first + static_cast<char>(i % 20));
  return Text(bytes);
}

// Entries k = 1 ... n, each different.
std::string Entries(int n) {
  std::string bytes;
  // Entry k names race 1 + k % 11, position 100k and length k: entry 1 is race 2, entry 10 race
  // 11, entry 11 race 1. The positions match no text, so these entries serve only as old bytes
  // that must survive.
  for (int k = 1; k <= n; ++k) {
    bytes += MessagePointer(static_cast<std::int16_t>(1 + k % 11), 100 * k,
                            static_cast<std::int16_t>(k));
  }
  return bytes;
}

// A started run whose message files are kMess and kPnt.
struct MessageFixture : PhaseFixture {
  MessageFiles files{kMess, kPnt};
};

class MessageFilesTest : public ::testing::Test {
 protected:
  // Indexing creates a file that is not there yet, so this is for preparing the disk. The two
  // readers below go through Bytes instead.
  std::string& File(const std::string& name) { return f.disk.files[name].bytes; }
  std::string Mess() const { return f.disk.Bytes(kMess); }
  std::string Pnt() const { return f.disk.Bytes(kPnt); }
  // The calls from the n-th on.
  std::vector<DiskCall> CallsFrom(std::size_t n) const {
    // Starting the run already makes disk calls, so a test notes the number of calls before its
    // post and looks only at those after it.
    return {f.disk.calls.begin() + static_cast<long>(n), f.disk.calls.end()};
  }
  bool WroteTo(const std::string& name, std::size_t from) const {
    for (const DiskCall& call : CallsFrom(from)) {
      if (call.op == DiskOp::kWrite && call.name == name) return true;
    }
    return false;
  }

  MessageFixture f;
};

TEST_F(MessageFilesTest, EncodingAddsThirteenToEveryCode) {
  struct Case {
    std::string in, out;
  };
  // " 0A" is 0x20, 0x30, 0x41 and becomes 0x2D, 0x3D, 0x4E, which is "-=N". The zero byte is built
  // with a length because a plain literal would end at it and give an empty string.
  const Case cases[] = {
      {"abc", "nop"},   {"", ""},      {"\r", "\x1A"}, {" 0A", "-=N"}, {std::string(1, '\0'), "\r"},
      {"\xF2", "\xFF"}, {"<<<", "III"}};
  for (const Case& c : cases) {
    const Text encoded = EncodeMessage(c.in);
    EXPECT_EQ(encoded.bytes(), c.out) << c.in;
    EXPECT_EQ(encoded.size(), c.in.size());
  }
}

TEST_F(MessageFilesTest, CodeAboveTwoHundredFortyTwoIsRunErrorFiveBeforeAnyWrite) {
  const std::size_t calls = f.disk.calls.size();
  for (const char* text : {"\xF3", "ab\xFF",
                           "abc\xF3"
                           "def"}) {
    EXPECT_EQ(RunErrorOf([&] { EncodeMessage(text); }), err::kIllegalFunctionCall) << text;
  }
  // Encoding comes before posting and touches no disk, so a text that cannot be encoded leaves
  // neither file behind.
  EXPECT_EQ(f.disk.calls.size(), calls);
  EXPECT_FALSE(f.disk.Exists(kMess));
  EXPECT_FALSE(f.disk.Exists(kPnt));
}

TEST_F(MessageFilesTest, FirstAndSecondPostIntoAnEmptyDirectory) {
  const Text first = EncodeMessage(Sample(199, 'a'));
  PostMessage(f.disk, f.files, 3, first);
  EXPECT_EQ(Mess(), first.bytes());
  // Little-endian fields: Count 1, recipient 3, position 1 in four bytes, length 0xC7 = 199.
  // Positions count from 1, not 0.
  EXPECT_EQ(Pnt(), Hex("01 00 03 00 01 00 00 00 C7 00"));

  const Text second = EncodeMessage(Sample(150, 'A'));
  PostMessage(f.disk, f.files, 4, second);
  EXPECT_EQ(Mess().size(), 349u);
  EXPECT_EQ(Mess(), first.bytes() + second.bytes());
  // The second text starts right after the first, at 1 + 199 = 200 = 0xC8, and is 0x96 = 150 long.
  // Count is rewritten to 2 while the first entry stays.
  EXPECT_EQ(Pnt(), Hex("02 00 03 00 01 00 00 00 C7 00 04 00 C8 00 00 00 96 00"));
}

TEST_F(MessageFilesTest, LongTextFileAndTwelveEntries) {
  const std::string old_text(70000, 'q');
  File(kMess) = old_text;
  File(kPnt) = Int16Bytes(12) + Entries(12);
  const Text text = Sample(10, 'k');
  PostMessage(f.disk, f.files, 9, text);
  EXPECT_EQ(Mess(), old_text + text.bytes());
  // The position 70001 is 0x11171 and needs more than 16 bits, hence the bytes 71 11 01 00. The
  // new entry begins at 2 + 12 * 8 = 98, where the next line reads it.
  EXPECT_EQ(Pnt(), Hex("0D 00") + Entries(12) + Hex("09 00 71 11 01 00 0A 00"));
  EXPECT_EQ(Pnt().substr(98, 8), MessagePointer(9, 70001, 10));
}

// 4095 is the highest Count that still takes a post. The new entry starts at 2 + 4095 * 8 = 32762
// and the file ends up 32770 bytes long with Count 4096, 0x1000, after which the next post fails.
TEST_F(MessageFilesTest, CountFourThousandNinetyFiveTakesTheLastEntry) {
  File(kMess) = "x";
  const std::string entries(4095 * 8, '\x11');
  File(kPnt) = Int16Bytes(4095) + entries;
  PostMessage(f.disk, f.files, 11, Sample(5, 'a'));
  ASSERT_EQ(Pnt().size(), 32770u);
  EXPECT_EQ(Pnt().substr(0, 2), Hex("00 10"));
  EXPECT_EQ(Pnt().substr(2, 32760), entries);
  EXPECT_EQ(Pnt().substr(32762), MessagePointer(11, 2, 5));
}

TEST_F(MessageFilesTest, CountOutOfRangeEndsThePostBeforeThePointerFileIsWritten) {
  struct Case {
    std::int16_t count;
    int error;
  };
  // A Count that is too high and a negative one end in different errors, and both are found only
  // after the text has been appended.
  const Case cases[] = {{4096, err::kOverflow},
                        {32767, err::kOverflow},
                        {-1, err::kBadRecordNumber},
                        {-32768, err::kBadRecordNumber}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    MessageFixture fixture;
    fixture.disk.files[kMess].bytes = "old";
    const std::string pointers = Int16Bytes(c.count) + Entries(2);
    fixture.disk.files[kPnt].bytes = pointers;
    const std::size_t from = fixture.disk.calls.size();
    EXPECT_EQ(RunErrorOf([&] { PostMessage(fixture.disk, fixture.files, 2, "new"); }), c.error);
    ASSERT_TRUE(fixture.disk.Exists(kPnt));
    EXPECT_EQ(fixture.disk.Bytes(kPnt).size(), pointers.size());
    EXPECT_TRUE(fixture.disk.Bytes(kPnt) == pointers) << "the pointer file was changed";
    // Comparing the bytes would miss a write that put the same contents back, so the calls
    // themselves are searched too.
    for (std::size_t i = from; i < fixture.disk.calls.size(); ++i) {
      EXPECT_FALSE(fixture.disk.calls[i].op == DiskOp::kWrite &&
                   fixture.disk.calls[i].name == kPnt);
    }
    // The text was appended before; no file is left open but the log.
    EXPECT_EQ(fixture.disk.Bytes(kMess), "oldnew");
    EXPECT_EQ(fixture.disk.OpenCount(), 1u);
  }
}

TEST_F(MessageFilesTest, PointerFileStatesBesideANonEmptyTextFile) {
  struct Case {
    const char* what;
    bool exists;
    std::string before, after;  // the text of 4 bytes lands at position 8
  };
  const std::string entry = MessagePointer(6, 8, 4);
  // The new entry goes where Count says, at 2 + 5 * 8 = 42, and the gap before it is filled with
  // zeros: 40 bytes after a bare Count, 24 when two entries are present. A Count of one byte is
  // read with its high byte as zero.
  const Case cases[] = {
      {"missing", false, "", Hex("01 00") + entry},
      {"empty", true, "", Hex("01 00") + entry},
      {"one byte: Count 5", true, Hex("05"), Hex("06 00") + std::string(40, '\0') + entry},
      {"Count above the entries present", true, Int16Bytes(5) + Entries(2),
       Hex("06 00") + Entries(2) + std::string(24, '\0') + entry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MessageFixture fixture;
    fixture.disk.files[kMess].bytes = "1234567";
    // The missing case must not touch files[kPnt], since indexing alone would create it and turn
    // this into the empty case.
    if (c.exists) fixture.disk.files[kPnt].bytes = c.before;
    PostMessage(fixture.disk, fixture.files, 6, "abcd");
    EXPECT_EQ(fixture.disk.Bytes(kMess), "1234567abcd");
    EXPECT_EQ(fixture.disk.Bytes(kPnt), c.after);
  }
}

TEST_F(MessageFilesTest, EmptyOrMissingTextFileDiscardsTheStaleIndex) {
  for (const bool text_file_exists : {true, false}) {
    SCOPED_TRACE(text_file_exists ? "empty MESS.EXT" : "no MESS.EXT");
    MessageFixture fixture;
    if (text_file_exists) fixture.disk.files[kMess].bytes = "";
    // Positions in an index are worthless once the text they point into is gone. Had the old Count
    // of 40 been used, the new entry would be number 41 at byte 322 instead of number 1.
    fixture.disk.files[kPnt].bytes = Int16Bytes(40) + Entries(40);
    PostMessage(fixture.disk, fixture.files, 2, "hello");
    EXPECT_EQ(fixture.disk.Bytes(kMess), "hello");
    EXPECT_EQ(fixture.disk.Bytes(kPnt), Hex("01 00") + MessagePointer(2, 1, 5));
  }
}

TEST_F(MessageFilesTest, FailedDeleteOfTheStaleIndexIsIgnored) {
  File(kMess) = "";
  // These 322 bytes stay on the disk when the delete fails. The post overwrites the first 10,
  // Count and entry 1; the old entries 2 to 40 remain but lie beyond the new Count of 1.
  const std::string old_pointers = Int16Bytes(40) + Entries(40);
  File(kPnt) = old_pointers;
  f.disk.faults.push_back(FaultOn(DiskOp::kRemove, "MESSPNT.EXT", err::kPermissionDenied));
  PostMessage(f.disk, f.files, 2, "hello");
  // Count is not read from the old file: the entry is entry 1.
  EXPECT_EQ(Pnt(), Hex("01 00") + MessagePointer(2, 1, 5) + old_pointers.substr(10));
}

TEST_F(MessageFilesTest, DiskCallsOfAPost) {
  using Op = DiskOp;
  File(kMess) = "abc";
  File(kPnt) = Int16Bytes(1) + MessagePointer(1, 1, 3);
  std::size_t from = f.disk.calls.size();
  PostMessage(f.disk, f.files, 5, "de");
  // The text file is closed before the pointer file is opened, so at most one of the two is open
  // at a time. The first write to the pointer file is the entry and the second is Count.
  EXPECT_EQ(CallsFrom(from), (std::vector<DiskCall>{{Op::kOpen, kMess},
                                                    {Op::kLength, kMess},
                                                    {Op::kWrite, kMess},
                                                    {Op::kClose, kMess},
                                                    {Op::kOpen, kPnt},
                                                    {Op::kRead, kPnt},
                                                    {Op::kWrite, kPnt},
                                                    {Op::kWrite, kPnt},
                                                    {Op::kClose, kPnt}}));
  EXPECT_EQ(f.disk.OpenCount(), 1u);  // the run log only
  EXPECT_LE(f.disk.max_open, 2u);     // the run log and one message file

  // An empty text file: the index is deleted, made anew (the open for
  // reading and writing finds no file and the second open creates it), and
  // Count is not read.
  File(kMess) = "";
  from = f.disk.calls.size();
  PostMessage(f.disk, f.files, 5, "de");
  EXPECT_EQ(CallsFrom(from), (std::vector<DiskCall>{{Op::kOpen, kMess},
                                                    {Op::kLength, kMess},
                                                    {Op::kWrite, kMess},
                                                    {Op::kClose, kMess},
                                                    {Op::kRemove, kPnt},
                                                    {Op::kOpen, kPnt},
                                                    {Op::kOpen, kPnt},
                                                    {Op::kWrite, kPnt},
                                                    {Op::kWrite, kPnt},
                                                    {Op::kClose, kPnt}}));
  EXPECT_EQ(f.disk.OpenCount(), 1u);
  EXPECT_LE(f.disk.max_open, 2u);
}

// The entry goes out before the Count that claims it: a failure between
// the two leaves a Count whose entries are all complete.
TEST_F(MessageFilesTest, FailedPointerWriteLeavesCountMatchingCompleteEntries) {
  struct Case {
    const char* what;
    std::size_t failing_call;  // from the post's first call
    std::size_t bytes_kept;
    std::string after;
  };
  const std::string old_pointers = Int16Bytes(2) + Entries(2);
  const std::string entry = MessagePointer(7, 4, 2);
  // Counted from 0, the calls of such a post are four on the text file, then open, read, entry
  // write (6), Count write (7) and close. In both cases Count stays 2, so the whole or partial
  // entry from byte 18 on is not claimed.
  const Case cases[] = {
      {"Count write fails", 7, 0, old_pointers + entry},
      {"entry write stores 3 bytes", 6, 3, old_pointers + entry.substr(0, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MessageFixture fixture;
    fixture.disk.files[kMess].bytes = "abc";
    fixture.disk.files[kPnt].bytes = old_pointers;
    const std::size_t from = fixture.disk.calls.size();
    // The fault is set by its index among all calls of the disk, so the calls made before the post
    // have to be added.
    fixture.disk.faults.push_back(
        Fault{from + c.failing_call, {}, "", err::kDiskFull, c.bytes_kept});
    EXPECT_EQ(RunErrorOf([&] { PostMessage(fixture.disk, fixture.files, 7, "de"); }),
              err::kDiskFull);
    // Calls 0 to the failing one, and one more for the close that follows even after the error.
    ASSERT_EQ(fixture.disk.calls.size(), from + c.failing_call + 2);  // and the close
    EXPECT_EQ(fixture.disk.calls[from + c.failing_call], (DiskCall{DiskOp::kWrite, kPnt}));
    EXPECT_EQ(fixture.disk.Bytes(kPnt), c.after);
    EXPECT_EQ(fixture.disk.Bytes(kMess), "abcde");
    EXPECT_EQ(fixture.disk.OpenCount(), 1u);
  }
}

TEST_F(MessageFilesTest, MessagesAlreadyInBothFilesKeepEveryByte) {
  std::string old_text;
  // All 256 codes, among them 0x1A, the old DOS end-of-file mark, and codes above 242 that
  // encoding refuses. Appending must treat the existing text as plain bytes and start at its full
  // length, so the next position is 257.
  for (int code = 0; code < 256; ++code) old_text += static_cast<char>(code);
  const std::string old_entries =
      MessagePointer(4, 1, 100) + MessagePointer(6, 101, 100) + MessagePointer(-1, 201, 56);
  File(kMess) = old_text;
  File(kPnt) = Int16Bytes(3) + old_entries;
  PostMessage(f.disk, f.files, 1, "first");
  PostMessage(f.disk, f.files, 11, "second");
  EXPECT_EQ(Mess(), old_text + "firstsecond");
  EXPECT_EQ(Pnt(),
            Int16Bytes(5) + old_entries + MessagePointer(1, 257, 5) + MessagePointer(11, 262, 6));
}

TEST_F(MessageFilesTest, AnnouncementPostedToElevenRaces) {
  std::string message;
  PostAnnouncement(f.disk, f.files, 81, message);
  const Text encoded = EncodeMessage(AnnouncementText(81));
  const std::size_t n = encoded.size();
  std::string text, pointers = Int16Bytes(11);
  for (int k = 1; k <= 11; ++k) {
    text += encoded.bytes();
    // Each race gets its own copy of the text, so entry k points to 1 + (k - 1) * n: entry 1 to 1,
    // entry 2 to 1 + n. The entries do not share one copy.
    pointers +=
        MessagePointer(static_cast<std::int16_t>(k), static_cast<std::int32_t>(1 + (k - 1) * n),
                       static_cast<std::int16_t>(n));
  }
  EXPECT_EQ(Mess(), text);
  EXPECT_EQ(Pnt(), pointers);
  EXPECT_EQ(f.disk.OpenCount(), 1u);
  EXPECT_LE(f.disk.max_open, 2u);
}

}  // namespace
}  // namespace tamor
