// make_fuzz_seeds DIR: writes the seed game directories of run_fuzz into DIR.
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "run_input.h"
#include "support/host_records.h"

using tamor::fuzzing::GameFiles;
using namespace tamor::testing;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds DIR\n");
    return 2;
  }
  std::string ufo = UfoRecord("Cargo pod", "lost", 10, 10) + AncientGateUfo(1500, 2000) +
                    GateUfo(5, 7, 1234, 2345) + GateUfo(12, 3, 2600, 1400) +
                    UfoRecord("Jump Gate", GateInfo("&H1F", "2"), 300, 300) +
                    UfoRecord("Jump Gate", GateInfo("7.5", "1E1"), 400, 400);
  const std::string ships = ShipXyFile(
      {{4, {1500, 2050, 2}}, {17, {1250, 2300, 3}}, {200, {2650, 1350, 7}}, {450, {320, 310, 11}}});
  const std::string old_pointers =
      Int16Bytes(2) + MessagePointer(4, 1, 100) + MessagePointer(9, 101, 50);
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
  for (const auto& [name, files] : seeds) {
    const std::string bytes = tamor::fuzzing::EncodeInput(files);
    std::ofstream out(std::string(argv[1]) + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return 1;
  }
  return 0;
}
