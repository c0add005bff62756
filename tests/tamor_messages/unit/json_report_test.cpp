// The pieces of tamor-messages' JSON: any bytes give a document that parses
// back (strictly, as UTF-8), and the values are those of the text listing.
#include "tamor_messages/json_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sightings/sighting_computation.h"

namespace tamor::tamor_messages {
namespace {

// Stored bytes: each character + 13, CR stored as 26.
std::string Stored(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(static_cast<unsigned char>(c) + 13);
  return s;
}

Json RoundTrip(const Json& j) { return Json::parse(j.dump()); }

TEST(JsonReport, EntryTextsDecodeAsTheListingDoesAndAnyByteParsesBack) {
  // Printable text: the lines are the listing's lines.
  const std::string stored = Stored("From: ship ID#  4\r\r>>>  ID#  1  <<<");
  const Json entry = RoundTrip(EntryJson(13, 2, 2900, 35, stored));
  EXPECT_EQ(entry["number"], 13);
  EXPECT_EQ(entry["race"], 2);
  EXPECT_EQ(entry["position"], 2900);
  EXPECT_EQ(entry["length"], 35);
  EXPECT_EQ(entry["lines"].get<std::vector<std::string>>(),
            (std::vector<std::string>{"From: ship ID#  4", "", ">>>  ID#  1  <<<"}));

  // Every byte value: Latin-1 characters, never invalid UTF-8; a byte that
  // no text encodes as the text report shows it.
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  const Json odd = RoundTrip(EntryJson(1, -4, -70000, -1, every));
  const auto lines = odd["lines"].get<std::vector<std::string>>();
  ASSERT_EQ(lines.size(), 2U);                           // split at the one stored CR, byte 26
  EXPECT_EQ(lines[0].substr(0, 15), "<-13><-12><-11>");  // stored 0, 1, 2
  EXPECT_EQ(lines[1].substr(0, 1), std::string_view("\x0e", 1));  // stored 27: 14
  EXPECT_EQ(odd["race"], -4);
  EXPECT_TRUE(RoundTrip(EntryJson(3, 3, 5, 0, ""))["lines"].empty());
}

TEST(JsonReport, NamesAndFindingsKeepTheirBytes) {
  const Json file = RoundTrip(FileJson("C\xc4T\\MESS.EXT", true, 5416));
  EXPECT_EQ(file["name"], "C\xc3\x84T\\MESS.EXT");
  EXPECT_EQ(file["present"], true);
  EXPECT_EQ(file["size"], 5416);
  const Json finding = RoundTrip(FindingJson("overlap", {1, 3}, "entries 1 and 3 \"overlap\""));
  EXPECT_EQ(finding["kind"], "overlap");
  EXPECT_EQ(finding["entries"].get<std::vector<int>>(), (std::vector<int>{1, 3}));
  EXPECT_EQ(finding["message"], "entries 1 and 3 \"overlap\"");
  EXPECT_EQ(RoundTrip(TextsJson({"", " a\x01", "\xff"})).get<std::vector<std::string>>(),
            (std::vector<std::string>{"", " a\x01", "\xc3\xbf"}));
}

TEST(JsonReport, SightingTableHasARowPerGateWithAnOwner) {
  GateTable gates;
  PresetAncientSightings(gates);
  gates[7] = {3, 0, 0, {}};
  gates[7].seen_by[2] = 12;
  gates[7].seen_by[3] = 345;
  gates[9] = {-3, 0, 0, {}};
  gates[40].seen_by[1] = 5;  // no owner: no row
  const Json table = RoundTrip(SightingTableJson(SightingRows(gates)));
  ASSERT_EQ(table.size(), 2U);  // gate 1 has no owner: its presets give no row
  EXPECT_EQ(table[0]["gate"], 7);
  EXPECT_EQ(table[0]["owner"], 3);
  EXPECT_EQ(table[0]["seen_by"].get<std::vector<int>>(),
            (std::vector<int>{0, 12, 345, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(table[1]["owner"], -3);
  gates[1].owner = kAncientGateOwner;
  EXPECT_EQ(SightingTableJson(SightingRows(gates))[0]["seen_by"].get<std::vector<int>>(),
            std::vector<int>(11, 999));
}

}  // namespace
}  // namespace tamor::tamor_messages
