/*
 * Copies the existing gates out of the gate table in id order, then lays each out as one log line
 * under a fixed header. Column positions depend on the length of each number's text.
 */
#include "sightings/sighting_table.h"

#include <cstddef>
#include <string>

namespace tamor {

namespace {

// The blanks before a cell: right-aligned in five columns up to 9999.
std::size_t CellPadding(std::size_t number_length) {
  // A text of length 2 gets 3 blanks and one of length 4 gets 1, five columns either way. From
  // length 5 on none is added, so a longer number shifts the rest of its row.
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

// A row as the log writes it.
Text SightingRowText(const SightingRow& r) {
  std::string row;
  std::string number;
  AppendNumberText(number, r.gate_id);
  if (number.size() == 2) row += ' ';
  row += number;
  number.clear();
  AppendNumberText(number, r.owner);
  // Lengths 2 and 3 both fill five columns, which keeps the race cells aligned.
  row.append(number.size() == 2 ? 3 : 2, ' ');
  row += number;
  for (int race = 1; race <= kRaces; ++race) {
    number.clear();
    AppendNumberText(number, r.seen_by[static_cast<std::size_t>(race)]);
    row.append(CellPadding(number.size()), ' ');
    row += number;
  }
  return Text(row);
}

}  // namespace

std::vector<SightingRow> SightingRows(const GateTable& gates) {
  std::vector<SightingRow> rows;
  for (int gate_id = 1; gate_id <= kGateIds; ++gate_id) {
    const GateEntry& gate = gates[gate_id];
    if (GateExists(gate)) rows.push_back({gate_id, gate.owner, gate.seen_by});
  }
  return rows;
}

std::vector<Text> SightingTableLines(const std::vector<SightingRow>& rows) {
  std::vector<Text> lines;
  lines.reserve(rows.size() + 4);
  lines.emplace_back(" ");
  lines.emplace_back(" JG Owner  1    2    3    4    5    6    7    8    9    A    B");
  lines.emplace_back("");
  for (const SightingRow& row : rows) lines.push_back(SightingRowText(row));
  lines.emplace_back(" ");
  return lines;
}

}  // namespace tamor
