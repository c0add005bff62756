#include "sightings/sighting_table.h"

#include <cstddef>
#include <string>

#include "run/report_line.h"

namespace tamor {

namespace {

// The blanks before a cell: right-aligned in five columns up to 9999.
std::size_t CellPadding(std::size_t number_length) {
  switch (number_length) {
    case 2:
      return 3;
    case 3:
      return 2;
    case 4:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

Text SightingRow(const GateTable& gates, int gate_id) {
  const GateEntry& gate = gates[gate_id];
  std::string row;
  std::string number;
  AppendNumberText(number, gate_id);
  if (number.size() == 2) row += ' ';
  row += number;
  number.clear();
  AppendNumberText(number, gate.owner);
  row.append(number.size() == 2 ? 3 : 2, ' ');
  row += number;
  for (int race = 1; race <= kRaces; ++race) {
    number.clear();
    AppendNumberText(number, gate.seen_by[static_cast<std::size_t>(race)]);
    row.append(CellPadding(number.size()), ' ');
    row += number;
  }
  return Text(row);
}

void LogSightingTable(Report& r, const GateTable& gates) {
  // ReportLine holds the blank that every EmitLine leaves.
  r.log_only = true;
  EmitLine(r);
  EmitText(r, Text(" JG Owner  1    2    3    4    5    6    7") + "    8    9    A    B" + CRLF,
           kLogOnly);
  for (int gate_id = 1; gate_id <= kGateIds; ++gate_id) {
    if (gates[gate_id].owner != 0) EmitText(r, SightingRow(gates, gate_id), kLogOnly);
  }
  r.log_only = true;
  EmitLine(r);
}

}  // namespace tamor
