#include "hostdata/jump_gate_config.h"

#include "hostdata/host_file.h"
#include "hostdata/le_bytes.h"
#include "run/handlers.h"

namespace tamor {

void ReadJumpGateConfig(RunState& s) {
  const Text name = s.game_dir + "JGCONFIG.HST";
  s.active_handler = Handler::kMissingConfig;
  if (!ProbeFile(s.disk, name)) MissingConfigHandler(s, err::kFileNotFound);
  s.active_handler = Handler::kFatal;

  unsigned char record[kConfigRecordSize];
  HostFile file = OpenHostFile(s.disk, name, kConfigRecordSize);  // nothing beyond it is read
  ReadRecord(file, record, sizeof record);
  CloseHostFile(file);
  s.sight_range = GetInt16(record + kSightRangeOffset);
}

}  // namespace tamor
