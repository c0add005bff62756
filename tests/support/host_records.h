// The host's binary records, written byte for byte for test game directories.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tamor::testing {

// JGCONFIG.HST's first 32 bytes: SightRange at offset 8.
std::string ConfigRecord(std::int16_t sight_range);

// A 78-byte UFO.HST record: name at 2 and info at 42 (each padded with blanks
// to 20 characters, or given whole), X at 62, Y at 64.
std::string UfoRecord(std::string_view name, std::string_view info, std::int16_t x, std::int16_t y);

// The info text of an ordinary gate: the id text at characters 8 and 9, the
// owner text eight characters after the id text's last character.
std::string GateInfo(std::string_view id_text, std::string_view owner_text);
// An ordinary gate ("Jump Gate" and blanks) with the id and owner written as numbers.
std::string GateUfo(int id, int owner, std::int16_t x, std::int16_t y);
// The ancient gate: a name that holds "Jump Gate" among other characters.
std::string AncientGateUfo(std::int16_t x, std::int16_t y);

// An 8-byte SHIPXY.HST record.
std::string ShipXyRecord(std::int16_t x, std::int16_t y, std::int16_t owner);

struct Ship {
  std::int16_t x = 0, y = 0, owner = 0;
};
// The 4,000 bytes of SHIPXY.HST for ships 1 to 500; ids not given are no ship.
std::string ShipXyFile(const std::map<int, Ship>& ships);

// One MESSPNT.EXT entry, and a whole pointer file.
std::string MessagePointer(std::int16_t recipient, std::int32_t position, std::int16_t length);
std::string Int16Bytes(std::int16_t value);

// MESS.EXT and MESSPNT.EXT with two texts of another program queued:
// `first` bytes ('m') for race 4, then `second` bytes for race 9.
struct QueuedTexts {
  std::string mess;
  std::string pointers;
};
QueuedTexts OtherProgramsTexts(std::int16_t first, std::int16_t second);

}  // namespace tamor::testing
