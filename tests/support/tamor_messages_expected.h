// What tamor-messages shows for the sample game, composed line by line, and
// the scratch directories its real binary runs in; shared by its tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ground/ascii_case.h"
#include "ground/version.h"
#include "support/fake_disk.h"
#include "support/host_records.h"
#include "support/pointer_file.h"
#include "support/process.h"
#include "support/run_harness.h"
#include "support/sample_game.h"
#include "tamor_messages/queue_command.h"
#include "tamor_messages/report_output.h"

namespace tamor::testing::tamor_messages {

// A report as the program writes it to standard output: on Windows every
// line ends in CR LF.
inline std::string AsWritten(const std::string& report) {
#ifdef _WIN32
  std::string ended;
  for (const char c : report) {
    if (c == '\n') ended += '\r';
    ended += c;
  }
  return ended;
#else
  return report;
#endif
}

using namespace std::string_literals;

namespace fs = std::filesystem;

struct Result {
  std::string out, err;
  int status = -1;
  bool timed_out = false;  // killed: it did not end within its limit
};

// tamor-messages run in the test process, on a FakeDisk.
inline Result Inspect(FakeDisk& disk, const std::vector<std::string>& args) {
  std::ostringstream out, err;
  tamor::tamor_messages::StreamOutput output(out);
  FixedClock clock;
  Result r;
  r.status = tamor::tamor_messages::RunTamorMessages(
      disk, clock, tamor::tamor_messages::ParseOptions(args), output, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// The sample game in a FakeDisk under "G\\", as a POSIX host names its files.
inline void PutSampleGame(FakeDisk& disk) {
  for (const auto& [name, bytes] : SampleGameFiles())
    disk.files["G\\" + AsciiUpperCase(name)].bytes = bytes;
}

// Every disk call from the `from`-th on opens, reads, measures or closes
// (none writes or removes), and no file is left open.
inline void ExpectOnlyReads(const FakeDisk& disk, std::size_t from = 0) {
  for (std::size_t k = from; k < disk.calls.size(); ++k) {
    const auto& call = disk.calls[k];
    EXPECT_TRUE(call.op == DiskOp::kOpen || call.op == DiskOp::kLength ||
                call.op == DiskOp::kRead || call.op == DiskOp::kClose)
        << call.name;
  }
  EXPECT_EQ(disk.OpenCount(), 0U);
  EXPECT_EQ(disk.unopened_handle_calls, 0U) << "a handle used after its close";
}

// Every entry under a directory, by relative path: the bytes and the
// modification time of each file.
inline std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(e.path(), dir).string();
    if (!e.is_regular_file()) {
      entries[name] = "<dir>";
      continue;
    }
    const auto mtime = fs::last_write_time(e.path()).time_since_epoch().count();
    entries[name] = std::to_string(mtime) + ":" + ReadFile(e.path().string());
  }
  return entries;
}

// The two message files of a game directory, as they hold it.
struct QueueBytes {
  std::string mess, pointers;
  bool operator==(const QueueBytes&) const = default;
};
inline QueueBytes QueueOf(const fs::path& game) {
  return {ReadFile((game / "mess.ext").string()), ReadFile((game / "messpnt.ext").string())};
}

// A temporary directory that a program runs in.
class Scratch {
 public:
  fs::path work() const { return dir_.path(); }

  Result Run(const std::string& binary, const std::vector<std::string>& args) const {
    const ProcessResult run = RunProgram(binary, args, dir_.path());
    if (run.timed_out)
      return {run.out, run.err + "[killed: it did not end within its limit]", -1, true};
    return {run.out, run.err, run.status};
  }

