// The whole run on arbitrary host and message files in the in-memory disk:
// it ends in exactly one of its three endings, and the message files only
// grow by whole posts: their old bytes stay, and every entry added points at
// a complete text of its own, one after another.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "run_input.h"
#include "support/fake_disk.h"
#include "support/run_harness.h"

namespace {

using tamor::fuzzing::GameFiles;
using tamor::testing::SplitLines;

[[noreturn]] void Fail(const std::string& why, const std::string& screen) {
  std::fprintf(stderr, "run_fuzz: %s\n--- screen:\n%s---\n", why.c_str(), screen.c_str());
  std::abort();
}

bool StartsWith(const std::string& s, const std::string& head) {
  return s.compare(0, head.size(), head) == 0;
}

unsigned Field(const std::string& bytes, std::size_t at, std::size_t width) {
  unsigned value = 0;
  for (std::size_t b = 0; b < width; ++b) {
    const unsigned char c = at + b < bytes.size() ? static_cast<unsigned char>(bytes[at + b]) : 0;
    value |= static_cast<unsigned>(c) << (8 * b);
  }
  return value;
}

int Int16(const std::string& bytes, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(Field(bytes, at, 2)));
}

std::string Encoded(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) + 13);
  return out;
}

enum class Ending { kComplete, kMissingConfig, kFatal };

