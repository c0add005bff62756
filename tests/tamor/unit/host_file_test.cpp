/*
 * Exercises the layer that reads host files from a disk in records of a fixed size. Most tests put
 * a fake disk underneath that keeps files in memory, records its calls and fails an operation on
 * request, so they can check the bytes delivered and also how many opens, reads and closes were
 * made. The last test uses a disk that makes up its zeros, which allows lengths not worth storing.
 * The order of calls matters: the end flag is set by a read, so a caller reads first and asks for
 * the end afterwards.
 */
#include "hostdata/host_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ground/run_error.h"
#include "hostdata/gate_scan.h"
#include "hostdata/tables.h"
#include "support/fake_disk.h"
#include "support/run_error_of.h"

namespace tamor {
namespace {

using testing::DiskCall;
using testing::FakeDisk;
using testing::FakeFile;
using testing::Fault;
using testing::FaultOn;
using testing::ReadOnlyFile;
using testing::RunErrorOf;

const std::string kName = "G\\UFO.HST";

// Bytes 1 to 251 over and over: no byte of the file is 0, so a zero in a
// record can only come from the fill.
std::string Pattern(std::size_t length) {
  // Byte i is 1 + i % 251, so byte 250 holds 251 and byte 251 holds 1 again. As 251 is prime,
  // records of 32 or 78 bytes start with a different value for 251 records in a row, and a record
  // taken from its neighbour's place does not compare equal.
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(1 + i % 251);
  return bytes;
}

// Refused operations are counted too; the probe test relies on this when it expects one open for a
// file that is not there.
std::size_t CountOps(const FakeDisk& disk, DiskOp op) {
  return static_cast<std::size_t>(std::count_if(disk.calls.begin(), disk.calls.end(),
                                                [op](const DiskCall& c) { return c.op == op; }));
}

// What one ReadRecord of 32 bytes must deliver from the file.
struct ReadStep {
  std::size_t delivered;  // bytes from the file; the rest of the record is 0
  bool at_end_after;
};

struct ReadCase {
  const char* name;
  std::size_t file_length;
  std::vector<ReadStep> reads;
};

TEST(HostFileRead, RecordsOf32BytesFillWithZerosAndSetTheEndFlag) {
  // The end flag reports a read that came up short, not that the last byte was delivered. Two
  // reads use up 64 bytes and leave the flag false; the third delivers nothing and sets it. Of 100
  // bytes the fourth read delivers the last 4, as 3 * 32 = 96, adds 28 zeros and sets the flag at
  // once.
  const ReadCase cases[] = {
      {"100 bytes", 100, {{32, false}, {32, false}, {32, false}, {4, true}, {0, true}}},
      {"64 bytes", 64, {{32, false}, {32, false}, {0, true}, {0, true}}},
      {"empty", 0, {{0, true}, {0, true}}},
      {"31 bytes", 31, {{31, true}, {0, true}}},
  };
  // The read-ahead must not show in the record semantics: no read-ahead, one
  // record's worth, a size that records straddle, and the default.
  const std::size_t read_aheads[] = {1, 32, 50, kReadAhead};
  for (const ReadCase& c : cases) {
    for (const std::size_t read_ahead : read_aheads) {
      SCOPED_TRACE(std::string(c.name) + ", read-ahead " + std::to_string(read_ahead));
      FakeDisk disk;
      const std::string bytes = Pattern(c.file_length);
      disk.files[kName].bytes = bytes;
      HostFile file = OpenHostFile(disk, kName, read_ahead);
      // This holds for the empty file as well: the flag stays false until a read has come up
      // short.
      EXPECT_FALSE(AtEnd(file)) << "right after the open";
      unsigned char record[32];  // one buffer for every read, as the phases use it
      std::size_t position = 0;
      for (std::size_t i = 0; i < c.reads.size(); ++i) {
        SCOPED_TRACE("read " + std::to_string(i + 1));
        const ReadStep& step = c.reads[i];
        ReadRecord(file, record, sizeof record);
        const std::string got(reinterpret_cast<const char*>(record), sizeof record);
        // For the last 4 of 100 bytes this is substr(96, 4) and 28 zeros. Once everything is read,
        // position equals the length, for which substr gives an empty string and no exception.
        const std::string want =
            bytes.substr(position, step.delivered) + std::string(32 - step.delivered, '\0');
        EXPECT_EQ(got, want);
        EXPECT_EQ(AtEnd(file), step.at_end_after);
        // The position moves by the bytes delivered and not by the record size, so it stops at the
        // length of the file.
        position += step.delivered;
        EXPECT_EQ(ReadPosition(file), position);
      }
      CloseHostFile(file);
      EXPECT_EQ(disk.Bytes(kName), bytes);
    }
  }
}

TEST(HostFileRead, NoByteOfAnEarlierRecordSurvivesAShortRead) {
  FakeDisk disk;
  // Forty bytes make one full record and one of 8 bytes. A byte left over from the first read
  // would show as FF from byte 8 on, where zeros are expected.
  disk.files[kName].bytes = std::string(40, '\xff');
  HostFile file = OpenHostFile(disk, kName, 1);
  unsigned char record[32];
  ReadRecord(file, record, sizeof record);  // 32 bytes FF
  ReadRecord(file, record, sizeof record);  // 8 bytes FF, then zeros
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record), 32),
            std::string(8, '\xff') + std::string(24, '\0'));
  // The buffer is filled with another value first, so that the zeros checked next cannot be those
  // of the read before.
  std::fill(record, record + 32, static_cast<unsigned char>(0xAB));
  ReadRecord(file, record, sizeof record);  // nothing left
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record), 32), std::string(32, '\0'));
  EXPECT_TRUE(AtEnd(file));
  CloseHostFile(file);
}

