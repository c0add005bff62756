// The gate scan and the host file reads take shortcuts for long files: the
// name test looks at the record's bytes in place, and a record within the
// read-ahead bytes is taken from there (copied, or pointed at) without a disk
// call. These tests hold both to the plain definitions.
#include <gtest/gtest.h>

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
  const std::string misses[] = {
      std::string(20, 'J'), "Jump Gat", "JUMP GATE", "jump gate", "Jump  Gate", "ump Gate",
      std::string("Jump Gat\0e", 10), "           Jump Gat", "JJJJJJJJJJJJ Gate"};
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

TEST(HostFileReadTest, RecordsAreTheSameForEveryReadAhead) {
  // 1,013 bytes in records of 78: twelve complete records, then 77 bytes and
  // a zero, then a record of zeros; whatever the read-ahead.
  testing::FakeDisk disk;
  std::string bytes;
  for (int i = 0; i < 1013; ++i) bytes += static_cast<char>(i * 7 + i / 256);
  disk.files["G\\F.HST"].bytes = bytes;
  for (const bool in_place : {false, true}) {
    for (std::size_t read_ahead : {0, 1, 77, 78, 79, 100, 155, 156, 1012, 1013, 1014, 65536}) {
      SCOPED_TRACE(::testing::Message() << "read-ahead " << read_ahead << ", in place " << in_place);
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
