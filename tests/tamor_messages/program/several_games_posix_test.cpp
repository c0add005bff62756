// tamor-messages over several game directories: a line (or a JSON object)
// per game, each game read through a disk of its own, a game that cannot be
// read one line among the others, and the worst status.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/tamor_messages_expected.h"

namespace tamor::tamor_messages {
namespace {

namespace fs = std::filesystem;
using namespace tamor::testing::tamor_messages;
using tamor::testing::WriteFile;

// Games beside each other: "one" after a run, "two" after two runs in one
// turn, "empty" with nothing queued, "broken" with a directory in place of
// MESS.EXT, and "Case" and "CASE", two games whose names differ in case
// only (one run and two), each to be read as itself.
class SeveralGames : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [game, runs] : std::vector<std::pair<std::string, int>>{
             {"one", 1}, {"two", 2}, {"Case", 1}, {"CASE", 2}}) {
      CopySampleGame(scratch_.work() / game);
      for (int k = 0; k < runs; ++k) ASSERT_EQ(scratch_.Run(TAMOR_BINARY, {game}).status, 0);
    }
    fs::create_directory(scratch_.work() / "empty");
    fs::create_directory(scratch_.work() / "broken");
    WriteFile((scratch_.work() / "broken" / "messpnt.ext").string(), "");
    fs::create_directory(scratch_.work() / "broken" / "mess.ext");
  }
  Result Run(const std::vector<std::string>& args) const {
    return scratch_.Run(TAMOR_MESSAGES_BINARY, args);
  }
  Scratch scratch_;
};

const std::string kOne = "Count 26; races 1-11: 2 3 3 2 2 2 3 2 3 2 2; consistent";
const std::string kTwo = "Count 52; races 1-11: 4 6 6 4 4 4 6 4 6 4 4; 1 finding: queued-twice";
const std::string kEmpty =
    "no MESSPNT.EXT; races 1-11: 0 0 0 0 0 0 0 0 0 0 0; consistent, "
    "nothing queued";
const std::string kBroken =
    "cannot be read: broken/mess.ext: open for reading: a directory (error 75)";

TEST_F(SeveralGames, ALinePerGameAndTheWorstStatus) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
    int status;
  };
  const Case cases[] = {
      {{"one", "empty"}, "one: " + kOne + "\nempty: " + kEmpty + "\n", 0},
      {{"one", "two", "one"}, "one: " + kOne + "\ntwo: " + kTwo + "\none: " + kOne + "\n", 1},
      // A game that cannot be read is a line among the others, not the end.
      {{"broken", "two", "one"},
       "broken: " + kBroken + "\ntwo: " + kTwo + "\none: " + kOne + "\n",
       2},
      {{"one", "nowhere"},
       "one: " + kOne +
           "\nnowhere: cannot be read: nowhere: open the game directory: No such file or "
           "directory (error 76)\n",
       2},
      // Each name found as typed, whichever came first.
      {{"CASE", "Case", "CASE"}, "CASE: " + kTwo + "\nCase: " + kOne + "\nCASE: " + kTwo + "\n", 1},
      {{"Case", "CASE"}, "Case: " + kOne + "\nCASE: " + kTwo + "\n", 1},
      {{"--race", "2", "one", "two", "empty"},
       "one: Count 26; race 2: 3 of 26; consistent\n"
       "two: Count 52; race 2: 6 of 52; 1 finding: queued-twice\n"
       "empty: no MESSPNT.EXT; race 2: 0 of 0; consistent, nothing queued\n",
       1},
      {{"--", "one", "--race"},
       "one: " + kOne +
           "\n--race: cannot be read: --race: open the game directory: No such file or "
           "directory (error 76)\n",
       2},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.err, "") << c.args[0];
    EXPECT_EQ(r.status, c.status) << c.args[0];
  }
  // One game alone is listed as ever.
  const Result alone = Run({"one"});
  EXPECT_EQ(alone.out, ExpectedListing(GivenDir("one"), SampleGameMessages()));
  EXPECT_EQ(alone.status, 0);
}

// {"name", "present", "size"} of both files.
nlohmann::json Files(const std::string& dir, std::size_t pointer, std::size_t text) {
  return nlohmann::json::array(
      {{{"name", dir + "MESSPNT.EXT"}, {"present", true}, {"size", pointer}},
       {{"name", dir + "MESS.EXT"}, {"present", true}, {"size", text}}});
}