TEST(HostFileRead, AMissingFileIsCreatedEmptyAndReadsAsZeros) {
  FakeDisk disk;
  HostFile file = OpenHostFile(disk, kName);
  ASSERT_TRUE(disk.Exists(kName));
  EXPECT_FALSE(AtEnd(file));
  unsigned char record[78];
  // A buffer that the read leaves alone would still hold 0x55 and could not pass for a record of
  // zeros.
  std::fill(record, record + 78, static_cast<unsigned char>(0x55));
  ReadRecord(file, record, sizeof record);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record), 78), std::string(78, '\0'));
  EXPECT_TRUE(AtEnd(file));
  CloseHostFile(file);
  EXPECT_EQ(disk.Bytes(kName), "");  // the empty file stays
  EXPECT_EQ(disk.OpenCount(), 0u);
}

TEST(HostFileProbe, SucceedsOnlyForAReadableFileAndNeverCreatesOne) {
  FakeDisk disk;
  EXPECT_FALSE(ProbeFile(disk, "G\\JGCONFIG.HST"));
  EXPECT_FALSE(disk.Exists("G\\JGCONFIG.HST"));
  // One open and no more: the probe does not go on to a second attempt that would create the file.
  EXPECT_EQ(CountOps(disk, DiskOp::kOpen), 1u);

  disk.files["G\\DIR.HST"].directory = true;
  // A directory of that name gets the same answer as a missing file, and no error is raised.
  EXPECT_FALSE(ProbeFile(disk, "G\\DIR.HST"));

  // Whether the file is there is not known: a failure, not an answer.
  disk.missing_directories.insert("G\\");
  EXPECT_EQ(testing::RunErrorOf([&] { ProbeFile(disk, "G\\JGCONFIG.HST"); }), err::kPathNotFound);
  disk.missing_directories.clear();

  disk.files["G\\JGCONFIG.HST"] = ReadOnlyFile("abc");
  EXPECT_TRUE(ProbeFile(disk, "G\\JGCONFIG.HST"));
  EXPECT_EQ(disk.OpenCount(), 0u) << "the probe closes what it opened";
  EXPECT_EQ(CountOps(disk, DiskOp::kRead), 0u) << "the probe reads nothing";
  EXPECT_EQ(disk.Bytes("G\\JGCONFIG.HST"), "abc");
  // The two entries are those the test itself put there, the directory and the configuration.
  EXPECT_EQ(disk.files.size(), 2u);
}

TEST(HostFileOpen, AReadOnlyFileOpensForReadingAndReads) {
  FakeDisk disk;
  disk.files[kName] = ReadOnlyFile(Pattern(40));
  // The file refuses an open for writing, yet the open as a whole succeeds. The records must come
  // out as from any other file.
  HostFile file = OpenHostFile(disk, kName);
  unsigned char record[32];
  ReadRecord(file, record, sizeof record);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record), 32), Pattern(32));
  EXPECT_FALSE(AtEnd(file));
  ReadRecord(file, record, sizeof record);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record), 32),
            Pattern(40).substr(32) + std::string(24, '\0'));
  EXPECT_TRUE(AtEnd(file));
  CloseHostFile(file);
  EXPECT_EQ(disk.Bytes(kName), Pattern(40));
  EXPECT_TRUE(disk.files[kName].read_only);
}

