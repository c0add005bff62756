// UFO.HST: the jump gates among the host's UFO objects.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ground/text.h"
#include "hostdata/host_file.h"
#include "hostdata/tables.h"
#include "platform/disk.h"

namespace tamor {

inline constexpr std::size_t kUfoRecordSize = 78;
inline constexpr std::size_t kUfoNameOffset = 2;
inline constexpr std::size_t kUfoNameSize = 20;
inline constexpr std::size_t kUfoInfoOffset = 42;
inline constexpr std::size_t kUfoInfoSize = 20;
inline constexpr std::size_t kUfoXOffset = 62;
inline constexpr std::size_t kUfoYOffset = 64;
// UFO.HST is read ahead in whole records, about 128 KiB at a time, so that no
// record straddles two reads.
inline constexpr std::size_t kUfoReadAhead =
    (std::size_t{128} * 1024 / kUfoRecordSize) * kUfoRecordSize;

// The scan of the whole of UFO.HST (`name`) into the gates' `owner`, `x` and
// `y`; gives `gates_found`. A run error names the file.
std::int16_t ScanGateFile(Disk& disk, const Text& name, GateTable& gates);
// Reads the just-opened UFO.HST to its end into the gates; gives `gates_found`.
std::int16_t ScanGates(HostFile& file, GateTable& gates);
// The gate id of an ordinary gate's record; sets that gate's `owner` when the
// id has an entry (1 to 99).
int ParseGateInfo(GateTable& gates, const unsigned char* record);

// Whether the 20 characters of a name hold "Jump Gate" anywhere, byte for
// byte.
bool NameHoldsGate(const unsigned char* name);

}  // namespace tamor
