/*
 * Walks a file of fixed-size records and enters those whose name holds "Jump Gate" into the gate
 * table. ScanGateFile opens and closes the file, ScanGates reads it, and TakeGate handles each
 * match. Positions are stored only after the id and owner parse, so a failing record changes no
 * entry. A run error picks up the record number and then the file name on its way out.
 */
#include "hostdata/gate_scan.h"

#include <cstring>
#include <string_view>

#include "ground/run_error.h"
#include "hostdata/le_bytes.h"
#include "hostdata/number_parsing.h"

namespace tamor {

namespace {

Text Field(const unsigned char* record, std::size_t offset, std::size_t size) {
  return Text(std::string_view(reinterpret_cast<const char*>(record + offset), size));
}

std::int16_t FieldNumber(const Text& field) {
  return RoundToInteger(ParseNumber(TrimRight(field)));
}

constexpr std::string_view kGateName = "Jump Gate";

}  // namespace

bool NameHoldsGate(const unsigned char* name) {
  // The last start tried is 11, where nine characters still fit in the 20.
  for (std::size_t at = 0; at + kGateName.size() <= kUfoNameSize; ++at) {
    if (name[at] == 'J' && std::memcmp(name + at, kGateName.data(), kGateName.size()) == 0) {
      return true;
    }
  }
  return false;
}

int ParseGateInfo(GateTable& gates, const unsigned char* record) {
  const Text info = Field(record, kUfoInfoOffset, kUfoInfoSize);
  // An id "7" ends at index 7, so its owner starts at 16; "12" ends at 8 and moves the owner to
  // 17.
  const Text id_text = TrimRight(info.Sub(7, 2));  // characters 8 and 9
  const int gate_id = FieldNumber(id_text);
  // Eight characters lie between the id text and the owner.
  const Text owner_text = id_text.size() == 2 ? info.Sub(17, 2) : info.Sub(16, 2);
  const std::int16_t owner = FieldNumber(owner_text);
  // The owner is parsed even when the id has no entry, so unreadable owner text fails either way.
  if (GateTable::Holds(gate_id)) gates[gate_id].owner = owner;
  return gate_id;
}

namespace {

// A record whose name holds "Jump Gate": counted, and entered into the gates.
void TakeGate(GateTable& gates, const unsigned char* record, long number,
              std::int16_t& gates_found) {
  const Text name = Field(record, kUfoNameOffset, kUfoNameSize);
  if (gates_found == INT16_MAX) {
    throw RunError(err::kOverflow, ErrorContext{"", number, "more than 32,767 gates", ""});
  }
  ++gates_found;
  int gate_id = kAncientGateId;
  // Only trailing blanks may follow here; a name with anything more goes to the ancient gate's
  // entry, where a later such record overwrites an earlier one.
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

}  // namespace

std::int16_t ScanGates(HostFile& file, GateTable& gates) {
  std::int16_t gates_found = 0;
  long number = 0;  // of the record in hand, counted from 1
  unsigned char spare[kUfoRecordSize];
  for (;;) {
    // A record within the read-ahead bytes is looked at where it lies.
    const unsigned char* record = ReadRecordInPlace(file, spare, kUfoRecordSize);
    // The flag is set by a short read, so an incomplete last record is dropped, not parsed with
    // its zero filling.
    if (AtEnd(file)) break;
    ++number;
    if (NameHoldsGate(record + kUfoNameOffset)) TakeGate(gates, record, number, gates_found);
  }
  return gates_found;
}

std::int16_t ScanGateFile(Disk& disk, const Text& name, GateTable& gates) {
  try {
    HostFile file = OpenHostFile(disk, name, kUfoReadAhead);
    const std::int16_t gates_found = ScanGates(file, gates);
    CloseHostFile(file);
    return gates_found;
  } catch (RunError& e) {
    e.AddFile(name.bytes());
    throw;
  }
}

}  // namespace tamor
