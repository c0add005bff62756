#include "tamor_messages/preview.h"

#include <string_view>

#include "ground/run_error.h"
#include "messages/message_queue.h"
#include "platform/diagnostics.h"
#include "platform/screen.h"
#include "report/handlers.h"
#include "run/driver.h"
#include "run/game_dir.h"

namespace tamor::tamor_messages {

namespace {

class CapturedScreen : public Screen {
 public:
  void Show(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

class CapturedDiagnostics : public Diagnostics {
 public:
  void Write(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

// The entry a run's first post becomes, from the queue before the run: a
// post into an empty MESS.EXT starts the index again.
std::size_t FirstNewEntry(const Queue& before) {
  if (!before.text_file.present || before.text_file.length == 0) return 0;
  return before.index.count > 0 ? static_cast<std::size_t>(before.index.count) : 0;
}

}  // namespace

std::string_view EndingName(Ending ending) {
  switch (ending) {
    case Ending::kComplete:
      return "complete";
    case Ending::kMissingConfig:
      return "missing configuration";
    case Ending::kFatal:
      break;
  }
  return "fatal";
}

Text FatalLineOf(const RunOutcome& run) {
  return FatalLine(run.failure ? run.failure->number() : 0);
}

PreviewResult RunPreview(PreviewDisk& view, Disk& underneath, Clock& clock,
                         std::string_view command_line) {
  PreviewResult result;
  const Text game_dir = FormGameDir(command_line);
  result.game_dir = game_dir.bytes();
  // Everything is read under the run's lock, the queue before the run too,
  // so that a run in progress is seen whole or not at all.
  // A lock that cannot be had: the run meets the same failure at its start
  // and ends with it.
  WithIgnoreHandler([&] { view.LockDirectory(game_dir.bytes()); });
  std::optional<Queue> before;
  const std::optional<RunError> unreadable =
      CaughtRunError([&] { before = ReadQueueFiles(underneath, game_dir); });

  CapturedScreen screen;
  CapturedDiagnostics diagnostics;
  result.run_status = RunTamor(view, screen, clock, command_line, diagnostics, &result.run);
  result.diagnostic_lines = std::move(diagnostics.lines);
  result.screen_lines = std::move(screen.lines);

  const MessageFiles files = MessageFilesIn(game_dir);
  const std::string& pointer_file = files.pointer_file.bytes();
  const bool index_changed = view.Changed(pointer_file);
  if (unreadable) {
    // A queue that cannot be read: the run that reaches its posts and
    // refuses it (a file that is not a regular one, say) ends without an
    // entry posted, whatever texts it appended, and is shown so; one that
    // makes the index anew numbers its posts from the first entry. Any
    // other run ends before its posts or reads what this program cannot,
    // and the failure is the preview's.
    const bool none_posted =
        !index_changed && result.run.ending == Ending::kFatal && result.run.tables.has_value();
    if (!none_posted && !view.MadeAnew(pointer_file)) throw *unreadable;
    if (none_posted) return result;  // no entry to show, and no queue read
  }

  result.queue_after = ReadQueueFiles(view, game_dir);
  if (!index_changed) {
    result.first_new_entry = result.queue_after.index.entries.size();
  } else if (before) {
    result.first_new_entry = FirstNewEntry(*before);
  }  // else the index made anew: the run's posts from its first entry
  return result;
}

}  // namespace tamor::tamor_messages