 private:
  TempDir dir_;
};

// A copy of the sample game of examples/sample_game made at `dir`; gives `dir`.
inline fs::path CopySampleGame(const fs::path& dir) {
  fs::copy(fs::path(TAMOR_SOURCE_DIR) / "examples" / "sample_game", dir);
  return dir;
}

// The same with the texts of another program queued: `first` bytes for
// race 4, then `second` bytes for race 9.
inline fs::path CopyQueuedSampleGame(const fs::path& dir, std::int16_t first, std::int16_t second) {
  CopySampleGame(dir);
  const QueuedTexts queued = OtherProgramsTexts(first, second);
  WriteFile((dir / "mess.ext").string(), queued.mess);
  WriteFile((dir / "messpnt.ext").string(), queued.pointers);
  return dir;
}

// Stored bytes: each character + 13, CR stored as 26.
inline std::string Stored(std::string_view text) { return Encoded(text); }

// A queue in game "G" of the given texts for race 1, each stored apart, one
// after another.
inline FakeDisk QueueOfTexts(const std::vector<std::string>& texts) {
  FakeDisk disk;
  std::string mess, pointers = Int16Bytes(static_cast<std::int16_t>(texts.size()));
  for (const std::string& text : texts) {
    const std::string stored = Stored(text);
    pointers += MessagePointer(1, static_cast<std::int32_t>(mess.size() + 1),
                               static_cast<std::int16_t>(stored.size()));
    mess += stored;
  }
  disk.files["G\\MESS.EXT"].bytes = mess;
  disk.files["G\\MESSPNT.EXT"].bytes = pointers;
  return disk;
}

struct Message {
  int race;
  std::vector<std::string> lines;
};

inline std::vector<std::string> Announcement() {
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

inline std::vector<std::string> AncientReport(const std::string& ship) {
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

inline std::vector<std::string> GateReport(const std::string& ship, const std::string& id,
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
inline std::vector<Message> SampleGameMessages() {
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

inline std::size_t StoredLength(const Message& m) {
  std::size_t length = m.lines.size() - 1;  // one CR between lines
  for (const std::string& line : m.lines) length += line.size();
  return length;
}

inline std::size_t TotalLength(const std::vector<Message>& messages) {
  std::size_t total = 0;
  for (const Message& m : messages) total += StoredLength(m);
  return total;
}

// The entries of one run's messages, each with its blank line before it,
// after `runs` earlier runs of the same messages.
inline std::string ExpectedEntries(const std::vector<Message>& messages, std::size_t runs,
                                   std::optional<int> race = std::nullopt) {
  std::string out;
  std::size_t position = 1 + runs * TotalLength(messages);
  for (std::size_t k = 0; k < messages.size(); ++k) {
    const Message& m = messages[k];
    if (!race || m.race == *race) {
      out += "\nEntry " + std::to_string(runs * messages.size() + k + 1) + ": race " +
             std::to_string(m.race) + ", position " + std::to_string(position) + ", length " +
             std::to_string(StoredLength(m)) + "\n";
      for (const std::string& line : m.lines) out += (line.empty() ? "" : "    " + line) + "\n";
    }
    position += StoredLength(m);
  }
  return out;
}

// The listing of messages posted one after another into empty files.
// A game directory as given, as tamor-messages names its files in it:
// "g" gives "g/MESS.EXT" (on Windows "g\\MESS.EXT").
inline std::string GivenDir(const std::string& typed) {
#ifdef _WIN32
  return typed + "\\";
#else
  return typed + "/";
#endif
}

inline std::string ExpectedListing(const std::string& dir, const std::vector<Message>& messages,
                                   std::optional<int> race = std::nullopt) {
  std::size_t for_race = 0;
  for (const Message& m : messages) {
    if (race && m.race == *race) ++for_race;
  }
  std::string out = dir + "MESSPNT.EXT: " + std::to_string(2 + 8 * messages.size()) +
                    " bytes, Count " + std::to_string(messages.size()) + "\n" + dir +
                    "MESS.EXT: " + std::to_string(TotalLength(messages)) + " bytes\n";
  if (race) {
    out += "Entries for race " + std::to_string(*race) + ": " + std::to_string(for_race) + " of " +
           std::to_string(messages.size()) + "\n";
  }
  return out + ExpectedEntries(messages, 0, race) + "\nCheck: consistent\n";
}

// The preview of a complete run of the sample game after `runs` runs, in
// the game directory given as `typed` (letters and digits): the heading
// names it so, the run's screen in the run's notation.
inline std::string ExpectedPreview(const std::string& typed, const std::vector<Message>& messages,
                                   std::size_t runs) {
  const std::string dashes = Dashes();
  std::string dir = typed;
  for (char& c : dir) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  dir += '\\';
  std::string out = "Preview of a run of tamor in " + typed + " (nothing is changed)\n\nScreen:\n";
  for (const std::string& line :
       {std::string(), "--------------------  TAMOR 2.1b  ------------------------"s, " "s,
        "   Give Jump Gate Visibility to your DOS VGAP Clients"s, std::string(9, ' ') + kCreditText,
        " "s, dashes, " "s, " Digesting " + dir + "UFO.HST", " Digesting " + dir + "SHIPXY.HST",
        " Figuring out visibility; range considered 81LY"s,
        " Logging table in " + dir + "TAMOR.LOG", " Processing messages in MESS/MESSPNT.EXT"s, " "s,
        dashes}) {
    out += (line.empty() ? "" : "    " + line) + "\n";
  }
  out +=
      "\nSighting table:\n"
      "     \n"
      "     JG Owner  1    2    3    4    5    6    7    8    9    A    B\n"
      "\n"
      "      1   99  999    4  999  999  999  999  999  999  999  999  999\n"
      "      5    7    0    0  123    0    0    0    0    0    0    0    0\n"
      "     12    3    0    0    0    0    0    0  200    0  310    0    0\n"
      "     20    2    0  450    0    0    0    0    0    0    0    0    0\n"
      "     \n"
      "\n";
  const std::size_t first = runs * messages.size() + 1;
  out += "Messages the run would post: " + std::to_string(messages.size()) + ", as entries " +
         std::to_string(first) + " to " + std::to_string(first + messages.size() - 1) + "\n";
  return out + ExpectedEntries(messages, runs) + "\nEnding: complete\n";
}

// Every file's bytes, by name.
inline std::map<std::string, std::string> FileBytes(const FakeDisk& disk) {
  std::map<std::string, std::string> bytes;
  for (const auto& [name, file] : disk.files) bytes[name] = file.bytes;
  return bytes;
}

}  // namespace tamor::testing::tamor_messages
