/*
 * Fetches one 16-bit setting from a fixed-size record: the bytes are copied to a local buffer, so
 * decoding them can wait until the file is closed.
 */
#include "hostdata/jump_gate_config.h"

#include "hostdata/host_file.h"
#include "hostdata/le_bytes.h"

namespace tamor {

std::optional<std::int16_t> ReadSightRange(Disk& disk, const Text& name) {
  if (!ProbeFile(disk, name)) return std::nullopt;

  unsigned char record[kConfigRecordSize];
  HostFile file = OpenHostFile(disk, name, kConfigRecordSize);  // nothing beyond it is read
  ReadRecord(file, record, sizeof record);
  CloseHostFile(file);
  return GetInt16(record + kSightRangeOffset);
}

}  // namespace tamor