Ending CheckEnding(const tamor::testing::RunResult& result, const std::string& log) {
  const std::vector<std::string> screen = SplitLines(result.screen, "\n");
  const std::string& s = result.screen;
  if (screen.size() < 3 || screen[screen.size() - 2] != " " ||
      screen.back() != std::string(57, '-')) {
    Fail("the screen does not end with the closing lines", s);
  }
  const std::string& last = screen[screen.size() - 3];
  std::size_t fatal_lines = 0;
  for (const std::string& line : screen)
    fatal_lines += StartsWith(line, "*** Unrecoverable Error: ");
  if (StartsWith(last, "*** Unrecoverable Error: ")) {
    if (result.status != 1) Fail("fatal ending with status " + std::to_string(result.status), s);
    if (fatal_lines != 1 || last.size() < 30 || last.compare(last.size() - 4, 4, "  0 ") != 0) {
      Fail("malformed fatal line", s);
    }
    return Ending::kFatal;
  }
  if (fatal_lines != 0) Fail("a fatal line in another ending", s);
  if (result.status != 0)
    Fail("status " + std::to_string(result.status) + " without a fatal line", s);
  if (last == " no reasons to run TAMOR") {
    if (screen[screen.size() - 4] != " Jump Gate configuration does not exist,")
      Fail("half a missing-configuration ending", s);
    return Ending::kMissingConfig;
  }
  if (last != " Processing messages in MESS/MESSPNT.EXT") Fail("no ending recognised", s);
  const std::vector<std::string> log_lines = SplitLines(log, "\r\n");
  if (log_lines.empty() || !StartsWith(log_lines.back(), " Total sent messages:")) {
    Fail("complete run without the total in its log", s);
  }
  return Ending::kComplete;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const GameFiles input = tamor::fuzzing::DecodeInput(data, size);
  tamor::testing::FakeDisk disk;
  tamor::fuzzing::PutFiles(input, disk);
  const tamor::testing::RunResult result = tamor::testing::RunOn(disk, "G");
  const std::string& s = result.screen;
  if (disk.OpenCount() != 0) Fail("files left open", s);
  const std::string log = disk.Exists("G\\TAMOR.LOG") ? disk.Bytes("G\\TAMOR.LOG") : "";
  const Ending ending = CheckEnding(result, log);

  // Host files are only read (a missing UFO.HST or SHIPXY.HST may be created empty).
  for (std::size_t k = 0; k < 3; ++k) {
    const std::string name = tamor::fuzzing::kFileNames[k];
    if (input[k] ? disk.Bytes(name) != *input[k]
                 : (disk.Exists(name) && !disk.Bytes(name).empty())) {
      Fail(name + " changed", s);
    }
  }

  const std::string mess_name = tamor::fuzzing::kFileNames[3];
  const std::string pointer_name = tamor::fuzzing::kFileNames[4];
  const std::string old_mess = input[3].value_or("");
  const std::string old_pointers = input[4].value_or("");
  if (!disk.Exists(mess_name)) {
    if (input[3] || ending == Ending::kComplete) Fail("MESS.EXT is gone", s);
    return 0;
  }
  const std::string mess = disk.Bytes(mess_name);
  if (!StartsWith(mess, old_mess)) Fail("old bytes of MESS.EXT lost", s);
  if (mess.size() == old_mess.size()) {
    // No text was written: the pointer file is as it was.
    const bool same = input[4]
                          ? disk.Exists(pointer_name) && disk.Bytes(pointer_name) == old_pointers
                          : !disk.Exists(pointer_name);
    if (!same) Fail("MESSPNT.EXT changed without a post", s);
    if (ending == Ending::kComplete) Fail("a complete run without the announcement", s);
    return 0;
  }

  // An empty MESS.EXT starts the index again; else the Count read is kept.
  const bool restart = old_mess.empty();
  if (!disk.Exists(pointer_name)) {
    if (!restart || ending == Ending::kComplete) Fail("MESSPNT.EXT is gone", s);
    return 0;
  }
  const std::string pointers = disk.Bytes(pointer_name);
  const int first = restart ? 0 : Int16(old_pointers, 0);
  const int count = Int16(pointers, 0);
  if (first < 0 || first > 4095) {
    // No entry can be added: the run ends before the pointer file is written.
    if (ending != Ending::kFatal || pointers != old_pointers) Fail("a post past the last entry", s);
    return 0;
  }
  if (count < first) Fail("Count went down", s);
  if (pointers.size() < 2 + 8 * static_cast<std::size_t>(count))
    Fail("Count claims entries that are not there", s);
  // The old entries that Count covered stay (a hole reads as zeros), and so
  // do old bytes beyond the new entries.
  if (!restart) {
    for (std::size_t at = 2; at < 2 + 8 * static_cast<std::size_t>(first); ++at) {
      const char old = at < old_pointers.size() ? old_pointers[at] : '\0';
      if (pointers[at] != old) Fail("old entries of MESSPNT.EXT changed", s);
    }
    const std::size_t end = 2 + 8 * static_cast<std::size_t>(count);
    if (old_pointers.size() > end &&
        pointers.compare(end, old_pointers.size() - end, old_pointers, end) != 0) {
      Fail("old bytes beyond the new entries changed", s);
    }
  } else if (pointers.size() != 2 + 8 * static_cast<std::size_t>(count) &&
             ending == Ending::kComplete) {
    Fail("a restarted pointer file with bytes beyond its entries", s);
  }
  // Each new entry: a race, the next text in MESS.EXT, complete and encoded.
  std::size_t next = old_mess.size();
  const std::string head = Encoded("<<< Jump Gate ");
  for (int k = first + 1; k <= count; ++k) {
    const std::size_t at = 2 + 8 * static_cast<std::size_t>(k - 1);
    const int race = Int16(pointers, at);
    const std::size_t position = Field(pointers, at + 2, 4);
    const std::size_t length = Field(pointers, at + 6, 2);
    if (race < 1 || race > 11) Fail("entry for race " + std::to_string(race), s);
    if (position != next + 1) Fail("entry not at the next text", s);
    if (length == 0 || next + length > mess.size()) Fail("entry past the texts", s);
    if (mess.compare(next, head.size(), head) != 0) Fail("entry text is no message of this run", s);
    next += length;
  }
  // At most one text beyond the entries: the post that failed.
  if (next < mess.size()) {
    if (ending == Ending::kComplete) Fail("texts without entries in a complete run", s);
    if (mess.compare(next, head.size(), head) != 0) Fail("stray bytes in MESS.EXT", s);
  }
  if (ending == Ending::kComplete) {
    const std::vector<std::string> log_lines = SplitLines(log, "\r\n");
    const int reports =
        std::atoi(log_lines.back().substr(std::string(" Total sent messages:").size()).c_str());
    if (count - first != 11 + reports) Fail("posts do not match the total sent", s);
  }
  return 0;
}
