// One whole run of the real program on a game directory with the ancient
// gate, ordinary gates of several owners, ships of several races and
// messages already queued; every byte of the screen, the run log (but its
// date line), MESS.EXT and MESSPNT.EXT against the copies in tests/golden.
// TAMOR_UPDATE_GOLDEN=1 writes those copies anew from the run (of the POSIX
// build).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "support/host_records.h"
#include "support/pointer_file.h"
#include "support/process.h"
#include "support/temp_files.h"
#ifdef _WIN32
#include "support/windows_games.h"
#endif

namespace tamor::testing {
namespace {

const std::string kGolden = std::string(TAMOR_SOURCE_DIR) + "/tests/golden/";

std::map<std::string, std::string> GoldenInputs() {
  std::string ufo;
  ufo += UfoRecord("Colony wreck", "", 10, 10);  // not a gate
  ufo += GateUfo(5, 7, 1234, 2345);
  ufo += AncientGateUfo(1500, 2000);
  ufo += GateUfo(12, 3, 2600, 1400);
  ufo += UfoRecord("Jump Gate", GateInfo("20", "2"), -20, 300);
  ufo += UfoRecord("Jump Gate", GateInfo("33", "-3"), 500, 500);  // negative owner
  ufo += UfoRecord("JUMP GATE", GateInfo("40", "4"), 500, 500);   // capitals: no gate
  ufo += GateUfo(12, 3, 2610, 1410);                              // gate 12 again: this one stands
  ufo += std::string(40, 'x');                                    // a partial record

  std::map<int, Ship> ships;
  ships[2] = {1500, 2100, 2};     // race 2, on the edge of the ancient gate's box
  ships[17] = {1250, 2300, 3};    // race 3 at gate 5
  ships[123] = {1200, 2380, 3};   // race 3 at gate 5, the higher id
  ships[150] = {1234, 2345, 12};  // owner 12: sights nothing
  ships[200] = {2710, 1510, 7};   // race 7 at the corner of gate 12's box
  ships[201] = {2711, 1410, 7};   // one beyond the box
  ships[310] = {2550, 1460, 9};   // race 9 at gate 12
  ships[400] = {100, 100, 11};    // race 11, far from every gate
  ships[450] = {-40, 280, 2};     // race 2 at its own gate 20
  ships[451] = {500, 500, 5};     // race 5 at gate 33, whose owner is negative

  const std::string old_text = Encoded("Host message\rfor race 4") + Encoded("and race 6");
  std::string pointers = Int16Bytes(2);
  pointers += MessagePointer(4, 1, 23);
  pointers += MessagePointer(6, 24, 10);
  return {{"jgconfig.hst", ConfigRecord(100)},
          {"ufo.hst", ufo},
          {"shipxy.hst", ShipXyFile(ships)},
          {"mess.ext", old_text},
          {"messpnt.ext", pointers}};
}

// The log with its date line (the eighth) masked.
std::string MaskDate(std::string log) {
  std::size_t at = 0;
  for (int line = 1; line < 8 && at != std::string::npos; ++line) {
    at = log.find("\r\n", at);
    if (at != std::string::npos) at += 2;
  }
  const std::size_t end = log.find("\r\n", at);
  if (at != std::string::npos && end != std::string::npos) {
    log.replace(at, end - at, " MM-DD-YYYY - HH:MM:SS");
  }
  return log;
}

// MESSPNT.EXT's entries with the decoded texts they point to.
std::string Listing(const std::string& mess, const std::string& pointers) {
  const PointerFile file = ParsePointerFile(pointers);
  std::string out = "Count " + std::to_string(file.count) + "\n";
  for (int k = 1; k <= file.count; ++k) {
    const PointerEntry& entry = file.entries.at(static_cast<std::size_t>(k - 1));
    out += "entry " + std::to_string(k) + ": race " + std::to_string(entry.recipient) +
           ", position " + std::to_string(entry.position) + ", length " +
           std::to_string(entry.length) + "\n    ";
    for (char plain : Decoded(EntryBytes(mess, entry))) {
      out += plain == '\r' ? std::string("\n    ") : std::string(1, plain);
    }
    out += "\n";
  }
  return out;
}

TEST(GoldenRun, EveryByteOfScreenLogAndMessageFiles) {
  TempDir work;
  const std::string game = work.path() + "/golden";
  ASSERT_TRUE(std::filesystem::create_directory(game));
  for (const auto& [name, bytes] : GoldenInputs()) WriteFile(game + "/" + name, bytes);

  const ProcessResult run = RunProgram(TAMOR_BINARY, {"golden"}, work.path());
  ASSERT_FALSE(run.timed_out) << "the run did not end within its limit";
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.err, "");

  const std::map<std::string, std::string> actual = {
      {"screen.txt", run.out},
      {"tamor.log", MaskDate(ReadFile(game + "/tamor.log"))},
      {"mess.ext", ReadFile(game + "/mess.ext")},
      {"messpnt.ext", ReadFile(game + "/messpnt.ext")},
      {"messages.txt", Listing(ReadFile(game + "/mess.ext"), ReadFile(game + "/messpnt.ext"))},
  };
  for (const auto& [name, bytes] : actual) {
#ifdef _WIN32
    // The copies come from the POSIX build; tamor.exe ends each screen line
    // in CR LF where they have LF, and every other byte is the same.
    const std::string expected =
        name == "screen.txt" ? CrLf(ReadFile(kGolden + name)) : ReadFile(kGolden + name);
#else
    const char* update = std::getenv("TAMOR_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") WriteFile(kGolden + name, bytes);
    const std::string expected = ReadFile(kGolden + name);
#endif
    EXPECT_EQ(bytes, expected) << "tests/golden/" << name;
  }
  // The messages queued before the run keep every byte.
  const auto inputs = GoldenInputs();
  EXPECT_EQ(actual.at("mess.ext").substr(0, inputs.at("mess.ext").size()), inputs.at("mess.ext"));
  EXPECT_EQ(actual.at("messpnt.ext").substr(2, 16), inputs.at("messpnt.ext").substr(2, 16));
}

}  // namespace
}  // namespace tamor::testing
