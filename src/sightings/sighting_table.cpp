#include "sightings/sighting_table.h"

#include "run/report_line.h"

namespace tamor {

namespace {

// The blanks before a cell: right-aligned in five columns up to 9999.
Text CellPadding(const Text& number) {
  switch (number.size()) {
    case 2: return Blanks(3);
    case 3: return Blanks(2);
    case 4: return Blanks(1);
    default: return Text();
  }
}

}  // namespace

Text SightingRow(const GateTable& gates, int gate_id) {
  const GateEntry& gate = gates[gate_id];
  Text row = NumberText(gate_id);
  if (row.size() == 2) row = " " + row;
  const Text owner = NumberText(gate.owner);
  row += Blanks(owner.size() == 2 ? 3 : 2) + owner;
  for (int race = 1; race <= kRaces; ++race) {
    const Text cell = NumberText(gate.seen_by[race]);
    row += CellPadding(cell) + cell;
  }
  return row;
}

void LogSightingTable(Report& r, const GateTable& gates) {
  // ReportLine holds the blank that every EmitLine leaves.
  r.log_only = true;
  EmitLine(r);
  EmitText(r,
           Text(" JG Owner  1    2    3    4    5    6    7") + "    8    9    A    B" + CRLF,
           kLogOnly);
  for (int gate_id = 1; gate_id <= kGateIds; ++gate_id) {
    if (gates[gate_id].owner != 0) EmitText(r, SightingRow(gates, gate_id), kLogOnly);
  }
  r.log_only = true;
  EmitLine(r);
}

}  // namespace tamor
