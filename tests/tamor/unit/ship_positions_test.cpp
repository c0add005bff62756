/*
 * Runs the ship load on an in-memory disk for a table of file contents, then compares the returned
 * count, the ship entries, the bytes left in the file, and the line on screen and in the log. A
 * record is eight bytes: x, y, owner, then two bytes the load ignores; its place in the file gives
 * the ship id, counting from 1. Only a positive owner makes a ship; a record with owner 0 or below
 * leaves the entry as it was and is not counted.
 */
#include "hostdata/ship_positions.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "run/phases.h"
#include "support/host_records.h"
#include "support/run_harness.h"

namespace tamor {
namespace {

using testing::Int16Bytes;
using testing::LogText;
using testing::PhaseFixture;
using testing::ScreenText;
using testing::ShipXyFile;
using testing::ShipXyRecord;

const std::string kShips = "G\\SHIPXY.HST";

struct ShipCase {
  const char* name;
  std::optional<std::string> file;  // nullopt: no SHIPXY.HST
  std::map<int, ShipEntry> before;  // entries set before the load
  int ships_found;
  std::map<int, ShipEntry> entered;  // {owner, x, y} the load enters
};

// The values differ from record to record, so one stored under the wrong id shows up: ship 3 is at
// (30, 60) with owner 3.
std::string TenShips() {
  std::string bytes;
  for (int id = 1; id <= 10; ++id) {
    bytes += ShipXyRecord(static_cast<std::int16_t>(id * 10), static_cast<std::int16_t>(id * 20),
                          static_cast<std::int16_t>(id));
  }
  return bytes;
}

// The same ten ships as entries, which put the owner first where the record has it last: ship 3 is
// {3, 30, 60}.
std::map<int, ShipEntry> TenEntries() {
  std::map<int, ShipEntry> entries;
  for (int id = 1; id <= 10; ++id) {
    entries[id] = {static_cast<std::int16_t>(id), static_cast<std::int16_t>(id * 10),
                   static_cast<std::int16_t>(id * 20)};
  }
  return entries;
}

TEST(ShipLoad, EntriesAndCount) {
  // Ship 1 at (50, 60) with owner bytes FF FF, and unused bytes 6 and 7 set.
  const std::string owner_ffff("\x32\x00\x3c\x00\xff\xff\x00\x00", 8);
  // In the 21-byte case the third record stops after the low byte of its owner; the absent high
  // byte counts as 0, giving 0x0007 = 7. In the 4,800-byte case the extra 800 bytes would make 100
  // records of owner 0x0101 = 257, so reading past ship 500 would raise the count above 2.
  const ShipCase cases[] = {
      {"4,000 bytes with ships 3 and 480",
       ShipXyFile({{3, {100, 200, 2}}, {480, {-5, 3000, 11}}}),
       {},
       2,
       {{3, {2, 100, 200}}, {480, {11, -5, 3000}}}},
      {"owner FF FF: no ship, entry unchanged",
       owner_ffff + ShipXyRecord(1, 2, 3),
       {{1, {4, 7, 8}}},
       1,
       {{2, {3, 1, 2}}}},
      {"owner -32768: no ship", ShipXyRecord(1, 2, -32768), {}, 0, {}},
      {"owners 12 and 32767 are ships",
       ShipXyRecord(1, 2, 12) + ShipXyRecord(3, 4, 32767) + std::string("\5\0\6\0\1\0\xff\xff", 8),
       {},
       3,
       {{1, {12, 1, 2}}, {2, {32767, 3, 4}}, {3, {1, 5, 6}}}},
      {"owner 0 with a position: not entered",
       ShipXyRecord(77, 88, 0) + ShipXyRecord(1, 1, 1),
       {{1, {5, 9, 9}}},
       1,
       {{2, {1, 1, 1}}}},
      {"10 records", TenShips(), {}, 10, TenEntries()},
      {"21 bytes whose byte 20 is 07",
       ShipXyRecord(1, 2, 3) + ShipXyRecord(4, 5, 6) + Int16Bytes(300) + Int16Bytes(-400) + "\x07",
       {},
       3,
       {{1, {3, 1, 2}}, {2, {6, 4, 5}}, {3, {7, 300, -400}}}},
      {"4,800 bytes: records beyond ship 500 not read",
       ShipXyFile({{1, {1, 1, 1}}, {500, {5, 5, 5}}}) + std::string(800, '\x01'),
       {},
       2,
       {{1, {1, 1, 1}}, {500, {5, 5, 5}}}},
      {"empty file", std::string(), {}, 0, {}},
      {"no file", std::nullopt, {}, 0, {}},
  };
  for (const ShipCase& c : cases) {
    SCOPED_TRACE(c.name);
    PhaseFixture f;
    // For nullopt the disk gets no entry at all, which keeps a missing file distinct from an empty
    // one.
    if (c.file) f.disk.files[kShips].bytes = *c.file;
    for (const auto& [id, entry] : c.before) f.ships[id] = entry;
    const std::int16_t ships_found = LoadShipPhase(f.report, f.disk, f.game_dir, f.ships);

    EXPECT_EQ(ships_found, c.ships_found);
    EXPECT_EQ(f.ships[0].owner, 0) << "the unused slot 0 is no ship";
    for (int id = 1; id <= kShipIds; ++id) {
      // Entered values win over those set before the load, and these over zeros, so a write to a
      // ship the case does not name fails too.
      ShipEntry want{};
      if (auto it = c.before.find(id); it != c.before.end()) want = it->second;
      if (auto it = c.entered.find(id); it != c.entered.end()) want = it->second;
      const ShipEntry& got = f.ships[id];
      EXPECT_EQ(got.owner, want.owner) << "ship " << id;
      EXPECT_EQ(got.x, want.x) << "ship " << id;
      EXPECT_EQ(got.y, want.y) << "ship " << id;
    }
    EXPECT_EQ(f.disk.Bytes(kShips), c.file.value_or("")) << "missing: created empty";
    EXPECT_EQ(f.disk.OpenCount(), 1u) << "SHIPXY.HST is closed";
    EXPECT_EQ(f.screen.text, ScreenText({" Digesting G\\SHIPXY.HST"}));
    EXPECT_EQ(f.Log(), LogText({" Digesting G\\SHIPXY.HST"}));
  }
}

}  // namespace
}  // namespace tamor
