// What --remove-last-run plans and does, as data for its text and JSON
// reports.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "messages/message_queue.h"
#include "tamor_messages/exit_status.h"
#include "tamor_messages/last_run_log.h"
#include "tamor_messages/queue_check.h"
#include "tamor_messages/report_output.h"

namespace tamor::tamor_messages {

// What the removal takes away.
struct Plan {
  std::vector<QueueEntry> entries;  // the block
  std::vector<std::string> stored;  // their texts
  std::int16_t count_after = 0;
  bool cut_text = false;
  std::uint64_t text_length_after = 0;  // MESS.EXT's length afterwards
  int text_kept_for = 0;                // when not cut: an entry whose text lies behind
  std::uint64_t unreferenced_cut = 0;   // of the bytes that go, those no entry references

  // MESSPNT.EXT's length afterwards: Count and its entries.
  std::uint64_t pointer_length_after() const {
    return PointerFileLength(std::max<std::int16_t>(0, count_after));
  }
};

// Why nothing is removed: a line, and lines that detail it.
struct Refusal {
  std::string reason;
  std::vector<std::string> details;
};

// What the command did and found, for either report.
struct RemovalOutcome {
  std::optional<Refusal> refusal;
  std::optional<Plan> plan;
  bool applied = false;
  std::optional<std::string> failure;  // of a step of the removal
  std::optional<LoggedRun> logged;     // the last run as TAMOR.LOG names it
  Queue after;                         // the queue afterwards (would be, without --apply)
  std::vector<Finding> findings;       // its check
  int status = kConsistent;
};

// "entry 5", "entries 5 to 9".
inline std::string EntriesText(int first, int last) {
  return first == last ? "entry " + std::to_string(first)
                       : "entries " + std::to_string(first) + " to " + std::to_string(last);
}

}  // namespace tamor::tamor_messages
