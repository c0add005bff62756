// tamor-messages: the listing of a queue, the check of the pair, and the
// files it must leave alone.
#include "tamor_messages/queue_command.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "run/version.h"
#include "support/fake_disk.h"
#include "support/host_records.h"
#include "support/process.h"
#include "support/run_harness.h"
#include "support/sample_game.h"

namespace tamor::tamor_messages {
namespace {

namespace fs = std::filesystem;
using tamor::testing::FakeDisk;
using tamor::testing::Int16Bytes;
using tamor::testing::MessagePointer;
using tamor::testing::ProcessResult;
using tamor::testing::ReadFile;
using tamor::testing::RunProgram;
using tamor::testing::TempDir;
using tamor::testing::WriteFile;

// Common outcome of both ways to run a program here, in process through Inspect or as a real
// binary through Scratch::Run. The status stays -1 until a run fills it in.
struct Result {
  std::string out, err;
  int status = -1;
};

// Runs the inspector in process against the fake disk. Output and errors go to separate streams,
// so a test can compare each one whole.
Result Inspect(FakeDisk& disk, const std::vector<std::string>& args) {
  std::ostringstream out, err;
  Result r;
  r.status = RunTamorMessages(disk, args, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// ---- The messages a run of the sample game posts, composed line by line.

struct Message {
  int race;
  std::vector<std::string> lines;
};

// The same text goes to every race, so these messages differ only in their race number and
// position. The empty strings are real lines and each still costs a CR in the stored text.
std::vector<std::string> Announcement() {
  return {"<<< Jump Gate Visibility >>>",
          "",
          ">>>  TAMOR 2.1b  <<<",
          "   Public Domain",
          "",
          "Enemy Jump Gates",
          "are no longer invisible to DOS Clients",
          "",
          "Opponent's 'short cuts' will be visible",
          "if not beyond 81LY far away a ship of us",
          "",
          kCreditText};
}

// The ship number is pasted in as text, so its width changes the stored length: the report with
// ship "4" is two bytes shorter than one with "999", and every later position moves up by two.
std::vector<std::string> AncientReport(const std::string& ship) {
  return {"<<< Jump Gate Details >>>",
          "",
          "",
          "From: ship ID#  " + ship,
          "",
          "Your host has configured the Ancient",
          ">>>  ID#  1  <<<",
          "",
          "It is steadly located at ( 1500, 2000)",
          "",
          "and it cannot be destroyed in any way!"};
}

// The values come in as finished text, so the caller decides the spacing inside them, as in "(
// 1234, 2345)". Each character counts towards the stored length and therefore towards the
// positions of the messages that follow.
std::vector<std::string> GateReport(const std::string& ship, const std::string& id,
                                    const std::string& at, const std::string& owner) {
  return {"<<< Jump Gate Details >>>",
          "",
          "",
          "From: ship ID#  " + ship,
          "",
          "We have flushed out another Jump Gate",
          ">>>  ID#  " + id + "  <<<",
          "",
          "It seems to be located at " + at,
          "",
          "Reliable source assures us",
          "it was created by race:  " + owner};
}

// In the order of posting: the announcement to races 1 to 11, the ancient
// gate to races 1 to 11 (race 2's ship 4 stands near it), gate 5 to race 3,
// gate 12 to races 7 and 9, gate 20 to race 2.
std::vector<Message> SampleGameMessages() {
  // The order is part of the expectation, since entry numbers and positions both follow from it.
  // The 26 messages make a pointer file of 2 + 8 * 26 = 210 bytes.
  std::vector<Message> messages;
  for (int race = 1; race <= 11; ++race) messages.push_back({race, Announcement()});
  for (int race = 1; race <= 11; ++race) {
    messages.push_back({race, AncientReport(race == 2 ? "4" : "999")});
  }
  messages.push_back({3, GateReport("123", "5", "( 1234, 2345)", "7")});
  messages.push_back({7, GateReport("200", "12", "( 2600, 1400)", "3")});
  messages.push_back({9, GateReport("310", "12", "( 2600, 1400)", "3")});
  messages.push_back({2, GateReport("450", "20", "( 3000, 3000)", "2")});
  return messages;
}

// Counts the bytes a message takes in MESS.EXT. No CR follows the last line, so the lines "AB", ""
// and "C" are stored as 3 characters and 2 CRs, 5 bytes in all.
std::size_t StoredLength(const Message& m) {
  std::size_t length = m.lines.size() - 1;  // one CR between lines
  for (const std::string& line : m.lines) length += line.size();
  return length;
}

// The listing of messages posted one after another into empty files.
std::string ExpectedListing(const std::string& dir, const std::vector<Message>& messages,
                            std::optional<int> race = std::nullopt) {
  // Totals are taken over all messages before anything is written, because the header lines come
  // first. The file sizes and Count describe the whole queue even when a race is given; only
  // for_race depends on the filter.
  std::size_t total = 0, for_race = 0;
  for (const Message& m : messages) {
    total += StoredLength(m);
    if (race && m.race == *race) ++for_race;
  }
  // The pointer file holds a 2-byte Count and then 8 bytes per entry. The directory must already
  // end in its separator, since the file name is appended directly.
  std::string out = dir + "MESSPNT.EXT: " + std::to_string(2 + 8 * messages.size()) +
                    " bytes, Count " + std::to_string(messages.size()) + "\n" + dir +
                    "MESS.EXT: " + std::to_string(total) + " bytes\n";
  if (race) {
    out += "Entries for race " + std::to_string(*race) + ": " + std::to_string(for_race) +
           " of " + std::to_string(messages.size()) + "\n";
  }
  // Positions are 1-based: the first text starts at 1, and each following one starts right after
  // the text before it.
  std::size_t position = 1;
  for (std::size_t k = 0; k < messages.size(); ++k) {
    const Message& m = messages[k];
    if (!race || m.race == *race) {
      // The entry number is the place in the whole queue, not among the entries shown. For race 2
      // in the sample game the listing therefore shows entries 2, 13 and 26.
      out += "\nEntry " + std::to_string(k + 1) + ": race " + std::to_string(m.race) +
             ", position " + std::to_string(position) + ", length " +
             std::to_string(StoredLength(m)) + "\n";
      // An empty line is printed as a bare newline without the four spaces of indentation.
      for (const std::string& line : m.lines) out += (line.empty() ? "" : "    " + line) + "\n";
    }
    // This stands outside the filter on purpose: a message that is not shown still takes up its
    // bytes, and skipping it here would give later entries wrong positions.
    position += StoredLength(m);
  }
  // Texts laid end to end from position 1 leave no gap, overlap or excess, so the verdict is the
  // same with or without a race.
  return out + "\nCheck: consistent\n";
}

// ---- Real programs in scratch directories.

// Every entry under a directory, by relative path, with the bytes of files.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  // Keyed by relative path, so two snapshots compare equal whatever order the directory is walked
  // in. Directories get a marker in place of bytes, which makes a newly created empty directory
  // show up too.
  std::map<std::string, std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(e.path(), dir).string();
    entries[name] = e.is_regular_file() ? ReadFile(e.path().string()) : "<dir>";
  }
  return entries;
}

// A temporary directory that a program runs in.
class Scratch {
 public:
  fs::path work() const { return dir_.path(); }

