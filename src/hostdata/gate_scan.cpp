#include "hostdata/gate_scan.h"

#include <cstring>
#include <string_view>

#include "hostdata/le_bytes.h"
#include "hostdata/number_parsing.h"
#include "run/report_line.h"
#include "run/run_error.h"

namespace tamor {

namespace {

Text Field(const unsigned char* record, std::size_t offset, std::size_t size) {
  return Text(std::string_view(reinterpret_cast<const char*>(record + offset), size));
}

std::int16_t FieldNumber(const Text& field) {
  return RoundToInteger(ParseNumber(TrimRight(field)));
}

constexpr std::string_view kGateName = "Jump Gate";

// Whether the name holds "Jump Gate" anywhere, byte for byte. Every record
// of UFO.HST goes through this test, so it looks at the bytes in place.
bool NamesGate(const unsigned char* name) {
  for (std::size_t at = 0; at + kGateName.size() <= kUfoNameSize; ++at) {
    if (name[at] == 'J' && std::memcmp(name + at, kGateName.data(), kGateName.size()) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

int ParseGateInfo(GateTable& gates, const unsigned char* record) {
  const Text info = Field(record, kUfoInfoOffset, kUfoInfoSize);
  const Text id_text = TrimRight(info.Sub(7, 2));  // characters 8 and 9
  const int gate_id = FieldNumber(id_text);
  // Eight characters lie between the id text and the owner.
  const Text owner_text = id_text.size() == 2 ? info.Sub(17, 2) : info.Sub(16, 2);
  const std::int16_t owner = FieldNumber(owner_text);
  if (GateTable::Holds(gate_id)) gates[gate_id].owner = owner;
  return gate_id;
}

std::int16_t ScanGates(HostFile& file, GateTable& gates) {
  std::int16_t gates_found = 0;
  unsigned char spare[kUfoRecordSize];
  const unsigned char* record = ReadRecordInPlace(file, spare, kUfoRecordSize);
  for (long number = 1; !AtEnd(file); ++number) {
    if (NamesGate(record + kUfoNameOffset)) {
      const Text name = Field(record, kUfoNameOffset, kUfoNameSize);
      if (gates_found == INT16_MAX) {
        throw RunError(err::kOverflow, ErrorContext{"", number, "more than 32,767 gates", ""});
      }
      ++gates_found;
      int gate_id = kAncientGateId;
      if (TrimRight(name).view() == kGateName) {
        try {
          gate_id = ParseGateInfo(gates, record);
        } catch (RunError& e) {
          e.AddRecord(number).AddWhere("in the gate's info text");
          throw;
        }
      } else {
        gates[kAncientGateId].owner = kAncientGateOwner;
      }
      if (GateTable::Holds(gate_id)) {
        gates[gate_id].x = GetInt16(record + kUfoXOffset);
        gates[gate_id].y = GetInt16(record + kUfoYOffset);
      }
    }
    record = ReadRecordInPlace(file, spare, kUfoRecordSize);
  }
  return gates_found;
}

std::int16_t ScanGatePhase(Report& r, Disk& disk, const Text& game_dir, GateTable& gates) {
  const Text name = game_dir + "UFO.HST";
  EmitText(r, " Digesting " + name);
  try {
    HostFile file = OpenHostFile(disk, name);
    const std::int16_t gates_found = ScanGates(file, gates);
    CloseHostFile(file);
    return gates_found;
  } catch (RunError& e) {
    e.AddFile(name.bytes());
    throw;
  }
}

}  // namespace tamor
