/*
 * Fills the ship table from fixed-size records in which a record's place, not its content, gives
 * the ship id.
 */
#include "hostdata/ship_positions.h"

#include "hostdata/le_bytes.h"

namespace tamor {

std::int16_t LoadShips(HostFile& file, ShipTable& ships) {
  std::int16_t ships_found = 0;
  unsigned char record[kShipXyRecordSize];
  for (int ship = 1; ship <= kShipIds; ++ship) {
    ReadRecord(file, record, sizeof record);
    const std::int16_t owner = GetInt16(record + kShipOwnerOffset);
    // A record without an owner is still read, since the next id's record follows it; its table
    // entry keeps what it held before.
    if (owner > 0) {
      ++ships_found;
      ships[ship] = {owner, GetInt16(record + kShipXOffset), GetInt16(record + kShipYOffset)};
    }
  }
  return ships_found;
}

std::int16_t LoadShipFile(Disk& disk, const Text& name, ShipTable& ships) {
  // Records beyond ship 500 are never read.
  HostFile file = OpenHostFile(disk, name, kShipIds * kShipXyRecordSize);
  const std::int16_t ships_found = LoadShips(file, ships);
  CloseHostFile(file);
  return ships_found;
}

}  // namespace tamor
