// make_sample_game DIR: writes the sample game's host files into DIR.
#include <cstdio>
#include <fstream>
#include <string>

#include "support/sample_game.h"

// Returns 2 for wrong usage and 1 at the first file that cannot be written, leaving earlier ones
// in place. DIR must exist already, since opening a stream creates no directory.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_game DIR\n");
    return 2;
  }
  for (const auto& [name, bytes] : tamor::testing::SampleGameFiles()) {
    std::ofstream out(std::string(argv[1]) + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "make_sample_game: cannot write %s\n", name.c_str());
      return 1;
    }
  }
  return 0;
}
