// Writes the game directories of the benchmarks, byte for byte as the host
// keeps its files (little-endian, fixed-length records, blank-padded texts),
// with the record writers of the tests (tests/support/host_records).
//
//   make_inputs game DIR UFO_RECORDS SHIPS
//     JGCONFIG.HST (range 100), UFO.HST of UFO_RECORDS records of which 99
//     are the gates 1 to 99 (spread evenly through the file), SHIPXY.HST of
//     500 records of which the first SHIPS are ships of races 1 to 11 in turn,
//     all placed so that every race sights every gate.
//   make_inputs queue DIR COUNT
//     mess.ext and messpnt.ext (named as a run on a POSIX host creates them)
//     holding COUNT messages already queued.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/host_records.h"

namespace {

constexpr int kGates = 99;
constexpr int kRaces = 11;
constexpr int kShipRecords = 500;
constexpr std::size_t kUfoRecord = 78;
constexpr std::int16_t kRange = 100;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "make_inputs: %s\n", what.c_str());
  std::exit(2);
}

class Out {
 public:
  explicit Out(const std::string& path) : f_(std::fopen(path.c_str(), "wb")), path_(path) {
    if (f_ == nullptr) Fail("cannot create " + path);
  }
  ~Out() {
    if (std::fclose(f_) != 0) Fail("cannot write " + path_);
  }
  void Write(const std::string& bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size())
      Fail("cannot write " + path_);
  }

 private:
  std::FILE* f_;
  std::string path_;
};

// Gate g (1 to 99) lies on a 10 x 10 grid with steps of 10 around (1000, 1000).
int GateX(int g) { return 1000 + 10 * (g % 10); }
int GateY(int g) { return 1000 + 10 * (g / 10); }

// A UFO.HST record: gate `gate` (1 to 99), or another object when 0. The
// bytes the run never reads vary with `index`.
std::string UfoRecordAt(long index, int gate) {
  std::string r;
  if (gate > 0) {
    r = tamor::testing::GateUfo(gate, (gate - 1) % kRaces + 1,
                                static_cast<std::int16_t>(GateX(gate)),
                                static_cast<std::int16_t>(GateY(gate)));
  } else {
    static const char* const kNames[] = {"Ion Storm", "Meteor Swarm", "Wormhole", "Probe",
                                         "Derelict Freighter"};
    r = tamor::testing::UfoRecord(kNames[index % 5], "Speed 4  Heading 90",
                                  static_cast<std::int16_t>(index % 3000),
                                  static_cast<std::int16_t>((index * 7) % 3000));
    r.replace(22, 20, "Hosted object       ");
  }
  r.replace(0, 2, tamor::testing::Int16Bytes(static_cast<std::int16_t>(index % 32000)));
  return r;
}

void MakeGame(const std::string& dir, long ufo_records, int ships) {
  if (ufo_records < kGates) Fail("UFO_RECORDS must be at least 99");
  if (ships < 0 || ships > kShipRecords) Fail("SHIPS must be 0 to 500");
  Out(dir + "/JGCONFIG.HST").Write(tamor::testing::ConfigRecord(kRange));
  {
    Out ufo(dir + "/UFO.HST");
    // Gate g sits at record (g - 1) * step, so the gates are spread over the file.
    const long step = ufo_records / kGates;
    std::string chunk;
    chunk.reserve(kUfoRecord * 4096);
    for (long i = 0; i < ufo_records; ++i) {
      const int gate = (i % step == 0 && i / step < kGates) ? static_cast<int>(i / step) + 1 : 0;
      chunk += UfoRecordAt(i, gate);
      if (chunk.size() >= kUfoRecord * 4096) {
        ufo.Write(chunk);
        chunk.clear();
      }
    }
    ufo.Write(chunk);
  }
  {
    // Ships within 50 LY of (1045, 1045): every gate of the grid is in range.
    std::string shipxy;
    for (int s = 0; s < kShipRecords; ++s) {
      shipxy += s < ships
                    ? tamor::testing::ShipXyRecord(static_cast<std::int16_t>(1045 + (s % 7) - 3),
                                                   static_cast<std::int16_t>(1045 + (s % 5) - 2),
                                                   static_cast<std::int16_t>(s % kRaces + 1))
                    : tamor::testing::ShipXyRecord(0, 0, 0);
    }
    Out(dir + "/SHIPXY.HST").Write(shipxy);
  }
}

void MakeQueue(const std::string& dir, int count) {
  if (count < 0 || count > 4095) Fail("COUNT must be 0 to 4095");
  constexpr int kLength = 120;
  std::string text(kLength, '\0');
  for (int i = 0; i < kLength; ++i) text[i] = static_cast<char>('A' + i % 26 + 13);
  Out mess(dir + "/mess.ext");
  Out pointers(dir + "/messpnt.ext");
  pointers.Write(tamor::testing::Int16Bytes(static_cast<std::int16_t>(count)));
  for (int k = 0; k < count; ++k) {
    mess.Write(text);
    pointers.Write(tamor::testing::MessagePointer(static_cast<std::int16_t>(k % kRaces + 1),
                                                  k * kLength + 1, kLength));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == "game") {
    MakeGame(args[1], std::atol(args[2].c_str()), std::atoi(args[3].c_str()));
  } else if (args.size() == 3 && args[0] == "queue") {
    MakeQueue(args[1], std::atoi(args[2].c_str()));
  } else {
    Fail("usage: make_inputs game DIR UFO_RECORDS SHIPS | queue DIR COUNT");
  }
  return 0;
}
