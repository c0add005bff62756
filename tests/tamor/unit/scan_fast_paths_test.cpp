// The gate scan and the host file reads take shortcuts for long files: the
// name test looks at the record's bytes in place, and a record within the
// read-ahead bytes is taken from there (copied, or pointed at) without a disk
// call. These tests hold both to the plain definitions.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "hostdata/gate_scan.h"
#include "hostdata/host_file.h"
#include "support/host_records.h"
#include "support/run_harness.h"

namespace tamor {
namespace {

using testing::PhaseFixture;
using testing::UfoRecord;

// GatesFound after scanning a UFO.HST of the one record.
int GatesFoundFor(const std::string& name) {
  PhaseFixture f;
  f.disk.files["G\\UFO.HST"].bytes = UfoRecord(name, "", 10, 20);
  HostFile file = OpenHostFile(f.disk, "G\\UFO.HST");
  const int gates_found = ScanGates(file, f.gates);
  CloseHostFile(file);
  return gates_found;
}

TEST(GateNameTest, EveryStartOfTheNameAndNearMisses) {
  // "Jump Gate" at each of the 12 places it fits in the 20 characters, alone
  // and amid other J's; then texts that only come close.
  for (std::size_t at = 0; at + 9 <= 20; ++at) {
    std::string name(20, '.');
    name.replace(at, 9, "Jump Gate");
    EXPECT_EQ(GatesFoundFor(name), 1) << name;
    name = std::string(20, 'J');
    name.replace(at, 9, "Jump Gate");
    EXPECT_EQ(GatesFoundFor(name), 1) << name;
  }
  const std::string misses[] = {std::string(20, 'J'),
                                "Jump Gat",
                                "JUMP GATE",
                                "jump gate",
                                "Jump  Gate",
                                "ump Gate",
                                std::string("Jump Gat\0e", 10),
                                "           Jump Gat",
                                "JJJJJJJJJJJJ Gate"};
  for (const std::string& name : misses) EXPECT_EQ(GatesFoundFor(name), 0) << name;
  // Cut off by the end of the field: "Jump Gate" would need characters 13 to 21.
  std::string cut(12, '.');
  cut += "Jump Gat";
  EXPECT_EQ(GatesFoundFor(cut), 0) << cut;
}

TEST(GateNameTest, AgreesWithASearchOfTheWholeName) {
  // Names from the letters of "Jump Gate" and a few others, so that partial
  // matches are common; the scan counts a gate exactly where the name holds
  // the text.
  std::mt19937 random(7);
  static constexpr char kLetters[] = "JumpGate JJ\xCA\0x";
  const std::string_view letters(kLetters, sizeof kLetters - 1);
  for (int i = 0; i < 3000; ++i) {
    std::string name(20, ' ');
    for (char& c : name) c = letters[random() % letters.size()];
    if (i % 3 == 0) name.replace(random() % 12, 9, "Jump Gate");
    if (i % 3 == 1) name.replace(random() % 13, 8, "Jump Gat");
    const int expected = std::string_view(name).find("Jump Gate") != std::string_view::npos;
    ASSERT_EQ(GatesFoundFor(name), expected) << i << ": " << name;
  }
}

TEST(GateNameTest, TheNameTestAgreesWithASearchOfTheWholeName) {
  // Names thick with "J", "Ju" and near misses of "Jump Gate" at every place,
  // bytes above 127 and NULs among them, each as the 20 characters of a
  // record that has more bytes on both sides.
  std::mt19937 random(11);
  static constexpr char kLetters[] = "JumpGate Ju\xCA\0\xFF";
  const std::string_view letters(kLetters, sizeof kLetters - 1);
  const std::string pieces[] = {"Jump Gate", "Jump Gat",  "Ju",
                                "ump Gate",  "Jump Gatf", "JJump Gate"};
  for (int i = 0; i < 20000; ++i) {
    std::string record(kUfoRecordSize, '\xEE');
    std::string name(kUfoNameSize, ' ');
    for (char& c : name) c = letters[random() % letters.size()];
    const std::string& piece = pieces[random() % std::size(pieces)];
    if (i % 2 == 0) name.replace(random() % (kUfoNameSize - piece.size() + 1), piece.size(), piece);
    record.replace(kUfoNameOffset, kUfoNameSize, name);
    const auto* bytes = reinterpret_cast<const unsigned char*>(record.data()) + kUfoNameOffset;
    const bool expected = std::string_view(name).find("Jump Gate") != std::string_view::npos;
    ASSERT_EQ(NameHoldsGate(bytes), expected) << i << ": " << name;
  }
  // Every single place of the text, and the text cut at the field's end.
  for (std::size_t at = 0; at + 9 <= kUfoNameSize; ++at) {
    std::string name(kUfoNameSize, 'u');
    name.replace(at, 9, "Jump Gate");
    EXPECT_TRUE(NameHoldsGate(reinterpret_cast<const unsigned char*>(name.data()))) << at;
    name[at + 8] = 'f';
    EXPECT_FALSE(NameHoldsGate(reinterpret_cast<const unsigned char*>(name.data()))) << at;
  }
  const std::string cut = std::string(12, 'J') + "Jump Gat";
  EXPECT_FALSE(NameHoldsGate(reinterpret_cast<const unsigned char*>(cut.data())));
}

TEST(HostFileReadTest, UfoReadAheadHoldsWholeRecords) {
  EXPECT_EQ(kUfoReadAhead % kUfoRecordSize, 0u);
  EXPECT_LE(kUfoReadAhead, 128u * 1024);
  EXPECT_GT(kUfoReadAhead + kUfoRecordSize, 128u * 1024);
}

TEST(HostFileReadTest, AScanReadsEachByteOnceAndStopsAtAShortRead) {
  // Three read-aheads of whole records and a part: four reads, each after
  // the last, and none after the one that came up short.
  testing::FakeDisk disk;
  const std::size_t records = 3 * 1680 + 5;
  std::string bytes;
  for (std::size_t r = 0; r < records; ++r)
    bytes += UfoRecord(r % 97 == 0 ? "Jump Gate" : "Ion storm", "", 1, 2);
  disk.files["G\\UFO.HST"].bytes = bytes;
  HostFile file = OpenHostFile(disk, "G\\UFO.HST", kUfoReadAhead);
  GateTable gates;
  EXPECT_EQ(ScanGates(file, gates), static_cast<int>((records + 96) / 97));
  CloseHostFile(file);
  std::size_t reads = 0;
  for (const testing::DiskCall& call : disk.calls) reads += call.op == DiskOp::kRead;
  EXPECT_EQ(reads, 4u);
}

TEST(HostFileReadTest, ReadsWithoutReadAheadGoStraightToTheRecord) {
  // Read-ahead 0 (the message files) and exactly one record's worth: one
  // disk read per record, the same bytes, zeros after the end, and no read
  // once a read has come up short.
  for (const std::size_t read_ahead : {std::size_t{0}, std::size_t{2}}) {
    SCOPED_TRACE(read_ahead);
    testing::FakeDisk disk;
    disk.files["G\\P.EXT"].bytes = "\x05\x01\x07";
    HostFile file = OpenHostFile(disk, "G\\P.EXT", read_ahead);
    unsigned char count[2] = {0xAA, 0xAA};
    ReadRecord(file, count, 2);
    EXPECT_EQ(count[0], 0x05);
    EXPECT_EQ(count[1], 0x01);
    EXPECT_FALSE(AtEnd(file));
    ReadRecord(file, count, 2);
    EXPECT_EQ(count[0], 0x07);
    EXPECT_EQ(count[1], 0x00);
    EXPECT_TRUE(AtEnd(file));
    count[0] = count[1] = 0xAA;
    ReadRecord(file, count, 2);
    EXPECT_EQ(count[0], 0);
    EXPECT_EQ(count[1], 0);
    EXPECT_TRUE(AtEnd(file));
    EXPECT_EQ(ReadPosition(file), 3u);
    CloseHostFile(file);
    std::size_t reads = 0;
    for (const testing::DiskCall& call : disk.calls) reads += call.op == DiskOp::kRead;
    EXPECT_EQ(reads, 2u);
  }
}

TEST(GateScanTest, RecordsTakenInPlaceGiveTheTableOfOneByOneReads) {
  // Gates, the ancient gate, repeated ids and other objects in a random
  // order, and an incomplete record at the end: the scan through every
  // read-ahead fills the same table as with no read-ahead at all, where each
  // record is read by itself.
  std::mt19937 random(5);
  std::string bytes;
  for (int r = 0; r < 3000; ++r) {
    switch (random() % 6) {
      case 0:
        bytes += testing::GateUfo(
            static_cast<int>(random() % 99) + 1, static_cast<int>(random() % 11) + 1,
            static_cast<std::int16_t>(random() % 3000), static_cast<std::int16_t>(random() % 3000));
        break;
      case 1:
        bytes += testing::AncientGateUfo(static_cast<std::int16_t>(r), 7);
        break;
      default:
        bytes += UfoRecord(r % 2 ? "Jump Gat" : "Ion storm", "", 1, 2);
        break;
    }
  }
  bytes += std::string(40, 'J');
  auto scan = [&](std::size_t read_ahead, GateTable& gates) {
    testing::FakeDisk disk;
    disk.files["G\\UFO.HST"].bytes = bytes;
    HostFile file = OpenHostFile(disk, "G\\UFO.HST", read_ahead);
    const int found = ScanGates(file, gates);
    EXPECT_TRUE(AtEnd(file));
    EXPECT_EQ(ReadPosition(file), bytes.size());
    CloseHostFile(file);
    return found;
  };
  GateTable plain;
  const int plain_found = scan(0, plain);
  for (const std::size_t read_ahead :
       {std::size_t{1}, std::size_t{78}, std::size_t{79}, std::size_t{156}, std::size_t{1000},
        std::size_t{65536}, kUfoReadAhead}) {
    SCOPED_TRACE(read_ahead);
    GateTable gates;
    EXPECT_EQ(scan(read_ahead, gates), plain_found);
    for (int g = 1; g <= kGateIds; ++g) {
      ASSERT_EQ(gates[g].owner, plain[g].owner) << g;
      ASSERT_EQ(gates[g].x, plain[g].x) << g;
      ASSERT_EQ(gates[g].y, plain[g].y) << g;
    }
  }
}

TEST(HostFileReadTest, RecordsAreTheSameForEveryReadAhead) {
  // 1,013 bytes in records of 78: twelve complete records, then 77 bytes and
  // a zero, then a record of zeros; whatever the read-ahead.
  testing::FakeDisk disk;
  std::string bytes;
  for (int i = 0; i < 1013; ++i) bytes += static_cast<char>(i * 7 + i / 256);
  disk.files["G\\F.HST"].bytes = bytes;
  for (const bool in_place : {false, true}) {
    for (std::size_t read_ahead :
         {std::size_t{0}, std::size_t{1}, std::size_t{77}, std::size_t{78}, std::size_t{79},
          std::size_t{100}, std::size_t{155}, std::size_t{156}, std::size_t{1012},
          std::size_t{1013}, std::size_t{1014}, std::size_t{65536}, kUfoReadAhead}) {
      SCOPED_TRACE(::testing::Message()
                   << "read-ahead " << read_ahead << ", in place " << in_place);
      HostFile file = OpenHostFile(disk, "G\\F.HST", read_ahead);
      for (std::size_t record = 0; record < 14; ++record) {
        unsigned char buf[78];
        const unsigned char* got = buf;
        if (in_place) {
          got = ReadRecordInPlace(file, buf, sizeof buf);
        } else {
          ReadRecord(file, buf, sizeof buf);
        }
        std::string expected = bytes.substr(std::min<std::size_t>(record * 78, bytes.size()), 78);
        const bool short_read = expected.size() < 78;
        expected.resize(78, '\0');
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(got), 78), expected) << record;
        ASSERT_EQ(AtEnd(file), short_read) << record;
      }
      CloseHostFile(file);
    }
  }
}

}  // namespace
}  // namespace tamor
