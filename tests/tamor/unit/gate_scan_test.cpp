/*
 * Checks how jump gate records in the UFO file become entries of a gate table and a count of gates
 * found. The first test calls the scan phase alone on a prepared fixture and compares the whole
 * table with what is expected. The other two write a set of game files and run the program from
 * its command line, judging it by exit status, screen and log. The record builders feed both
 * kinds, so a case differs from its neighbours by a few characters of a 78-byte record. No state
 * passes from one case to the next: each has a fresh disk.
 */
#include "hostdata/gate_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ground/text.h"
#include "run/phases.h"
#include "support/fake_disk.h"
#include "support/host_records.h"
#include "support/run_harness.h"

namespace tamor {
namespace {

using testing::AncientGateUfo;
using testing::ConfigRecord;
using testing::FakeDisk;
using testing::FatalScreen;
using testing::GateUfo;
using testing::LogBanner;
using testing::LogText;
using testing::PhaseFixture;
using testing::RunOn;
using testing::ScreenBanner;
using testing::ScreenText;
using testing::ShipXyFile;
using testing::UfoRecord;

const std::string kUfo = "G\\UFO.HST";

// An info text with characters 8 and 9 and characters 17 to 19 as given; the
// rest blanks. With distinct digits at 17, 18 and 19 the owner read shows
// which two of them were taken.
std::string Info(std::string_view chars_8_9, std::string_view chars_17_19) {
  // The buffer has the 20 characters of the info field. The two replacements keep that length only
  // if they are given exactly two and three characters; a shorter or longer argument would shift
  // what stands behind it.
  std::string info(20, ' ');
  // Characters are counted from 1 and indexes from 0, so character 8 is index 7 and character 17
  // is index 16. With "345" placed there, the pair at 17 and 18 reads 34 and the pair at 18 and 19
  // reads 45.
  info.replace(7, 2, chars_8_9);
  info.replace(16, 3, chars_17_19);
  return info;
}

std::string Gate(std::string_view chars_8_9, std::string_view chars_17_19, std::int16_t x,
                 std::int16_t y) {
  return UfoRecord("Jump Gate", Info(chars_8_9, chars_17_19), x, y);
}

// The position is fixed at 10, 20 for cases in which the name decides what the record is; the
// expected entries of the ancient gate repeat those two numbers.
std::string Name(std::string_view name, std::string_view info = "") {
  return UfoRecord(name, info, 10, 20);
}

// "Jump Ga" at the end of the name and "te" in the unused bytes after it.
std::string GateNameAcrossTheFieldEnd() {
  // Thirteen x and the seven characters of "Jump Ga" fill the 20 characters of the name exactly. A
  // search that ran on past the field would find a complete "Jump Gate" and take the record for a
  // gate.
  std::string record = UfoRecord(std::string(13, 'x') + "Jump Ga", Info("12", "345"), 1, 1);
  // The name lies in bytes 2 to 21 of the record, so offset 22 is the first byte behind it.
  record.replace(22, 2, "te");
  return record;
}

// The content expected in one slot of the gate table. The ancient gate has id 1 and owner 99,
// whatever its info text says.
struct Entry {
  int id;
  int owner, x, y;
};

// The count and the entries are given separately because they need not agree: a gate with an id
// outside 1 to 99 is counted without an entry, and four records for the ids 12 and 4 give a count
// of 4 but two entries.
struct ScanCase {
  const char* name;
  std::optional<std::string> ufo;  // nullopt: no UFO.HST
  int gates_found;
  std::vector<Entry> entries;  // every other entry stays 0
};

// Nine characters and eleven NULs make up the 20 characters of the name. Blanks at the end are
// dropped before the comparison but NULs are not, so this name is not equal to "Jump Gate" and
// makes the ancient gate.
const std::string kNulPadded = std::string("Jump Gate") + std::string(11, '\0');

TEST(GateScan, EntriesAndCount) {
  // In the first case the id "12" has two characters, so the owner is read from characters 18 and
  // 19, which hold "5 " out of "95 ": owner 5, not 95. An id followed by a blank moves that read
  // one place to the left. A later record replaces the whole entry of an earlier one with the same
  // id, so gate 4 with a blank owner ends at 0 and not at the 2 read before.
  const ScanCase cases[] = {
      {"gate 12, owner at 18 and 19",
       UfoRecord("Jump Gate" + std::string(11, ' '), Info("12", "95 "), 1500, 2300),
       1,
       {{12, 5, 1500, 2300}}},
      {"id '7 ' has one character: owner at 17 and 18",
       Gate("7 ", "345", 7, 8),
       1,
       {{7, 34, 7, 8}}},
      {"id ' 7' has two characters: owner at 18 and 19",
       Gate(" 7", "345", 7, 8),
       1,
       {{7, 45, 7, 8}}},
      {"id '07'", Gate("07", "345", 7, 8), 1, {{7, 45, 7, 8}}},
      {"a digit at character 20 is not the owner's",
       [] {
         std::string info = Info("12", "345");
         // Character 20 is the last of the field. If the owner were read from character 18 to the
         // end, it would be 456 and not 45.
         info[19] = '6';
         return UfoRecord("Jump Gate", info, 7, 8);
       }(),
       1,
       {{12, 45, 7, 8}}},
      {"id '1' and a NUL has two characters",
       Gate(std::string("1\0", 2), "345", 1, 2),
       1,
       {{1, 45, 1, 2}}},
      {"id 99, the last entry", Gate("99", "345", -5, -32768), 1, {{99, 45, -5, -32768}}},
      {"id '.6' rounds to 1", Gate(".6", "345", 3, 4), 1, {{1, 45, 3, 4}}},
      {"blank owner is 0, position still entered", Gate("5 ", "   ", 3, 4), 1, {{5, 0, 3, 4}}},
      {"owner stored unchecked",
       Gate("5 ", "-3 ", 3, 4) + Gate("6 ", "77 ", 5, 6),
       2,
       {{5, -3, 3, 4}, {6, 77, 5, 6}}},
      {"ancient gate: info text not read",
       UfoRecord("Ancient Jump Gate", Info("12", "345"), 10, 20),
       1,
       {{1, 99, 10, 20}}},
      {"leading blanks make the ancient gate",
       Name("  Jump Gate", Info("12", "345")),
       1,
       {{1, 99, 10, 20}}},
      {"NUL padding makes the ancient gate",
       Name(kNulPadded, Info("12", "345")),
       1,
       {{1, 99, 10, 20}}},
      {"a tab after the name makes the ancient gate",
       Name("Jump Gate\t", Info("12", "345")),
       1,
       {{1, 99, 10, 20}}},
      {"not gates: capitals, other spellings, a name across the field end",
       Name("JUMP GATE", Info("12", "345")) + Name("jump gate") + Name("Jump gate") +
           Name("Jump  Gate") + Name("JumpGate") + GateNameAcrossTheFieldEnd(),
       0,
       {}},
      {"duplicates: the last record decides the whole entry, all counted",
       Gate("12", " 5 ", 1500, 2300) + Gate("12", " 3 ", 10, 20) + Gate("4 ", "2  ", 1, 1) +
           Gate("4 ", "   ", 9, 9),
       4,
       {{12, 3, 10, 20}, {4, 0, 9, 9}}},
      {"a partial last record is not used",
       GateUfo(5, 2, 100, 200) + Name("Freighter") + GateUfo(6, 3, 300, 400) +
           AncientGateUfo(7, 7).substr(0, 40),
       2,
       {{5, 2, 100, 200}, {6, 3, 300, 400}}},
      {"one record short of a byte", GateUfo(5, 2, 100, 200).substr(0, 77), 0, {}},
      {"ancient gate, then gate 1: the later stands",
       AncientGateUfo(10, 20) + GateUfo(1, 4, 30, 40),
       2,
       {{1, 4, 30, 40}}},
      {"gate 1, then ancient gate: the later stands",
       GateUfo(1, 4, 30, 40) + AncientGateUfo(10, 20),
       2,
       {{1, 99, 10, 20}}},
      {"ids outside 1 to 99: counted, no entry",
       Gate("  ", "345", 1, 1) + Gate("-9", "345", 2, 2) + Gate("x1", "345", 3, 3) +
           Gate("0 ", "345", 4, 4) + Gate(".4", "345", 5, 5) + Gate("&8", "345", 6, 6),
       6,
       {}},
      {"empty file", std::string(), 0, {}},
      {"no file", std::nullopt, 0, {}},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.name);
    PhaseFixture f;
    // Without a value the file is left off the disk altogether, which is a different start from a
    // file of no bytes. Both must end with an empty file on the disk.
    if (c.ufo) f.disk.files[kUfo].bytes = *c.ufo;
    // A value other than 0 tells an untouched field from a cleared one: after the scan gate 1 must
    // still hold 999 for every race.
    f.gates[1].seen_by.fill(999);  // the start-up preset of gate 1
    const std::int16_t gates_found = ScanGatePhase(f.report, f.disk, f.game_dir, f.gates);

    EXPECT_EQ(gates_found, c.gates_found);
    EXPECT_EQ(f.gates[0].owner, 0) << "the unused slot 0 is no gate";
    EXPECT_EQ(f.gates[0].x, 0);
    EXPECT_EQ(f.gates[0].y, 0);
    for (int id = 1; id <= kGateIds; ++id) {
      // An empty slot is the default, so the loop also shows that no gate was entered beyond the
      // expected ones. The case with ids outside 1 to 99 rests on this.
      Entry want{id, 0, 0, 0};
      for (const Entry& e : c.entries) {
        if (e.id == id) want = e;
      }
      const GateEntry& got = f.gates[id];
      EXPECT_EQ(got.owner, want.owner) << "gate " << id;
      EXPECT_EQ(got.x, want.x) << "gate " << id;
      EXPECT_EQ(got.y, want.y) << "gate " << id;
      for (int race = 1; race <= kRaces; ++race) {
        EXPECT_EQ(got.seen_by[static_cast<std::size_t>(race)], id == 1 ? 999 : 0)
            << "the scan never writes SeenBy";
      }
    }
    EXPECT_EQ(f.disk.Bytes(kUfo), c.ufo.value_or("")) << "missing: created empty";
    // The one file that may still be open is the run log of the fixture.
    EXPECT_EQ(f.disk.OpenCount(), 1u) << "UFO.HST is closed";
    EXPECT_EQ(f.screen.text, ScreenText({" Digesting G\\UFO.HST"}));
    EXPECT_EQ(f.Log(), LogText({" Digesting G\\UFO.HST"}));
  }
}

// The count includes the two gates around the record, so 3 means that the record was taken for a
// gate and 2 that it was passed over.
struct MarkCase {
  const char* name;
  std::string record;  // between two ordinary gates
  bool fatal;
  int gates_found = 0;  // when the run completes
};

TEST(GateScan, ATypeMarkInAGateFieldEndsTheRun) {
  // A mark ends the run when no digit comes before it in the field, as in "% " or ".&"; "9%" is
  // accepted. In the last case marks fill the info text except at characters 8, 9 and 17 to 19,
  // which hold "5 " and "2  ", so id and owner are read without meeting one.
  const MarkCase cases[] = {
      {"id '%'", Gate("% ", "345", 1, 1), true},
      {"id '-&'", Gate("-&", "345", 1, 1), true},
      {"id '.%'", Gate(".%", "345", 1, 1), true},
      {"owner '%'", Gate("5 ", "%  ", 1, 1), true},
      {"owner '.&' after a two-character id", Gate("12", " .&", 1, 1), true},
      {"id '9%' fits the mark", Gate("9%", "345", 1, 1), false, 3},
      {"'%' in the info of the ancient gate",
       UfoRecord("Ancient Jump Gate", "%%%%%%%%%%%%%%%%%%%%", 1, 1), false, 3},
      {"'%' in the info of another UFO", UfoRecord("Freighter", "%%%%%%%%%%%%%%%%%%%%", 1, 1),
       false, 2},
      {"'%' outside the gate's fields", UfoRecord("Jump Gate", "%%%%%%%5 %%%%%%%2  %", 1, 1), false,
       3},
  };
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDisk disk;
    disk.files["G\\JGCONFIG.HST"].bytes = ConfigRecord(50);
    disk.files[kUfo].bytes = GateUfo(3, 2, 5, 5) + c.record + GateUfo(4, 2, 5, 5);
    // With a ship file present, a run that gets past the scan can complete. Whether this file was
    // opened then tells where a fatal run stopped.
    disk.files["G\\SHIPXY.HST"].bytes = ShipXyFile({});
    const testing::RunResult run = RunOn(disk, "g");
    const std::string log = disk.Bytes("G\\TAMOR.LOG");
    if (c.fatal) {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.screen,
                ScreenBanner() + ScreenText({" ", " Digesting G\\UFO.HST"}) + FatalScreen(13));
      EXPECT_EQ(log,
                LogBanner() + LogText({" 03-21-1997 - 14:05:09", " ", " Digesting G\\UFO.HST"}));
      // Searches the recorded disk calls for the ship file; reaching the end of the list means
      // that the run never got to it.
      EXPECT_EQ(disk.calls.end(), std::find_if(disk.calls.begin(), disk.calls.end(),
                                               [](const testing::DiskCall& call) {
                                                 return call.name == "G\\SHIPXY.HST";
                                               }))
          << "the run ends inside the gate scan";
    } else {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.screen.find("Unrecoverable"), std::string::npos);
      EXPECT_NE(
          log.find(" Total jump gate evaluated:" + NumberText(c.gates_found).bytes() + "\r\n"),
          std::string::npos);
    }
    EXPECT_EQ(disk.OpenCount(), 0u);
  }
}

