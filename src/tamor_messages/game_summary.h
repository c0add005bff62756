// One game of a check over several game directories: what its summary line
// tells (Count, the entries for each race, the findings), or why the game
// cannot be read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/disk.h"
#include "tamor_messages/listed_texts.h"
#include "tamor_messages/queue_check.h"

namespace tamor::tamor_messages {

struct GameSummary {
  std::string game_dir;  // the argument as typed
  // The queue as read; none where the game cannot be read, and then the
  // diagnostic's words for what failed (WhatFailed).
  std::optional<Queue> queue;
  std::string failure;
  std::vector<Finding> findings;
  // Entries 1 to Count that the pointer file holds whole, by recipient:
  // [1] to [11] races 1 to 11, [0] every other recipient.
  std::array<std::size_t, kRaces + 1> entries_for{};
  int status = 0;  // this game's exit status, as its listing would end
};

// The queue of the game directory `typed_game_dir` (as the command line
// gives it) read through `disk` and checked. A file that cannot be read
// makes the summary of an unreadable game; only running out of memory
// raises.
GameSummary SummarizeGame(Disk& disk, const std::string& typed_game_dir);

// The entries for `race`, or all of them.
std::size_t EntriesFor(const GameSummary& summary, std::optional<std::int16_t> race);

}  // namespace tamor::tamor_messages
