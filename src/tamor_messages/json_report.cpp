#include "tamor_messages/json_report.h"

#include "tamor_messages/byte_text.h"

namespace tamor::tamor_messages {

namespace {

constexpr unsigned char kStoredLineBreak = 13 + 13;  // CR as MESS.EXT holds it

}  // namespace

Json FileJson(std::string_view name, bool present, std::uint64_t size) {
  return Json{{"name", Latin1ToUtf8(name)}, {"present", present}, {"size", size}};
}

std::vector<std::string> DecodedLines(std::string_view stored) {
  std::vector<std::string> lines;
  if (stored.empty()) return lines;
  std::string line;
  for (const char c : stored) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == kStoredLineBreak) {
      lines.push_back(Latin1ToUtf8(line));
      line.clear();
    } else {
      line += static_cast<char>(static_cast<unsigned char>(byte - 13));
    }
  }
  lines.push_back(Latin1ToUtf8(line));
  return lines;
}

Json EntryJson(int number, std::int16_t race, std::int32_t position, std::int16_t length,
               std::string_view stored) {
  return Json{{"number", number},   {"race", race},
              {"position", position}, {"length", length},
              {"lines", DecodedLines(stored)}};
}

Json FindingJson(std::string_view kind, const std::vector<int>& entries,
                 std::string_view message) {
  return Json{{"kind", Latin1ToUtf8(kind)}, {"entries", entries},
              {"message", Latin1ToUtf8(message)}};
}

Json SightingTableJson(const GateTable& gates) {
  Json rows = Json::array();
  for (int g = 1; g <= kGateIds; ++g) {
    const GateEntry& gate = gates[g];
    if (gate.owner == 0) continue;
    Json seen_by = Json::array();
    for (int race = 1; race <= kRaces; ++race) {
      seen_by.push_back(gate.seen_by[static_cast<std::size_t>(race)]);
    }
    rows.push_back(Json{{"gate", g}, {"owner", gate.owner}, {"seen_by", seen_by}});
  }
  return rows;
}

Json TextsJson(const std::vector<std::string>& texts) {
  Json array = Json::array();
  for (const std::string& t : texts) array.push_back(Latin1ToUtf8(t));
  return array;
}

std::string JsonDocumentText(const Json& document) { return document.dump(2) + "\n"; }

}  // namespace tamor::tamor_messages