// A file opened for reading only after read-write was refused: a write
// fails with the reason of that refusal (a write-protected disk is 70, a
// refused file 75) and leaves the file as it was.
TEST(HostFileOpen, AWriteAfterARefusedReadWriteOpenFailsForThatReason) {
  for (const int refusal : {70, 75}) {
    FakeDisk disk;
    disk.files[kName] = FakeFile{Pattern(40), false, false};
    // The single fault refuses the first open, for reading and writing. The second, for reading,
    // goes through, so OpenHostFile raises nothing and the refusal comes to light with the write.
    disk.faults.push_back(FaultOn(DiskOp::kOpen, kName, refusal));
    HostFile file = OpenHostFile(disk, kName);
    const unsigned char byte = 'x';
    try {
      // Offset 40 is the end of the file, so a write that got through would make it 41 bytes long.
      WriteAt(file, 40, &byte, 1);
      // ADD_FAILURE records the failure without leaving the function, so the file is still closed
      // and compared below.
      ADD_FAILURE() << "no failure for refusal " << refusal;
    } catch (const RunError& e) {
      EXPECT_EQ(e.number(), refusal);
    }
    CloseHostFile(file);
    EXPECT_EQ(disk.Bytes(kName), Pattern(40));
  }
}

TEST(HostFileClose, LeavesTheFileAsItWasAndClosesOnce) {
  for (const bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "read-only" : "read-write");
    FakeDisk disk;
    const std::string bytes = Pattern(100);
    disk.files[kName] = FakeFile{bytes, read_only, false};
    HostFile file = OpenHostFile(disk, kName);
    unsigned char record[78];
    // The comma makes each pass read first and then ask for the end. The 100 bytes take two reads
    // of 78: the second delivers 22 and ends the loop.
    while (ReadRecord(file, record, sizeof record), !AtEnd(file)) {
    }
    CloseHostFile(file);
    CloseHostFile(file);  // not open any more: nothing happens
    EXPECT_EQ(disk.Bytes(kName), bytes);
    EXPECT_EQ(disk.files[kName].read_only, read_only);
    EXPECT_EQ(disk.files.size(), 1u);
    EXPECT_EQ(CountOps(disk, DiskOp::kWrite), 0u);
    EXPECT_EQ(CountOps(disk, DiskOp::kRemove), 0u);
    // Two calls must reach the disk as one close. A handle closed twice could by then belong to
    // another file.
    EXPECT_EQ(CountOps(disk, DiskOp::kClose), 1u);
    EXPECT_EQ(disk.OpenCount(), 0u);
  }
}

TEST(HostFileRead, ALongFileCostsFewReadsAndKeepsEveryRecordExact) {
  constexpr std::size_t kRecords = 20000;
  constexpr std::size_t kSize = 78;
  FakeDisk disk;
  const std::string bytes = Pattern(kRecords * kSize + 40);  // a partial record at the end
  disk.files[kName].bytes = bytes;
  HostFile file = OpenHostFile(disk, kName);
  unsigned char record[kSize];
  std::size_t complete = 0;
  // The comparisons are gathered in one flag, so that a fault gives one message and not up to
  // 20,000.
  bool exact = true;
  // The read stands before the loop and again after each pass because the flag speaks of the read
  // just made. The partial record sets it, which ends the loop before that record is counted.
  for (ReadRecord(file, record, kSize); !AtEnd(file); ReadRecord(file, record, kSize)) {
    exact = exact &&
            std::equal(record, record + kSize,
                       reinterpret_cast<const unsigned char*>(bytes.data()) + complete * kSize);
    ++complete;
  }
  EXPECT_TRUE(exact);
  EXPECT_EQ(complete, kRecords);
  // The buffer still holds what the last read left in it: 40 bytes of the file and 38 zeros.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record), kSize),
            bytes.substr(kRecords * kSize) + std::string(kSize - 40, '\0'));
  CloseHostFile(file);
  // Fewer than 200 reads for 1,560,040 bytes, which takes a read-ahead of many records at a time.
  EXPECT_LT(CountOps(disk, DiskOp::kRead), kRecords / 100);
}

// The next operation of this kind on the host file fails with `error`.
Fault On(DiskOp op, int error) { return FaultOn(op, kName, error); }

struct FailureCase {
  const char* name;
  bool file_exists;
  std::vector<Fault> faults;
  int error;
};

