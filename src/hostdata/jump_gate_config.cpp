#include "hostdata/jump_gate_config.h"

#include "hostdata/host_file.h"
#include "hostdata/le_bytes.h"
#include "report/handlers.h"

namespace tamor {

std::int16_t ReadJumpGateConfig(Report& r, Disk& disk, const Text& game_dir) {
  const Text name = game_dir + "JGCONFIG.HST";
  if (!ProbeFile(disk, name)) MissingConfigHandler(r, err::kFileNotFound);

  unsigned char record[kConfigRecordSize];
  HostFile file = OpenHostFile(disk, name, kConfigRecordSize);  // nothing beyond it is read
  ReadRecord(file, record, sizeof record);
  CloseHostFile(file);
  return GetInt16(record + kSightRangeOffset);
}

}  // namespace tamor
