// Writes the game directories of the benchmarks, byte for byte as the host
// keeps its files (little-endian, fixed-length records, blank-padded texts).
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
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kGates = 99;
constexpr int kRaces = 11;
constexpr int kShipRecords = 500;
constexpr std::size_t kUfoRecord = 78;
constexpr std::int16_t kRange = 100;

void Put16(unsigned char* p, int value) {
  const auto bits = static_cast<std::uint16_t>(value);
  p[0] = static_cast<unsigned char>(bits & 0xFF);
  p[1] = static_cast<unsigned char>(bits >> 8);
}

void Put32(unsigned char* p, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>((bits >> (8 * i)) & 0xFF);
}

// A text field of `width` characters: `text` then blanks.
void PutText(unsigned char* p, std::size_t width, const std::string& text) {
  std::memset(p, ' ', width);
  std::memcpy(p, text.data(), text.size() < width ? text.size() : width);
}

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
  void Write(const unsigned char* p, std::size_t n) {
    if (std::fwrite(p, 1, n, f_) != n) Fail("cannot write " + path_);
  }

 private:
  std::FILE* f_;
  std::string path_;
};

// Gate g (1 to 99) lies on a 10 x 10 grid with steps of 10 around (1000, 1000).
int GateX(int g) { return 1000 + 10 * (g % 10); }
int GateY(int g) { return 1000 + 10 * (g / 10); }

void UfoRecord(unsigned char* r, long index, int gate) {
  std::memset(r, 0, kUfoRecord);
  Put16(r, static_cast<int>(index % 32000));  // not read by the run
  if (gate > 0) {
    PutText(r + 2, 20, "Jump Gate");
    // Info text: the id at characters 8 and 9, the owner eight characters
    // after the id text's last character (17-18 for one digit, 18-19 for two).
    unsigned char* info = r + 42;
    std::memset(info, ' ', 20);
    const std::string id = std::to_string(gate);
    const std::string owner = std::to_string((gate - 1) % kRaces + 1);
    std::memcpy(info + 7, id.data(), id.size());
    std::memcpy(info + (id.size() == 2 ? 17 : 16), owner.data(), owner.size());
    Put16(r + 62, GateX(gate));
    Put16(r + 64, GateY(gate));
  } else {
    static const char* const kNames[] = {"Ion Storm", "Meteor Swarm", "Wormhole", "Probe",
                                         "Derelict Freighter"};
    PutText(r + 2, 20, kNames[index % 5]);
    PutText(r + 22, 20, "Hosted object");
    PutText(r + 42, 20, "Speed 4  Heading 90");
    Put16(r + 62, static_cast<int>(index % 3000));
    Put16(r + 64, static_cast<int>((index * 7) % 3000));
  }
}

void MakeGame(const std::string& dir, long ufo_records, int ships) {
  if (ufo_records < kGates) Fail("UFO_RECORDS must be at least 99");
  if (ships < 0 || ships > kShipRecords) Fail("SHIPS must be 0 to 500");
  {
    unsigned char config[32] = {};
    Put16(config + 8, kRange);
    Out(dir + "/JGCONFIG.HST").Write(config, sizeof config);
  }
  {
    Out ufo(dir + "/UFO.HST");
    // Gate g sits at record (g - 1) * step, so the gates are spread over the file.
    const long step = ufo_records / kGates;
    std::vector<unsigned char> chunk;
    chunk.reserve(kUfoRecord * 4096);
    unsigned char record[kUfoRecord];
    for (long i = 0; i < ufo_records; ++i) {
      const int gate = (i % step == 0 && i / step < kGates) ? static_cast<int>(i / step) + 1 : 0;
      UfoRecord(record, i, gate);
      chunk.insert(chunk.end(), record, record + kUfoRecord);
      if (chunk.size() >= kUfoRecord * 4096) {
        ufo.Write(chunk.data(), chunk.size());
        chunk.clear();
      }
    }
    ufo.Write(chunk.data(), chunk.size());
  }
  {
    // Ships within 50 LY of (1045, 1045): every gate of the grid is in range.
    std::vector<unsigned char> shipxy(kShipRecords * 8, 0);
    for (int s = 0; s < ships; ++s) {
      unsigned char* r = shipxy.data() + s * 8;
      Put16(r, 1045 + (s % 7) - 3);
      Put16(r + 2, 1045 + (s % 5) - 2);
      Put16(r + 4, s % kRaces + 1);
    }
    Out(dir + "/SHIPXY.HST").Write(shipxy.data(), shipxy.size());
  }
}

void MakeQueue(const std::string& dir, int count) {
  if (count < 0 || count > 4095) Fail("COUNT must be 0 to 4095");
  constexpr int kLength = 120;
  std::vector<unsigned char> text(kLength);
  for (int i = 0; i < kLength; ++i) text[i] = static_cast<unsigned char>('A' + i % 26 + 13);
  Out mess(dir + "/mess.ext");
  Out pointers(dir + "/messpnt.ext");
  unsigned char head[2];
  Put16(head, count);
  pointers.Write(head, sizeof head);
  for (int k = 0; k < count; ++k) {
    mess.Write(text.data(), text.size());
    unsigned char entry[8];
    Put16(entry, k % kRaces + 1);
    Put32(entry + 2, k * kLength + 1);
    Put16(entry + 6, kLength);
    pointers.Write(entry, sizeof entry);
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
