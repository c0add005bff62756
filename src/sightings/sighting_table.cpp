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

Text SightingRow(const RunState& s, int gate_id) {
  const GateEntry& gate = s.gates[gate_id];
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

void LogSightingTable(RunState& s) {
  // ReportLine holds the blank that every EmitLine leaves.
  s.log_only = true;
  EmitLine(s);
  EmitText(s,
           Text(" JG Owner  1    2    3    4    5    6    7") + "    8    9    A    B" + s.crlf,
           kLogOnly);
  for (int gate_id = 1; gate_id <= kGateIds; ++gate_id) {
    if (s.gates[gate_id].owner != 0) EmitText(s, SightingRow(s, gate_id), kLogOnly);
  }
  s.log_only = true;
  EmitLine(s);
}

}  // namespace tamor