nlohmann::json PerRace(const std::vector<int>& counts) {
  nlohmann::json per_race = nlohmann::json::object();
  for (std::size_t r = 0; r < counts.size(); ++r) per_race[std::to_string(r + 1)] = counts[r];
  return per_race;
}

TEST_F(SeveralGames, JsonIsOneDocumentOfAnObjectPerGame) {
  const Result r = Run({"--json", "one", "broken", "two"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 2);
  nlohmann::json repeated_entries = nlohmann::json::array();
  for (int e = 1; e <= 52; ++e) repeated_entries.push_back(e);
  const nlohmann::json games = nlohmann::json::array(
      {{{"game_dir", "one"},
        {"game_dir_shown", "ONE\\"},
        {"readable", true},
        {"files", Files("one/", 210, 5516)},
        {"count", 26},
        {"entry_count", 26},
        {"entries_for_race", PerRace({2, 3, 3, 2, 2, 2, 3, 2, 3, 2, 2})},
        {"check", {{"consistent", true}, {"findings", nlohmann::json::array()}}},
        {"exit_status", 0}},
       {{"game_dir", "broken"},
        {"game_dir_shown", "BROKEN\\"},
        {"readable", false},
        {"failure", "broken/mess.ext: open for reading: a directory (error 75)"},
        {"exit_status", 2}},
       {{"game_dir", "two"},
        {"game_dir_shown", "TWO\\"},
        {"readable", true},
        {"files", Files("two/", 418, 11032)},
        {"count", 52},
        {"entry_count", 52},
        {"entries_for_race", PerRace({4, 6, 6, 4, 4, 4, 6, 4, 6, 4, 4})},
        {"check",
         {{"consistent", false},
          {"findings",
           {{{"kind", "queued-twice"},
             {"entries", repeated_entries},
             {"message",
              "entries 27-52 repeat entries 1-26: the same messages queued twice (a second run "
              "in one turn?)"}}}}}},
        {"exit_status", 1}}});
  const nlohmann::json expected = {{"format_version", 1}, {"games", games}, {"exit_status", 2}};
  EXPECT_EQ(nlohmann::json::parse(r.out, nullptr, false), expected) << r.out;
  // An object a line, between the lines of the document's head and end.
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(r.out.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 9U) << r.out;
  EXPECT_EQ(lines[0], "{");
  EXPECT_EQ(lines[1], "\"format_version\": 1,");
  EXPECT_EQ(lines[2], "\"games\": [");
  EXPECT_EQ(lines[6], "],");
  EXPECT_EQ(lines[7], "\"exit_status\": 2");
  EXPECT_EQ(lines[8], "}");
  for (std::size_t k = 3; k < 6; ++k) {
    std::string object = lines[k];
    if (k < 5) {
      ASSERT_TRUE(object.ends_with(",")) << object;
      object.pop_back();
    }
    EXPECT_EQ(nlohmann::json::parse(object, nullptr, false), games[k - 3]) << object;
  }

  // With --race, the entries for that race, as an object of one race.
  const Result race = Run({"--json", "--race", "9", "empty", "one"});
  EXPECT_EQ(race.status, 0);
  const nlohmann::json race_games = nlohmann::json::array(
      {{{"game_dir", "empty"},
        {"game_dir_shown", "EMPTY\\"},
        {"readable", true},
        {"files",
         nlohmann::json::array({{{"name", "empty/MESSPNT.EXT"}, {"present", false}, {"size", 0}},
                                {{"name", "empty/MESS.EXT"}, {"present", false}, {"size", 0}}})},
        {"count", nullptr},
        {"entry_count", 0},
        {"race", 9},
        {"entries_for_race", {{"9", 0}}},
        {"check", {{"consistent", true}, {"findings", nlohmann::json::array()}}},
        {"exit_status", 0}},
       {{"game_dir", "one"},
        {"game_dir_shown", "ONE\\"},
        {"readable", true},
        {"files", Files("one/", 210, 5516)},
        {"count", 26},
        {"entry_count", 26},
        {"race", 9},
        {"entries_for_race", {{"9", 3}}},
        {"check", {{"consistent", true}, {"findings", nlohmann::json::array()}}},
        {"exit_status", 0}}});
  EXPECT_EQ(nlohmann::json::parse(race.out, nullptr, false),
            (nlohmann::json{{"format_version", 1}, {"games", race_games}, {"exit_status", 0}}))
      << race.out;
}

}  // namespace
}  // namespace tamor::tamor_messages