TEST(GateScan, GatesFoundCountsUpTo32767Records) {
  // GatesFound is 16 bits: 32,767 gate records complete the run; one more
  // ends it with 6 (overflow), naming the record, before the ship load.
  for (const int records : {32767, 32768}) {
    SCOPED_TRACE(records);
    FakeDisk disk;
    disk.files["G\\JGCONFIG.HST"].bytes = ConfigRecord(50);
    std::string ufo;
    // The gates alone take about 2.5 MB (32,768 times 78 bytes). Reserving them first saves
    // copying the string again and again as it grows.
    ufo.reserve(static_cast<std::size_t>(records) * 78);
    for (int i = 0; i < records; ++i) {
      // Here i is even, so the ids are the even numbers from 2 to 98 and the owners run from 1 to
      // 11. The ids come round many times, which shows that records are counted and not occupied
      // entries.
      ufo += i % 2 == 0 ? GateUfo(static_cast<std::int16_t>(2 + i % 98),
                                  static_cast<std::int16_t>(1 + i % 11), 10, 20)
                        : AncientGateUfo(30, 40);
    }
    // A record that is no gate follows the last gate. It must not raise the count, or the run with
    // 32,767 gates would overflow as well.
    ufo += UfoRecord("Cargo pod", "lost", 10, 10);
    disk.files[kUfo].bytes = ufo;
    disk.files["G\\SHIPXY.HST"].bytes = ShipXyFile({});
    const testing::RunResult run = RunOn(disk, "g");
    const std::string log = disk.Bytes("G\\TAMOR.LOG");
    if (records == 32767) {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.diagnostics, "");
      EXPECT_NE(log.find("\r\n Total jump gate evaluated: 32767\r\n"), std::string::npos);
    } else {
      EXPECT_EQ(run.status, 1);
      // The record number counts from 1. As all the records before it are gates, it is the same
      // number as the count that no longer fits into 16 signed bits.
      EXPECT_EQ(run.diagnostics,
                "tamor: G\\UFO.HST record 32768: more than 32,767 gates (error 6)\n");
      EXPECT_EQ(run.screen,
                ScreenBanner() + ScreenText({" ", " Digesting G\\UFO.HST"}) + FatalScreen(6));
      EXPECT_EQ(log,
                LogBanner() + LogText({" 03-21-1997 - 14:05:09", " ", " Digesting G\\UFO.HST"}));
    }
    EXPECT_EQ(disk.OpenCount(), 0u);
  }
}

}  // namespace
}  // namespace tamor
