#include "support/sample_game.h"

#include "support/host_records.h"

namespace tamor::testing {

std::map<std::string, std::string> SampleGameFiles() {
  std::string ufo;
  ufo += UfoRecord("Freighter wreck", "drifting", 900, 900);  // not a gate
  ufo += AncientGateUfo(1500, 2000);
  ufo += GateUfo(5, 7, 1234, 2345);
  ufo += GateUfo(12, 3, 2600, 1400);
  ufo += GateUfo(20, 2, 3000, 3000);

  std::map<int, Ship> ships;
  ships[4] = {1500, 2050, 2};    // race 2 near the ancient gate
  ships[17] = {1250, 2300, 3};   // race 3 near gate 5
  ships[123] = {1200, 2380, 3};  // race 3 near gate 5, higher id
  ships[200] = {2650, 1350, 7};  // race 7 near gate 12
  ships[310] = {2550, 1460, 9};  // race 9 near gate 12
  ships[400] = {100, 100, 11};   // race 11, far from every gate
  ships[450] = {2990, 3010, 2};  // race 2 at its own gate 20

  return {
      {"jgconfig.hst", ConfigRecord(81)},
      {"ufo.hst", ufo},
      {"shipxy.hst", ShipXyFile(ships)},
  };
}

std::map<std::string, std::string> SweepGameHostFiles() {
  std::string ufo;
  ufo += UfoRecord("Cargo pod", "lost", 10, 10);  // not a gate
  ufo += AncientGateUfo(1500, 2000);
  ufo += GateUfo(5, 7, 1234, 2345);
  ufo += GateUfo(12, 3, 2600, 1400);
  ufo += GateUfo(20, 2, 3000, 3000);
  ufo += GateUfo(47, 10, 500, 2900);

  std::map<int, Ship> ships;
  ships[4] = {1500, 2050, 2};    // race 2 at the ancient gate
  ships[17] = {1250, 2300, 3};   // race 3 at gate 5
  ships[123] = {1200, 2380, 3};  // race 3 at gate 5, the higher id reports
  ships[200] = {2650, 1350, 7};  // race 7 at gate 12
  ships[310] = {2550, 1460, 9};  // race 9 at gate 12
  ships[400] = {100, 100, 11};   // race 11, far from every gate
  ships[450] = {2990, 3010, 2};  // race 2 at its own gate 20
  ships[499] = {520, 2880, 10};  // race 10 at its own gate 47

  return {{"JGCONFIG.HST", ConfigRecord(81)}, {"UFO.HST", ufo}, {"SHIPXY.HST", ShipXyFile(ships)}};
}

std::string SweepQueuedTexts() {
  std::string mess(150, '\0');
  for (std::size_t i = 0; i < mess.size(); ++i) mess[i] = static_cast<char>(40 + i % 60);
  return mess;
}

std::string SweepQueuedPointers() {
  return Int16Bytes(3) + MessagePointer(4, 1, 50) + MessagePointer(9, 51, 60) +
         MessagePointer(11, 111, 40);
}

}  // namespace tamor::testing
