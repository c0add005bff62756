// make_fuzz_seeds DIR [MESSAGES_DIR]: writes the seed game directories of
// run_fuzz into DIR, and those of messages_fuzz (the same, and queues that
// tamor-messages has much to say about) into MESSAGES_DIR.
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "run_input.h"
#include "support/fake_disk.h"
#include "support/host_records.h"
#include "support/run_harness.h"
#include "support/sample_game.h"

using tamor::fuzzing::GameFiles;
using namespace tamor::testing;

// DIR is filled before the sample game is run, so a failure later still leaves the first set of
// seeds in place.
int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: make_fuzz_seeds DIR [MESSAGES_DIR]\n");
    return 2;
  }
  // The last two gates carry an id or owner in unusual number forms (&H1F, 7.5, 1E1), so the seeds
  // reach the number parsing and not just plain digits.
  std::string ufo = UfoRecord("Cargo pod", "lost", 10, 10) + AncientGateUfo(1500, 2000) +
                    GateUfo(5, 7, 1234, 2345) + GateUfo(12, 3, 2600, 1400) +
                    UfoRecord("Jump Gate", GateInfo("&H1F", "2"), 300, 300) +
                    UfoRecord("Jump Gate", GateInfo("7.5", "1E1"), 400, 400);
  // Each ship lies near one gate: ship 4 is 50 from the ancient gate at (1500, 2000), ship 200
  // about 70.7 from gate 12, both below the 81 given to ConfigRecord.
  const std::string ships = ShipXyFile(
      {{4, {1500, 2050, 2}}, {17, {1250, 2300, 3}}, {200, {2650, 1350, 7}}, {450, {320, 310, 11}}});
  // Count 2, then texts at 1 to 100 and 101 to 150, which exactly fill the 150 bytes of
  // "complete".
  const std::string old_pointers =
      Int16Bytes(2) + MessagePointer(4, 1, 100) + MessagePointer(9, 101, 50);
  // The slots follow kFileNames: three host files, then texts and pointers. std::nullopt leaves a
  // file out, while std::string() makes it present but empty.
  const std::map<std::string, GameFiles> seeds = {
      {"complete", {ConfigRecord(81), ufo, ships, std::string(150, 'm'), old_pointers}},
      {"no_config", {std::nullopt, ufo, ships, std::nullopt, std::nullopt}},
      {"no_host_files", {ConfigRecord(50), std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
      {"empty_text_stale_pointers", {ConfigRecord(200), ufo, ships, std::string(), old_pointers}},
      {"pointer_file_of_one_byte",
       {ConfigRecord(81), ufo, ships, std::string(40, 'x'), std::string(1, '\x05')}},
      {"count_4095",
       {ConfigRecord(81), AncientGateUfo(0, 0), ships, std::string(10, 'x'), Int16Bytes(4095)}},
      {"bad_gate_number",
       {ConfigRecord(81), UfoRecord("Jump Gate", GateInfo("9%", "99999"), 1, 1), ships,
        std::nullopt, std::nullopt}},
  };
  // Each map key becomes a file name in dir, which must already exist because ofstream creates no
  // directories.
  auto write = [](const std::string& dir, const std::map<std::string, GameFiles>& games) {
    for (const auto& [name, files] : games) {
      const std::string bytes = tamor::fuzzing::EncodeInput(files);
      std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      if (!out) return false;
    }
    return true;
  };
  if (!write(argv[1], seeds)) return 1;
  if (argc == 2) return 0;

  // The sample game after two runs of tamor: a block queued twice.
  FakeDisk disk;
  GameFiles sample;
  for (const auto& [file, bytes] : SampleGameFiles()) {
    std::string upper = file;
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    // Keys must match kFileNames exactly, since the copy back into sample looks them up there.
    disk.files["G\\" + upper].bytes = bytes;
  }
  // Both runs share one disk, so the second appends to the queue left by the first.
  for (int run = 0; run < 2; ++run) {
    if (RunOn(disk, "g").status != 0) return 1;
  }
  // Only the files of kFileNames are copied; the run's log is left behind.
  for (std::size_t k = 0; k < sample.size(); ++k) {
    const auto found = disk.files.find(tamor::fuzzing::kFileNames[k]);
    if (found != disk.files.end()) sample[k] = found->second.bytes;
  }
  std::map<std::string, GameFiles> messages = seeds;
  messages["sample_two_runs"] = sample;
  // Texts shared, past the end, for no race, Count against the length.
  std::string damaged = Int16Bytes(6) + MessagePointer(1, 1, 20) + MessagePointer(2, 5, 20) +
                        MessagePointer(0, 30, 5) + MessagePointer(12, 38, 10) +
                        MessagePointer(3, -2, 4) + MessagePointer(4, 41, 0);
  // With 40 bytes of text, 1-20 and 5-24 overlap, 38-47 runs past the end, and 41 with length 0
  // starts just beyond it.
  messages["damaged_queue"] = {ConfigRecord(81), ufo, ships, std::string(40, 'q'), damaged};
  // Every entry fits the 11 bytes by itself; only the sharing is odd.
  std::string same = Int16Bytes(200);
  for (int k = 0; k < 200; ++k) same += MessagePointer(5, 1, 11);
  messages["all_on_one_text"] = {std::nullopt, std::nullopt, std::nullopt, std::string(11, 'z'),
                                 same};
  return write(argv[2], messages) ? 0 : 1;
}
