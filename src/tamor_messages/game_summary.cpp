/*
 * Reads and checks one game's queue and tallies its entries by recipient, so that several games
 * can be compared. SummarizeGame does the work once; EntriesFor then answers from the stored
 * summary and touches no disk.
 */
#include "tamor_messages/game_summary.h"

#include "ground/run_error.h"
#include "report/diagnostic_line.h"
#include "run/game_dir.h"
#include "tamor_messages/exit_status.h"

namespace tamor::tamor_messages {

GameSummary SummarizeGame(Disk& disk, const std::string& typed_game_dir) {
  GameSummary summary;
  summary.game_dir = typed_game_dir;
  if (const std::optional<RunError> e = CaughtRunError(
          [&] { summary.queue = ReadQueueFiles(disk, FormGameDir(typed_game_dir)); })) {
    summary.failure = WhatFailed(*e);
    summary.status = kUnreadable;
    return summary;
  }
  summary.findings = CheckQueue(*summary.queue);
  summary.status = summary.findings.empty() ? kConsistent : kInconsistent;
  for (const QueueEntry& e : summary.queue->index.entries) {
    const bool race = e.recipient >= 1 && e.recipient <= kRaces;
    // A recipient outside 1 to kRaces, such as 0 or -3, is counted in slot 0, so the index stays
    // inside the array.
    ++summary.entries_for[race ? static_cast<std::size_t>(e.recipient) : 0U];
  }
  return summary;
}

std::size_t EntriesFor(const GameSummary& summary, std::optional<std::int16_t> race) {
  if (!summary.queue) return 0;
  if (race) return summary.entries_for[static_cast<std::size_t>(*race)];
  return summary.queue->index.entries.size();
}

}  // namespace tamor::tamor_messages
