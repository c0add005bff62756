#include "tamor_messages/preview.h"

#include <string_view>

#include "platform/diagnostics.h"
#include "platform/screen.h"
#include "run/driver.h"
#include "run/game_dir.h"
#include "run/handlers.h"
#include "run/run_error.h"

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

// The lines of a file on the view, split at CR LF; none when it is missing.
std::vector<std::string> LogLines(Disk& disk, const std::string& name) {
  std::vector<std::string> lines;
  std::string bytes;
  try {
    const Disk::Handle h = disk.Open(name, OpenMode::kRead);
    bytes.resize(static_cast<std::size_t>(disk.Length(h)));
    bytes.resize(disk.ReadAt(h, 0, reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()));
    disk.Close(h);
  } catch (const RunError&) {
    return lines;
  }
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The sighting table: the log's lines after the range line, up to the line
// of the message phase (or the end of the log).
std::vector<std::string> SightingTable(const std::vector<std::string>& log) {
  std::vector<std::string> table;
  bool inside = false;
  for (const std::string& line : log) {
    if (line.starts_with(" Figuring out visibility")) {
      inside = true;
      continue;
    }
    if (!inside) continue;
    if (line == " Processing messages in MESS/MESSPNT.EXT") break;
    table.push_back(line);
  }
  return table;
}

// The entry a run's first post becomes, from the queue before the run: a
// post into an empty MESS.EXT starts the index again.
std::size_t FirstNewEntry(const Queue& before) {
  if (!before.text_file.present || before.text_file.length == 0) return 0;
  return before.index.count > 0 ? static_cast<std::size_t>(before.index.count) : 0;
}

}  // namespace

std::variant<PreviewResult, ReadFailure> RunPreview(PreviewDisk& view, Disk& underneath,
                                                    Clock& clock, std::string_view command_line) {
  PreviewResult result;
  Text game_dir;
  try {
    game_dir = FormGameDir(command_line);
  } catch (const RunError& e) {
    return ReadFailure{std::string(command_line), e.number()};
  }
  result.game_dir = game_dir.bytes();
  // Everything is read under the run's lock, the queue before the run too,
  // so that a run in progress is seen whole or not at all.
  try {
    view.LockDirectory(game_dir.bytes());
  } catch (const RunError&) {
    // The run meets the same failure at its start and ends with it.
  }
  auto before = ReadQueue(underneath, game_dir);
  if (auto* failure = std::get_if<ReadFailure>(&before)) return *failure;

  CapturedScreen screen;
  CapturedDiagnostics diagnostics;
  RunRecord run;
  result.run_status = RunTamor(view, screen, clock, command_line, diagnostics, &run);
  result.diagnostic_lines = std::move(diagnostics.lines);
  result.screen_lines = std::move(screen.lines);
  result.sighting_table = SightingTable(LogLines(view, game_dir.bytes() + "TAMOR.LOG"));
  for (const std::string& line : result.screen_lines) {
    if (line.starts_with("*** Unrecoverable Error:")) result.fatal_line = line;
  }
  // A log that cannot be completed fails a run that was complete otherwise.
  if (result.run_status != 0) {
    result.ending = PreviewEnding::kFatal;
  } else if (run.ending == Ending::kMissingConfig) {
    result.ending = PreviewEnding::kMissingConfig;
  } else {
    result.ending = PreviewEnding::kComplete;
  }

  auto after = ReadQueue(view, game_dir);
  if (auto* failure = std::get_if<ReadFailure>(&after)) return *failure;
  result.queue_after = std::move(std::get<Queue>(after));
  result.first_new_entry = view.Changed(game_dir.bytes() + "MESSPNT.EXT")
                               ? FirstNewEntry(std::get<Queue>(before))
                               : result.queue_after.index.entries.size();
  if (result.ending == PreviewEnding::kComplete && run.sightings_computed) {
    result.tables =
        PreviewTables{run.sight_range, run.gates, run.ships, run.gates_found, run.ships_found};
  }
  return result;
}

}  // namespace tamor::tamor_messages