TEST(HostFileFailures, ReachTheCallerAsRunErrorsWithTheirNumber) {
  // Two open faults stand for two attempts: after 70 or 75 the file is tried again for reading,
  // after 53 it is to be created. The cases with one open fault show that 64, 72 and 76 are final,
  // since a second attempt would succeed here and leave the error at 0.
  const FailureCase cases[] = {
      {"bad name", true, {On(DiskOp::kOpen, 64)}, 64},
      {"path not found", true, {On(DiskOp::kOpen, 76)}, 76},
      {"other open failure", true, {On(DiskOp::kOpen, 72)}, 72},
      {"locked for both opens", true, {On(DiskOp::kOpen, 70), On(DiskOp::kOpen, 70)}, 70},
      {"refused for both opens", true, {On(DiskOp::kOpen, 75), On(DiskOp::kOpen, 75)}, 75},
      {"missing and cannot be created", false, {On(DiskOp::kOpen, 53), On(DiskOp::kOpen, 67)}, 67},
      {"read refused by a lock", true, {On(DiskOp::kRead, 70)}, 70},
      {"read fails", true, {On(DiskOp::kRead, 75)}, 75},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDisk disk;
    if (c.file_exists) disk.files[kName].bytes = Pattern(100);
    disk.faults = c.faults;
    // An exception leaves the lambda before CloseHostFile is reached, so the file has to be
    // released when the HostFile goes out of scope.
    const int error = RunErrorOf([&] {
      HostFile file = OpenHostFile(disk, kName);
      unsigned char record[32];
      ReadRecord(file, record, sizeof record);
      CloseHostFile(file);
    });
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(disk.OpenCount(), 0u) << "a file left open by the failure is released";
    if (c.file_exists) {
      EXPECT_EQ(disk.Bytes(kName), Pattern(100));
    }
  }
}

// One file of zeros, of any length (a sparse file of terabytes), and no
// other: nothing is stored.
class ZerosDisk : public Disk {
 public:
  explicit ZerosDisk(std::uint64_t length) : length_(length) {}
  void LockDirectory(const std::string&) override {}
  // A fixed number will do as the handle, because the other methods ignore it.
  Handle Open(const std::string&, OpenMode) override { return 3; }
  std::size_t ReadAt(Handle, std::uint64_t offset, unsigned char* buf, std::size_t n) override {
    // Gives what is left from the offset on, at most n, and 0 at or past the end; a short count
    // tells the reader that the file is over. The arithmetic is done in 64 bits and narrowed after
    // min has bounded the result by n.
    const std::size_t k =
        offset >= length_ ? 0
                          : static_cast<std::size_t>(std::min<std::uint64_t>(n, length_ - offset));
    std::memset(buf, 0, k);
    bytes_read += k;
    return k;
  }
  void WriteAt(Handle, std::uint64_t, const unsigned char*, std::size_t) override {}
  std::uint64_t Length(Handle) override { return length_; }
  void Remove(const std::string&) override {}
  void Close(Handle) override {}

  std::uint64_t bytes_read = 0;

 private:
  std::uint64_t length_;
};

// A position counts 32 bits: the reading of a file goes up to its
// 2,147,483,647th byte, and the read that would take the position past it
// raises 6, at once, whatever the file's length.
TEST(HostFileRead, APositionPastTwoGibibytesIsAnOverflow) {
  struct Case {
    const char* label;
    std::uint64_t length;
    bool whole_records;  // read as the gate scan reads; else in reads of 1 MiB, no read-ahead
    int error;
  };
  // The limit is 2,147,483,647. In reads of 1 MiB that is 2,047 full reads and one of 1,048,575
  // bytes, which comes up short and stops exactly there. One byte more makes the 2,048th read a
  // full one, ending at 2,147,483,648. In records of 78 bytes the limit lies 49 bytes into record
  // 27,531,842.
  const Case cases[] = {
      {"up to the limit, scanned", kMaxPosition, true, 0},
      {"one byte more, scanned", kMaxPosition + 1, true, err::kOverflow},
      {"64 GiB, scanned", std::uint64_t{64} << 30, true, err::kOverflow},
      {"up to the limit, read", kMaxPosition, false, 0},
      {"one byte more, read", kMaxPosition + 1, false, err::kOverflow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ZerosDisk disk(c.length);
    std::uint64_t position = 0;
    const int error = RunErrorOf([&] {
      if (c.whole_records) {
        HostFile file = OpenHostFile(disk, kName, kUfoReadAhead);
        GateTable gates;
        // Zeros spell no gate name, so nothing is counted and the position is what this case is
        // about.
        EXPECT_EQ(ScanGates(file, gates), 0);
        position = ReadPosition(file);
      } else {
        HostFile file = OpenHostFile(disk, kName, 0);
        std::vector<unsigned char> record(1 << 20);
        // The flag is false before the first read, and the position has to be taken after the
        // short last read as well; hence a loop that tests at its end.
        do {
          ReadRecord(file, record.data(), record.size());
          position = ReadPosition(file);
        } while (!AtEnd(file));
      }
    });
    EXPECT_EQ(error, c.error);
    if (c.error == 0) {
      EXPECT_EQ(position, kMaxPosition);
    }
    // The allowance of 2 MiB covers a read under way at the limit. A reader that did not stop
    // would run through all of the 64 GiB.
    EXPECT_LE(disk.bytes_read, kMaxPosition + (2u << 20)) << "read on past the limit";
  }
}

}  // namespace
}  // namespace tamor
