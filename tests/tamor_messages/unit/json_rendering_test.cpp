// tamor-messages' JSON document: any bytes give a document that parses back
// (strictly, as UTF-8), and the values are those of the text listing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/host_records.h"
#include "support/tamor_messages_expected.h"

namespace tamor::tamor_messages {
namespace {

using nlohmann::json;
using tamor::testing::FakeDisk;
using tamor::testing::Int16Bytes;
using tamor::testing::MessagePointer;
using namespace tamor::testing::tamor_messages;

// The listing's document of a queue under `dir` with these texts, one
// entry each (for its race) in order, and a last entry of length 0.
json ListingOf(const std::string& dir, const std::vector<std::pair<int, std::string>>& texts) {
  FakeDisk disk;
  std::string mess;
  std::string pointers = Int16Bytes(static_cast<std::int16_t>(texts.size() + 1));
  for (const auto& [race, stored] : texts) {
    pointers +=
        MessagePointer(static_cast<std::int16_t>(race), static_cast<std::int32_t>(mess.size() + 1),
                       static_cast<std::int16_t>(stored.size()));
    mess += stored;
  }
  pointers += MessagePointer(3, 5, 0);
  disk.files[dir + "MESSPNT.EXT"].bytes = pointers;
  disk.files[dir + "MESS.EXT"].bytes = mess;
  const Result r = Inspect(disk, {"--json", dir.substr(0, dir.size() - 1)});
  return json::parse(r.out);  // throws on anything but valid UTF-8 JSON
}

TEST(JsonReport, EntryTextsDecodeAsTheListingDoesAndAnyByteParsesBack) {
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  const json doc =
      ListingOf("G\\", {{2, Stored("From: ship ID#  4\r\r>>>  ID#  1  <<<")}, {-4, every}});
  const json& entries = doc["entries"];
  ASSERT_EQ(entries.size(), 3U);

  // Printable text: the lines are the listing's lines.
  EXPECT_EQ(entries[0]["number"], 1);
  EXPECT_EQ(entries[0]["race"], 2);
  EXPECT_EQ(entries[0]["position"], 1);
  EXPECT_EQ(entries[0]["length"], 35);
  EXPECT_EQ(entries[0]["lines"].get<std::vector<std::string>>(),
            (std::vector<std::string>{"From: ship ID#  4", "", ">>>  ID#  1  <<<"}));

  // Every byte value: Latin-1 characters, never invalid UTF-8; a byte that
  // no text encodes as the text report shows it.
  EXPECT_EQ(entries[1]["race"], -4);
  const auto lines = entries[1]["lines"].get<std::vector<std::string>>();
  ASSERT_EQ(lines.size(), 2U);                              // split at the one stored CR, byte 26
  EXPECT_EQ(lines[0].substr(0, 15), "<-13><-12><-11>");     // stored 0, 1, 2
  EXPECT_EQ(lines[0].substr(56, 1), std::string("\0", 1));  // stored 13, after 13 codes below 0
  EXPECT_EQ(lines[1].substr(0, 1), std::string_view("\x0e", 1));  // stored 27: 14
  EXPECT_EQ(lines[1].substr(lines[1].size() - 2), "\xc3\xb2");    // stored 255: 242, "ò"

  // An entry without text has no lines.
  EXPECT_TRUE(entries[2]["lines"].empty());
}

TEST(JsonReport, NamesAndFindingsKeepTheirBytes) {
  const json doc = ListingOf("C\xc4T\\", {{12, Stored("x")}});
  // The directory as given, and as the run would show it.
  EXPECT_EQ(doc["game_dir"], "C\xc3\x84T");
  EXPECT_EQ(doc["game_dir_shown"], "C\xc3\x84T\\");
  const std::string given = tamor::testing::tamor_messages::GivenDir("C\xc3\x84T");
  EXPECT_EQ(doc["files"][0]["name"], given + "MESSPNT.EXT");
  EXPECT_EQ(doc["files"][1]["name"], given + "MESS.EXT");
  EXPECT_EQ(doc["files"][1]["present"], true);
  EXPECT_EQ(doc["files"][1]["size"], 1);
  const json& findings = doc["check"]["findings"];
  ASSERT_FALSE(findings.empty());
  EXPECT_EQ(findings[0]["kind"], "no-such-race");
  EXPECT_EQ(findings[0]["entries"].get<std::vector<int>>(), (std::vector<int>{1}));
  EXPECT_EQ(findings[0]["message"], "entry 1: recipient 12 is not a race from 1 to 11");
  EXPECT_EQ(doc["check"]["consistent"], false);
}

}  // namespace
}  // namespace tamor::tamor_messages
