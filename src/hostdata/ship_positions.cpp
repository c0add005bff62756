#include "hostdata/ship_positions.h"

#include "hostdata/le_bytes.h"
#include "run/report_line.h"

namespace tamor {

void LoadShips(RunState& s, HostFile& file) {
  unsigned char record[kShipXyRecordSize];
  for (int ship = 1; ship <= kShipIds; ++ship) {
    ReadRecord(file, record, sizeof record);
    const std::int16_t owner = GetInt16(record + kShipOwnerOffset);
    if (owner > 0) {
      ++s.ships_found;
      s.ships[ship] = {owner, GetInt16(record + kShipXOffset), GetInt16(record + kShipYOffset)};
    }
  }
}

void LoadShipPhase(RunState& s) {
  const Text name = s.game_dir + "SHIPXY.HST";
  EmitText(s, " Digesting " + name);
  // Records beyond ship 500 are never read.
  HostFile file = OpenHostFile(s.disk, name, kShipIds * kShipXyRecordSize);
  LoadShips(s, file);
  CloseHostFile(file);
}

}  // namespace tamor