  Result Run(const std::string& binary, const std::vector<std::string>& args) const {
    // The program runs with the scratch directory as its working directory, so a relative argument
    // such as "sample_game" is looked up there. The braces below fill Result in member order: out,
    // err, status.
    const ProcessResult run = RunProgram(binary, args, dir_.path());
    return {run.out, run.err, run.status};
  }

 private:
  TempDir dir_;
};

TEST(Inspector, ListsTheSampleGameAfterARun) {
  Scratch scratch;
  const fs::path game = scratch.work() / "sample_game";
  fs::copy(fs::path(TAMOR_SOURCE_DIR) / "examples" / "sample_game", game);
  // The game has to run first, as it posts the messages that are to be listed. Without a
  // successful run the rest would mean nothing, hence ASSERT rather than EXPECT.
  ASSERT_EQ(scratch.Run(TAMOR_BINARY, {"sample_game"}).status, 0);
  // Taken after the game run and before the inspector, so that a difference later on can only come
  // from the inspector.
  const auto before = Snapshot(scratch.work());

  const Result r = scratch.Run(TAMOR_MESSAGES_BINARY, {"sample_game"});
  EXPECT_EQ(r.out, ExpectedListing("SAMPLE_GAME\\", SampleGameMessages()));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, kConsistent);
  EXPECT_TRUE(Snapshot(scratch.work()) == before) << "the inspector changed the game directory";
}

TEST(Inspector, RaceLimitsTheListingToThatRaceOnly) {
  FakeDisk disk;
  for (const auto& [name, bytes] : tamor::testing::SampleGameFiles()) {
    std::string upper = name;
    // The fake disk's files are stored here under upper-case names. The cast to unsigned char is
    // needed because std::toupper is undefined for negative values other than EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    disk.files["G\\" + upper].bytes = bytes;
  }
  ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
  const auto files_after_run = disk.files.size();
  const std::string pointer = disk.Bytes("G\\MESSPNT.EXT");
  const std::string text = disk.Bytes("G\\MESS.EXT");
  // Drops the calls made by the game run, which also writes. What is recorded from here on belongs
  // to the two inspections below.
  disk.calls.clear();

  const Result r = Inspect(disk, {"--race", "2", "g"});
  EXPECT_EQ(r.out, ExpectedListing("G\\", SampleGameMessages(), 2));
  EXPECT_EQ(r.status, kConsistent);
  // A race without messages is a valid request: the header says 0 of 26 and no entry follows. This
  // call also covers the --race=N form and an option placed after the directory.
  EXPECT_EQ(Inspect(disk, {"g", "--race=12"}).out, ExpectedListing("G\\", SampleGameMessages(), 12));

  // Read only: opened, measured, read and closed, nothing else.
  for (const auto& call : disk.calls) {
    EXPECT_TRUE(call.op == DiskOp::kOpen || call.op == DiskOp::kLength ||
                call.op == DiskOp::kRead || call.op == DiskOp::kClose)
        << call.name;
  }
  // Each handle opened by the two inspections has been closed again.
  EXPECT_EQ(disk.OpenCount(), 0U);
  EXPECT_EQ(disk.files.size(), files_after_run);
  EXPECT_EQ(disk.Bytes("G\\MESSPNT.EXT"), pointer);
  EXPECT_EQ(disk.Bytes("G\\MESS.EXT"), text);
}

TEST(Inspector, RaceLeavesTheCheckWhole) {
  FakeDisk disk;
  // MessagePointer takes race, position and length. The file is 2 + 2 * 8 = 18 bytes, and entry 2
  // claims positions 3 to 3 + 9 - 1 = 11 of a 4-byte text.
  disk.files["G\\MESSPNT.EXT"].bytes =
      Int16Bytes(2) + MessagePointer(5, 1, 2) + MessagePointer(3, 3, 9);
  disk.files["G\\MESS.EXT"].bytes = "NOPQ";  // "AB" for race 5, then too little for race 3
  const Result r = Inspect(disk, {"--race", "5", "g"});
  EXPECT_EQ(r.out,
            "G\\MESSPNT.EXT: 18 bytes, Count 2\n"
            "G\\MESS.EXT: 4 bytes\n"
            "Entries for race 5: 1 of 2\n"
            "\n"
            "Entry 1: race 5, position 1, length 2\n"
            "    AB\n"
            "\n"
            "Check: 1 finding\n"
            "entry 2: positions 3 to 11 run past the end of MESS.EXT (4 bytes)\n");
  // The damaged entry belongs to race 3 while only race 5 is listed. The filter narrows the
  // listing but neither the findings nor the status.
  EXPECT_EQ(r.status, kInconsistent);
}

// Stored bytes: each character + 13, CR stored as 26.
std::string Stored(const std::string& text) {
  std::string s = text;
  // Goes through unsigned char so that codes above 127 are not taken as negative. For example 'A',
  // 65, becomes 78, which is 'N'.
  for (char& c : s) c = static_cast<char>(static_cast<unsigned char>(c) + 13);
  return s;
}

TEST(Inspector, ListsDamagedEntriesAsFarAsTheFilesHoldThem) {
  FakeDisk disk;
  // Entry 1: a tab, a code above 126 and a stored byte below 13; entry 2 an
  // empty line and a text cut off by the end of MESS.EXT; entry 3 no text;
  // entry 4 is claimed by Count but absent.
  const std::string text = Stored("A\tB\r\r") + std::string("\xe0\x05", 2) + Stored("Hi\r\rthere");
  // Entry 2 claims positions 8 to 27, of which only 8 to 16 exist; those 9 bytes are still listed.
  // Entry 3 points inside entry 1, but with length 0 it covers no byte and so causes no overlap.
  disk.files["G\\MESSPNT.EXT"].bytes = Int16Bytes(4) + MessagePointer(1, 1, 7) +
                                       MessagePointer(2, 8, 20) + MessagePointer(3, 5, 0);
  disk.files["G\\MESS.EXT"].bytes = text;
  const Result r = Inspect(disk, {"g"});
  EXPECT_EQ(r.out,
            "G\\MESSPNT.EXT: 26 bytes, Count 4\n"
            "G\\MESS.EXT: 16 bytes\n"
            "\n"
            "Entry 1: race 1, position 1, length 7\n"
            "    A<9>B\n"
            "\n"
            "    <211><-8>\n"
            "\n"
            "Entry 2: race 2, position 8, length 20\n"
            "    Hi\n"
            "\n"
            "    there\n"
            "\n"
            "Entry 3: race 3, position 5, length 0\n"
            "\n"
            "Check: 3 findings\n"
            "MESSPNT.EXT is 26 bytes long, Count 4 needs 34: entry 4 is missing\n"
            "entry 2: positions 8 to 27 run past the end of MESS.EXT (16 bytes)\n"
            "entry 3: length 0, no text\n");
  EXPECT_EQ(r.status, kInconsistent);
}

// Compares the closing check with the complete list of findings, so a surplus finding or a changed
// order fails as well. Findings on the pointer file come first, then those on single entries, and
// unclaimed bytes of MESS.EXT come last.
TEST(Inspector, FindsEachKindOfInconsistency) {
  struct Case {
    const char* what;
    std::string pointer, text;
    std::vector<std::string> findings;  // none: consistent
  };
  // Ten stored bytes, none of them 26, so no text breaks into lines. Only the positions matter
  // here, and the decoded text is not compared.
  const std::string ten = "0123456789";
  // Some cases guard against shortcuts. The largest position plus its length exceeds 32 bits, so
  // the end must not wrap. With one long text over two short ones, the order by position is
  // entries 2, 3, 1; comparing neighbours alone would miss that 1 and 2 overlap. Overlaps are
  // reported by entry number, not by position. An entry with length 0 at position 11 gets only the
  // length finding, and a text running past the end still claims the bytes that exist.
  const Case cases[] = {
      {"one entry for the whole text", Int16Bytes(1) + MessagePointer(4, 1, 10), ten, {}},
      {"an empty queue", Int16Bytes(0), "", {}},
      {"Count beyond the entries",
       Int16Bytes(4) + MessagePointer(1, 1, 5) + MessagePointer(2, 6, 5),
       ten,
       {"MESSPNT.EXT is 18 bytes long, Count 4 needs 34: entries 3 to 4 are missing"}},
      {"entries beyond Count",
       Int16Bytes(1) + MessagePointer(1, 1, 5) + MessagePointer(2, 6, 5),
       ten,
       {"MESSPNT.EXT is 18 bytes long, Count 1 needs 10: 8 bytes lie beyond entry 1",
        "MESS.EXT positions 6 to 10 (5 bytes) belong to no entry"}},
      {"a part of an entry", Int16Bytes(1) + MessagePointer(1, 1, 10) + "\x01", ten,
       {"MESSPNT.EXT is 11 bytes long, Count 1 needs 10: 1 byte lies beyond entry 1"}},
      {"a negative Count", Int16Bytes(-2) + MessagePointer(1, 1, 10), ten,
       {"MESSPNT.EXT has Count -2, below 0",
        "MESS.EXT positions 1 to 10 (10 bytes) belong to no entry"}},
      {"no room for Count", "\x01", "",
       {"MESSPNT.EXT is 1 byte long, too short to hold Count"}},
      {"an empty pointer file", "", "", {"MESSPNT.EXT is 0 bytes long, too short to hold Count"}},
      {"position 0",
       Int16Bytes(2) + MessagePointer(1, 0, 4) + MessagePointer(2, 1, 10),
       ten,
       {"entry 1: position 0 lies before the first byte of MESS.EXT"}},
      {"a negative position", Int16Bytes(1) + MessagePointer(1, -70000, 10), ten,
       {"entry 1: position -70000 lies before the first byte of MESS.EXT",
        "MESS.EXT positions 1 to 10 (10 bytes) belong to no entry"}},
      {"a negative length and a zero length",
       Int16Bytes(3) + MessagePointer(1, 1, 10) + MessagePointer(2, 3, -4) +
           MessagePointer(3, 11, 0),
       ten,
       {"entry 2: length -4, no text", "entry 3: length 0, no text"}},
      {"a text beyond the end",
       Int16Bytes(2) + MessagePointer(1, 1, 10) + MessagePointer(2, 11, 3),
       ten,
       {"entry 2: position 11 lies beyond the end of MESS.EXT (10 bytes)"}},
      {"a text across the end", Int16Bytes(1) + MessagePointer(1, 1, 12), ten,
       {"entry 1: positions 1 to 12 run past the end of MESS.EXT (10 bytes)"}},
      {"the largest position",
       Int16Bytes(2) + MessagePointer(1, 1, 10) + MessagePointer(2, 2147483647, 32767),
       ten,
       {"entry 2: position 2147483647 lies beyond the end of MESS.EXT (10 bytes)"}},
      {"two entries sharing one byte",
       Int16Bytes(2) + MessagePointer(1, 1, 6) + MessagePointer(2, 6, 5),
       ten,
       {"entries 1 and 2 overlap at positions 6 to 6"}},
      {"one text posted for two races",
       Int16Bytes(3) + MessagePointer(1, 6, 5) + MessagePointer(2, 1, 5) +
           MessagePointer(3, 6, 5),
       ten,
       {"entries 1 and 3 overlap at positions 6 to 10"}},
      {"one long text over two short ones",
       Int16Bytes(3) + MessagePointer(1, 6, 2) + MessagePointer(2, 1, 10) +
           MessagePointer(3, 3, 2),
       ten,
       {"entries 1 and 2 overlap at positions 6 to 7",
        "entries 2 and 3 overlap at positions 3 to 4"}},
      {"texts that touch do not overlap",
       Int16Bytes(2) + MessagePointer(1, 1, 5) + MessagePointer(2, 6, 5),
       ten,
       {}},
      {"bytes before, between and after the texts",
       Int16Bytes(2) + MessagePointer(1, 3, 2) + MessagePointer(2, 6, 2),
       ten,
       {"MESS.EXT positions 1 to 2 (2 bytes) belong to no entry",
        "MESS.EXT positions 5 to 5 (1 byte) belong to no entry",
        "MESS.EXT positions 8 to 10 (3 bytes) belong to no entry"}},
      {"texts without an index", Int16Bytes(0), ten,
       {"MESS.EXT positions 1 to 10 (10 bytes) belong to no entry"}},
      {"a single unreferenced byte", Int16Bytes(1) + MessagePointer(1, 1, 9), ten,
       {"MESS.EXT positions 10 to 10 (1 byte) belong to no entry"}},
  };
  for (const Case& c : cases) {
    // A fresh disk for each case, so no file or recorded call carries over.
    FakeDisk disk;
    disk.files["G\\MESSPNT.EXT"].bytes = c.pointer;
    disk.files["G\\MESS.EXT"].bytes = c.text;
    const Result r = Inspect(disk, {"g"});
    std::string check = "\nCheck: consistent\n";
    if (!c.findings.empty()) {
      check = "\nCheck: " + std::to_string(c.findings.size()) +
              (c.findings.size() == 1 ? " finding\n" : " findings\n");
      for (const std::string& f : c.findings) check += f + "\n";
    }
    // Takes the last occurrence and compares everything up to the end of the output, so nothing
    // may follow the findings. The assertion comes before substr, which would throw on npos.
    const std::size_t at = r.out.rfind("\nCheck: ");
    ASSERT_NE(at, std::string::npos) << c.what;
    EXPECT_EQ(r.out.substr(at), check) << c.what;
    EXPECT_EQ(r.status, c.findings.empty() ? kConsistent : kInconsistent) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
  }
}

// Uses the real binary on real directories, since the point is how errors of the host's file
// system are turned into the numbered messages.
TEST(Inspector, UnreadableFilesExitTwoAndNothingIsCreated) {
  struct Case {
    const char* what;
    // A name ending in "/" is created as a directory instead of a file.
    std::vector<std::string> present;  // files made in the game directory
    std::vector<std::string> args;
    std::string err;
  };
  // With both files absent the message names MESSPNT.EXT, so that one is reported first. The file
  // made as "messpnt.ext" is found under its upper-case name, as the complaint then moves on to
  // MESS.EXT. A missing file in an existing directory gives error 53, a missing directory error
  // 76.
  const Case cases[] = {
      {"neither file", {}, {"game"},
       "tamor-messages: cannot read GAME\\MESSPNT.EXT: file not found (error 53)\n"},
      {"no text file", {"messpnt.ext"}, {"game"},
       "tamor-messages: cannot read GAME\\MESS.EXT: file not found (error 53)\n"},
      {"no pointer file", {"mess.ext"}, {"game"},
       "tamor-messages: cannot read GAME\\MESSPNT.EXT: file not found (error 53)\n"},
      {"no such directory", {}, {"game/lost"},
       "tamor-messages: cannot read GAME/LOST\\MESSPNT.EXT: path not found (error 76)\n"},
      {"a drive letter", {}, {"c:\\game"},
       "tamor-messages: cannot read C:\\GAME\\MESSPNT.EXT: device unavailable (error 68)\n"},
      {"a directory in place of the text file", {"messpnt.ext", "mess.ext/"}, {"game"},
       "tamor-messages: cannot read GAME\\MESS.EXT: path/file access error (error 75)\n"},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    const fs::path game = scratch.work() / "game";
    fs::create_directory(game);
    for (const std::string& name : c.present) {
      if (name.ends_with("/")) {
        fs::create_directory(game / name.substr(0, name.size() - 1));
      } else {
        // A pointer file with Count 0 and an empty text file are each valid, so the failure can
        // only come from the other file.
        WriteFile((game / name).string(), name == "messpnt.ext" ? Int16Bytes(0) : "");
      }
    }
    const auto before = Snapshot(scratch.work());
    const Result r = scratch.Run(TAMOR_MESSAGES_BINARY, c.args);
    EXPECT_EQ(r.status, kUnreadable) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    // Even when the pointer file can be read, nothing is listed before the text file has proved
    // readable too.
    EXPECT_EQ(r.out, "") << c.what;
    // Looking for a missing file must not leave an empty one behind, nor may it change those
    // present.
    EXPECT_TRUE(Snapshot(scratch.work()) == before) << c.what << ": a file was created";
  }
}

TEST(Inspector, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // Words that are not options are joined with a space into one directory name, and "--" ends the
  // options, so "--race" after it is a directory. In {"--race", "3"} the 3 is used up as the race
  // number, which leaves no directory. The value 40000 is refused in the same words as "x",
  // although it is a number.
  const Case cases[] = {
      {{"game", "7"}, kConsistent, ""},   // the directory "GAME 7\"
      {{"--race", "1", "game", "7"}, kConsistent, ""},
      {{"--", "--race"}, kConsistent, ""},  // the directory "--RACE\"
      {{"--race"}, kUnreadable, "tamor-messages: --race needs a race number (try --help)\n"},
      {{"--race", "x", "game"}, kUnreadable,
       "tamor-messages: --race needs a race number, not \"x\" (try --help)\n"},
      {{"--race=40000", "game"}, kUnreadable,
       "tamor-messages: --race needs a race number, not \"40000\" (try --help)\n"},
      {{"--race=", "game"}, kUnreadable,
       "tamor-messages: --race needs a race number, not \"\" (try --help)\n"},
      {{}, kUnreadable, "tamor-messages: no game directory given (try --help)\n"},
      {{"--race", "3"}, kUnreadable, "tamor-messages: no game directory given (try --help)\n"},
      {{"--list", "game"}, kUnreadable, "tamor-messages: unknown option --list (try --help)\n"},
  };
  for (const Case& c : cases) {
    FakeDisk disk;
    // Both directories hold an empty queue in every case. A wrongly joined name would find no
    // files and end as unreadable, and a bad option let through would give a different error text.
    for (const char* dir : {"GAME 7\\", "--RACE\\"}) {
      disk.files[std::string(dir) + "MESSPNT.EXT"].bytes = Int16Bytes(0);
      disk.files[std::string(dir) + "MESS.EXT"].bytes = "";
    }
    const Result r = Inspect(disk, c.args);
    // The arguments serve as the label of a failed case, as these cases carry no description.
    std::string label;
    for (const std::string& a : c.args) label += a + " ";
    EXPECT_EQ(r.status, c.status) << label;
    EXPECT_EQ(r.err, c.err) << label;
  }

  // This disk is empty, so success shows that --help wins over the directory given before it. The
  // last check confirms that the disk is not touched at all.
  FakeDisk disk;
  const Result help = Inspect(disk, {"game", "--help"});
  EXPECT_EQ(help.status, kConsistent);
  EXPECT_TRUE(help.out.starts_with("Usage: tamor-messages [--race N] GAMEDIR\n")) << help.out;
  EXPECT_TRUE(disk.calls.empty());
}

}  // namespace
}  // namespace tamor::tamor_messages
