// The preview: what `tamor GAMEDIR` would do now, found by running tamor's
// own run against a PreviewDisk, so that nothing on the disk changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "hostdata/tables.h"
#include "platform/clock.h"
#include "tamor_messages/preview_disk.h"
#include "tamor_messages/queue_files.h"

namespace tamor::tamor_messages {

enum class PreviewEnding { kComplete, kMissingConfig, kFatal };

// The gates with their sightings, the ships and the range, as the run
// made them, once it is complete.
struct PreviewTables {
  std::int16_t sight_range = 0;
  GateTable gates;
  ShipTable ships;
  std::int16_t gates_found = 0;
  std::int16_t ships_found = 0;
};

struct PreviewResult {
  std::string game_dir;                     // GameDir as the run forms it
  std::vector<std::string> screen_lines;    // every line the run would show
  std::vector<std::string> sighting_table;  // the table's lines of the run log
  PreviewEnding ending = PreviewEnding::kComplete;
  std::string fatal_line;                     // the fatal ending's screen line
  std::vector<std::string> diagnostic_lines;  // what the run would say of it on standard error
  int run_status = 0;                         // the exit status tamor would give
  // The queue as it would be after the run; the run's own messages are its
  // entries from index first_new_entry on.
  Queue queue_after;
  std::size_t first_new_entry = 0;
  std::optional<PreviewTables> tables;  // present when the run completes
};

// Runs tamor with `command_line` on `view`. A failure to read the queue
// before or after the run is given as a ReadFailure.
std::variant<PreviewResult, ReadFailure> RunPreview(PreviewDisk& view, Disk& underneath,
                                                    Clock& clock, std::string_view command_line);

}  // namespace tamor::tamor_messages
