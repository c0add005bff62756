// The preview: what `tamor GAMEDIR` would do now, found by running tamor's
// own run against a PreviewDisk, so that nothing on the disk changes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/clock.h"
#include "run/run_outcome.h"
#include "tamor_messages/listed_texts.h"
#include "tamor_messages/preview_disk.h"

namespace tamor::tamor_messages {

struct PreviewResult {
  std::string game_dir;                       // GameDir as the run forms it
  std::vector<std::string> screen_lines;      // every line the run would show
  std::vector<std::string> diagnostic_lines;  // what the run would say on standard error
  int run_status = 0;                         // the exit status tamor would give
  RunOutcome run;                             // its ending, its error and its tables
  // The queue as it would be after the run; the run's own messages are its
  // entries from index first_new_entry on.
  Queue queue_after;
  std::size_t first_new_entry = 0;
};

// How the run would end, as the reports name it: "complete", "missing
// configuration" or "fatal".
std::string_view EndingName(Ending ending);
// The line a fatal ending shows, for the run's error.
Text FatalLineOf(const RunOutcome& run);

// Runs tamor with `command_line` on `view`. A failure to read the queue
// before or after the run raises its run error, but where the queue
// before the run cannot be read and the run refuses it too in its posts
// (posting no entry) or makes its index anew: that run is shown as it
// would end.
PreviewResult RunPreview(PreviewDisk& view, Disk& underneath, Clock& clock,
                         std::string_view command_line);

}  // namespace tamor::tamor_messages
