// tamor-messages --json and --preview --map: the JSON document holds what
// the text report shows, value for value; the map goes to the named file
// only, and never over an existing one unless --force is given. On every
// system.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/fake_disk.h"
#include "support/host_records.h"
#include "support/run_harness.h"
#include "support/tamor_messages_expected.h"
#include "tamor_messages/queue_command.h"
#include "tamor_messages/report_output.h"

namespace tamor::tamor_messages {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tamor::testing::FakeDisk;
using tamor::testing::ReadFile;
using tamor::testing::WriteFile;
using namespace tamor::testing::tamor_messages;

// Standard error in text mode ends lines in CR LF on Windows.
std::string WithoutCr(std::string text) {
  // Erases every CR, not only one before an LF. The messages compared through it hold no CR of
  // their own, so nothing but the line ending changes.
  std::erase(text, '\r');
  return text;
}

// Only exactly 1 takes the singular, so an empty file reads "0 bytes".
std::string Bytes(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// The text report's entries, rebuilt from the document's.
std::string EntriesText(const json& entries) {
  // Serves both the listing's "entries" and the preview's "messages", so the two arrays must hold
  // objects with the same keys. A missing key makes at() throw, which fails the test. Each entry
  // brings its own blank line before it, and an empty array gives an empty text.
  std::string text;
  for (const json& e : entries) {
    text += "\nEntry " + std::to_string(e.at("number").get<int>()) + ": race " +
            std::to_string(e.at("race").get<int>()) + ", position " +
            std::to_string(e.at("position").get<int>()) + ", length " +
            std::to_string(e.at("length").get<int>()) + "\n";
    for (const json& line : e.at("lines")) {
      const std::string l = line.get<std::string>();
      // An empty line is written without the indent, since the report leaves no trailing blanks. A
      // message that ends in a line end has such an empty last line.
      text += (l.empty() ? "" : "    " + l) + "\n";
    }
  }
  return text;
}

// The text listing, rebuilt from the document.
std::string ListingText(const json& doc) {
  // The order of "files" is fixed: the pointer file (MESSPNT.EXT) first, the text file (MESS.EXT)
  // second.
  const json& files = doc.at("files");
  std::string text = files.at(0).at("name").get<std::string>() + ": " +
                     (files.at(0).at("present") ? Bytes(files.at(0).at("size").get<std::uint64_t>())
                                                : std::string("missing"));
  // "count" is null when the pointer file is missing, and get<int>() on null throws, so the Count
  // is read only when the file is present.
  if (files.at(0).at("present")) text += ", Count " + std::to_string(doc.at("count").get<int>());
  text += "\n" + files.at(1).at("name").get<std::string>() + ": " +
          (files.at(1).at("present") ? Bytes(files.at(1).at("size").get<std::uint64_t>())
                                     : std::string("missing")) +
          "\n";
  // With --race, "entries" holds that race's entries alone while "count" stays that of the whole
  // queue: 3 entries and a Count of 26 give "3 of 26". This needs a pointer file, as "count" is
  // otherwise null.
  if (doc.contains("race")) {
    text += "Entries for race " + std::to_string(doc.at("race").get<int>()) + ": " +
            std::to_string(doc.at("entries").size()) + " of " +
            std::to_string(doc.at("count").get<int>()) + "\n";
  }
  text += EntriesText(doc.at("entries")) + "\n";
  const json& findings = doc.at("check").at("findings");
  if (doc.at("check").at("consistent")) {
    // No entries alone does not mean an empty queue, because --race may leave none to show. The
    // text file must be of size 0 as well.
    text += doc.at("entries").empty() && files.at(1).at("size") == 0
                ? "Check: consistent, nothing queued\n"
                : "Check: consistent\n";
  } else {
    text += "Check: " + std::to_string(findings.size()) +
            (findings.size() == 1 ? " finding\n" : " findings\n");
    // A finding's message is taken over word for word, so the document has to carry the same
    // sentence that the text report prints.
    for (const json& f : findings) text += f.at("message").get<std::string>() + "\n";
  }
  return text;
}

// Each case gives the same command twice to one disk, as text and with --json, then rebuilds the
// text from the document. A value that the document lacks or holds differently shows as a
// difference between the two texts.
TEST(TamorMessagesJson, ListingAndCheckHoldWhatTheTextShows) {
  struct Case {
    const char* what;
    int runs;         // runs of tamor on the sample game first
    std::size_t cut;  // bytes cut off the end of MESS.EXT
    std::vector<std::string> options;
    std::vector<std::string> kinds;  // of the findings
  };
  const Case cases[] = {
      {"one run", 1, 0, {}, {}},
      {"one run, race 2", 1, 0, {"--race", "2"}, {}},
      {"two runs", 2, 0, {}, {"queued-twice"}},
      {"a text cut short", 1, 100, {}, {"past-end"}},
      {"nothing queued", 0, 0, {}, {}},
  };
  for (const Case& c : cases) {
    FakeDisk disk;
    PutSampleGame(disk);
    for (int k = 0; k < c.runs; ++k) ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
    // Only MESS.EXT is shortened. The pointers stay as they were, so the last one, of entry 26,
    // now reaches past the end of the text. The file must be longer than the cut, or the unsigned
    // subtraction would wrap.
    if (c.cut) {
      std::string& text = disk.files["G\\MESS.EXT"].bytes;
      text.resize(text.size() - c.cut);
    }
    std::vector<std::string> args = c.options;
    args.push_back("g");
    const Result text = Inspect(disk, args);
    // The same arguments with --json put in front, so that nothing but the form of the output
    // differs between the two results.
    args.insert(args.begin(), "--json");
    const Result js = Inspect(disk, args);
    EXPECT_EQ(js.status, text.status) << c.what;
    EXPECT_EQ(js.err, "") << c.what;
    // Checked before parsing, because parse() throws on malformed text and the failure would then
    // not show the case or the output.
    ASSERT_TRUE(json::accept(js.out)) << c.what << "\n" << js.out;
    const json doc = json::parse(js.out);
    // The shape is asserted first for the same reason: ListingText reads with at(), and an
    // exception from there would not name the case.
    ASSERT_TRUE(doc.is_object() && doc.contains("files") && doc.at("files").size() == 2 &&
                doc.contains("entries") && doc.contains("check") &&
                doc.at("check").contains("findings"))
        << c.what << "\n"
        << js.out;
    EXPECT_EQ(ListingText(doc), text.out) << c.what;
    if (!doc.at("files").at(0).at("present")) {
      EXPECT_TRUE(doc.at("count").is_null()) << c.what << ": no pointer file, no Count";
    }
    EXPECT_EQ(doc.at("exit_status"), text.status) << c.what;
    EXPECT_EQ(doc.at("game_dir"), "g") << c.what;
    EXPECT_EQ(doc.at("game_dir_shown"), "G\\") << c.what;
    std::vector<std::string> kinds;
    for (const json& f : doc.at("check").at("findings")) kinds.push_back(f.at("kind"));
    EXPECT_EQ(kinds, c.kinds) << c.what;
    if (c.runs == 2) {
      // Both sides of the repetition are concerned, the 26 entries of the first run and the 26
      // that repeat them, hence 52.
      std::vector<int> concerned = doc.at("check").at("findings").at(0).at("entries");
      EXPECT_EQ(concerned.size(), 52U) << c.what;
    }
    if (c.cut) {
      EXPECT_EQ(doc.at("check").at("findings").at(0).at("entries"), json::array({26})) << c.what;
    }
  }
}

TEST(TamorMessagesJson, PreviewHoldsTheScreenTheTableTheMessagesAndTheEnding) {
  FakeDisk disk;
  PutSampleGame(disk);
  ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);  // the preview shows a second run
  const Result text = Inspect(disk, {"--preview", "g"});
  const Result js = Inspect(disk, {"--preview", "--json", "g"});
  ASSERT_EQ(js.status, 0);
  const json doc = json::parse(js.out);
  const json& p = doc["preview"];

  // Rebuilt with the indent of four blanks, and none on empty lines, that EntriesText uses too.
  std::string screen, table;
  for (const json& l : p["screen"]) {
    const std::string s = l;
    screen += (s.empty() ? "" : "    " + s) + "\n";
  }
  for (const json& l : p["sighting_table_lines"]) {
    const std::string s = l;
    table += (s.empty() ? "" : "    " + s) + "\n";
  }
  // Searched for as one block, so the order of the two sections and the blank lines between them
  // are checked along with their lines.
  EXPECT_NE(text.out.find("\nScreen:\n" + screen + "\nSighting table:\n" + table + "\n"),
            std::string::npos)
      << text.out;
  // The run made first left 26 entries, so the 26 previewed ones are numbered from 26 + 1 to 26 +
  // 26. The ending has to follow the last message directly.
  EXPECT_NE(text.out.find("Messages the run would post: 26, as entries 27 to 52\n" +
                          EntriesText(p["messages"]) + "\nEnding: complete\n"),
            std::string::npos);
  EXPECT_EQ(p["first_entry"], 27);
  EXPECT_EQ(p["ending"], "complete");
  EXPECT_EQ(p["run_status"], 0);
  EXPECT_EQ(doc["exit_status"], 0);
  // A row has eleven places, one for each race from 1 on. The places that hold neither 0 nor 999
  // are 4, 123, 200, 310 and 450: five, as many as the sighting lines the render test counts in
  // this game's map.
  EXPECT_EQ(
      p["sighting_table"],
      json::parse(R"([{"gate":1,"owner":99,"seen_by":[999,4,999,999,999,999,999,999,999,999,999]},
                            {"gate":5,"owner":7,"seen_by":[0,0,123,0,0,0,0,0,0,0,0]},
                            {"gate":12,"owner":3,"seen_by":[0,0,0,0,0,0,200,0,310,0,0]},
                            {"gate":20,"owner":2,"seen_by":[0,450,0,0,0,0,0,0,0,0,0]}])"));

  // A fatal ending: the same status, the fatal line.
  FakeDisk failing;
  PutSampleGame(failing);
  // The read of UFO.HST fails with error 57, the number that both the fatal line and the
  // diagnostic line below must carry.
  failing.faults.push_back(tamor::testing::FaultOn(DiskOp::kRead, "UFO.HST", 57));
  const Result fatal = Inspect(failing, {"--json", "--preview", "g"});
  EXPECT_EQ(fatal.status, 1);
  const json f = json::parse(fatal.out);
  EXPECT_EQ(f["preview"]["ending"], "fatal");
  EXPECT_EQ(f["preview"]["fatal_line"], "*** Unrecoverable Error:  57  0 ");
  EXPECT_EQ(f["preview"]["diagnostic_lines"],
            json::array({"tamor: G\\UFO.HST: device failure (error 57)"}));
  // The run ends before it has a table or messages. The document still holds both keys, as empty
  // arrays, so a reader need not test for them.
  EXPECT_EQ(f["preview"]["sighting_table"], json::array());
  EXPECT_EQ(f["preview"]["messages"], json::array());
  EXPECT_EQ(f["exit_status"], 1);
}

TEST(TamorMessagesJson, AnyBytesOfANameGiveValidJson) {
  FakeDisk disk;
  // The disk knows the directory by its upper-case name with a backslash, while the command below
  // is given a small g. The byte E9 is the same in both, and alone it is not valid UTF-8.
  const std::string dir = "G\xe9\x01\"\\";
  // Two bytes of Count and one pointer of 8 bytes make the 10 bytes that the text report gives.
  // The pointer is for race 3, at position 1, with length 3.
  disk.files[dir + "MESSPNT.EXT"].bytes =
      tamor::testing::Int16Bytes(1) + tamor::testing::MessagePointer(3, 1, 3);
  // The length is given because the text starts with a NUL, at which a plain C string would end.
  disk.files[dir + "MESS.EXT"].bytes = std::string("\x00\xff\x1a", 3);
  const Result r = Inspect(disk, {"--json", "g\xe9\x01\""});
  ASSERT_TRUE(json::accept(r.out)) << r.out;
  const json doc = json::parse(r.out);
  EXPECT_EQ(doc.at("game_dir"), "g\xc3\xa9\x01\"");
  EXPECT_EQ(doc.at("game_dir_shown"), "G\xc3\xa9\x01\"\\");
  ASSERT_TRUE(doc.contains("entries") && doc.at("entries").size() == 1) << r.out;
  // Each stored byte is shown less 13: 00 gives -13, which is no character and stands as a code;
  // FF gives 242, written as the two UTF-8 bytes C3 B2; 1A gives 13, a carriage return, which ends
  // the line and leaves an empty one after it.
  EXPECT_EQ(doc.at("entries").at(0).at("lines"), json::array({"<-13>\xc3\xb2", ""}));

  // The text report decodes the same way, and shows the name's control
  // byte as a code rather than sending it to the terminal.
  const Result text = Inspect(disk, {"g\xe9\x01\""});
  EXPECT_EQ(text.out, GivenDir("g\xe9<1>\"") + "MESSPNT.EXT: 10 bytes, Count 1\n" +
                          GivenDir("g\xe9<1>\"") +
                          "MESS.EXT: 3 bytes\n"
                          "\nEntry 1: race 3, position 1, length 3\n"
                          "    <-13><242>\n"
                          "\n"
                          "\nCheck: consistent\n");
}

// ---- The map, with the real program.

TEST(TamorMessagesMap, WritesTheNamedFileOnlyAndNeverOverAnExistingOne) {
  Scratch scratch;
  CopySampleGame(scratch.work() / "sample_game");
  const auto game_before = Snapshot(scratch.work() / "sample_game");

  const Result r =
      scratch.Run(TAMOR_MESSAGES_BINARY, {"--preview", "--map", "run.svg", "sample_game"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out.starts_with("Preview of a run of tamor in sample_game (nothing is changed)"))
      << r.out;
  EXPECT_TRUE(Snapshot(scratch.work() / "sample_game") == game_before);
  const std::string svg = ReadFile((scratch.work() / "run.svg").string());
  EXPECT_TRUE(svg.starts_with("<?xml")) << svg.substr(0, 100);
  EXPECT_NE(svg.find("<title>TAMOR sightings: SAMPLE_GAME\\</title>"), std::string::npos);
  // The sighting of gate 12 for race 9, the 310 in the table of the preview test above.
  EXPECT_NE(svg.find("id=\"sight-12-9\""), std::string::npos);
  // The picture in docs/ is this map (made by the command CONTRIBUTING.md gives).
  EXPECT_EQ(svg, ReadFile((fs::path(TAMOR_SOURCE_DIR) / "docs" / "sample-game-map.svg").string()))
      << "docs/sample-game-map.svg is out of date: make it again as CONTRIBUTING.md says";
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(scratch.work())) ++entries;
  EXPECT_EQ(entries, 2U);  // the game and the map, nothing else

  // An existing file stays as it is, refused before the preview prints a
  // line, as text or JSON; --force replaces it.
  WriteFile((scratch.work() / "run.svg").string(), "mine");
  // Both spellings of the option, --map=FILE and --map FILE, are refused alike.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--preview", "--map=run.svg", "sample_game"},
        {"--preview", "--json", "--map", "run.svg", "sample_game"}}) {
    const Result again = scratch.Run(TAMOR_MESSAGES_BINARY, args);
    EXPECT_EQ(again.status, 2);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(WithoutCr(again.err),
              "tamor-messages: cannot write the map run.svg: the file exists (give --force to "
              "replace it)\n");
    EXPECT_EQ(ReadFile((scratch.work() / "run.svg").string()), "mine");
  }
  const Result forced = scratch.Run(TAMOR_MESSAGES_BINARY,
                                    {"--preview", "--map", "run.svg", "--force", "sample_game"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  // The same game gives the same bytes again, so the map can hold nothing that changes from run to
  // run, such as a time. The comparison with the picture in docs/ rests on this too.
  EXPECT_EQ(ReadFile((scratch.work() / "run.svg").string()), svg);

  // Into the game directory only when the path says so.
  const Result inside = scratch.Run(TAMOR_MESSAGES_BINARY, {"--preview", "--json", "--map",
                                                            "sample_game/map.svg", "sample_game"});
  // A name that is not one of the game's own files is allowed in the game directory, unlike those
  // of the next test.
  EXPECT_EQ(inside.status, 0) << inside.err;
  EXPECT_EQ(json::parse(inside.out)["preview"]["ending"], "complete");
  EXPECT_EQ(ReadFile((scratch.work() / "sample_game" / "map.svg").string()), svg);
}

TEST(TamorMessagesMap, NeverOneOfTheGameDirectorysFiles) {
  Scratch scratch;
  CopySampleGame(scratch.work() / "sample_game");
  // The run puts the queue files in place first, so that the targets naming them are files that
  // exist.
  const Result run = scratch.Run(TAMOR_BINARY, {"sample_game"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const auto game_before = Snapshot(scratch.work() / "sample_game");
  // Each spelling of a file that is there, one of a file that is not, and
  // the game directory reached by another path.
  for (const char* target :
       {"sample_game/ufo.hst", "sample_game/UFO.HST", "sample_game/Mess.Ext",
        "sample_game/messpnt.ext", "sample_game/tamor.log",
        "./sample_game/../sample_game/JGCONFIG.HST", "sample_game/SHIPXY.hst"}) {
    SCOPED_TRACE(target);
    // Without --force the answer is not that the file exists, and with it the file is not
    // replaced: this refusal comes before the question of --force.
    for (const bool force : {false, true}) {
      std::vector<std::string> args = {"--preview", "--map", target, "sample_game"};
      // Placed between --preview and --map. One place further on it would part --map from its file
      // name.
      if (force) args.insert(args.begin() + 1, "--force");
      const Result r = scratch.Run(TAMOR_MESSAGES_BINARY, args);
      EXPECT_EQ(r.status, 2) << r.err;
      EXPECT_EQ(r.out, "");
      // The message names the target as it was typed, even where it reaches the directory by a
      // roundabout path.
      EXPECT_EQ(WithoutCr(r.err), "tamor-messages: cannot write the map " + std::string(target) +
                                      ": one of the game directory's files, which change only "
                                      "through a run of tamor\n");
      EXPECT_TRUE(Snapshot(scratch.work() / "sample_game") == game_before);
    }
  }
}

TEST(TamorMessagesMap, NoMapWhenTheRunEndsBeforeItsSightings) {
  Scratch scratch;
  CopySampleGame(scratch.work() / "sample_game");
  fs::remove(scratch.work() / "sample_game" / "jgconfig.hst");
  const Result r =
      scratch.Run(TAMOR_MESSAGES_BINARY, {"--preview", "--map", "run.svg", "sample_game"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(WithoutCr(r.err),
            "tamor-messages: no map written to run.svg: the run would end before it computes its "
            "sightings\n");
  // The preview is still printed down to its ending. Only the map is missing, and the reason for
  // that goes to standard error.
  EXPECT_TRUE(r.out.ends_with(AsWritten("Ending: missing configuration\n"))) << r.out;
  EXPECT_FALSE(fs::exists(scratch.work() / "run.svg"));

  // The JSON document's exit status is the command's, the map's failure included.
  const Result js = scratch.Run(TAMOR_MESSAGES_BINARY,
                                {"--preview", "--json", "--map", "run.svg", "sample_game"});
  EXPECT_EQ(js.status, 2);
  EXPECT_EQ(json::parse(js.out)["exit_status"], 2) << js.out;
  EXPECT_FALSE(fs::exists(scratch.work() / "run.svg"));
}

}  // namespace
}  // namespace tamor::tamor_messages
