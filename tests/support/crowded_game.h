// A game the size of a real one: 50 gates and 490 ships over 2000 x 2000
// light years, a third of the ships gathered close around ten of the gates,
// the same on every run (a fixed sequence, no randomness).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "support/host_records.h"

namespace tamor::testing {

struct CrowdedGate {
  int id = 0;
  std::int16_t owner = 0, x = 0, y = 0;
};

struct CrowdedGame {
  std::vector<CrowdedGate> gates;  // ids 2 to 51
  std::map<int, Ship> ships;       // ids 1 to 490
};

inline CrowdedGame MakeCrowdedGame() {
  std::uint32_t state = 12345;
  auto next = [&](int below) {
    state = state * 1103515245U + 12345U;
    return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(below));
  };
  CrowdedGame game;
  for (int id = 2; id <= 51; ++id) {
    game.gates.push_back({id, static_cast<std::int16_t>(1 + next(11)),
                          static_cast<std::int16_t>(1000 + next(2000)),
                          static_cast<std::int16_t>(1000 + next(2000))});
  }
  for (int id = 1; id <= 490; ++id) {
    Ship ship;
    ship.owner = static_cast<std::int16_t>(1 + next(11));
    if (id % 3 == 0) {
      const CrowdedGate& near = game.gates[static_cast<std::size_t>(next(10))];
      ship.x = static_cast<std::int16_t>(near.x - 60 + next(121));
      ship.y = static_cast<std::int16_t>(near.y - 60 + next(121));
    } else {
      ship.x = static_cast<std::int16_t>(1000 + next(2000));
      ship.y = static_cast<std::int16_t>(1000 + next(2000));
    }
    game.ships[id] = ship;
  }
  return game;
}

}  // namespace tamor::testing
