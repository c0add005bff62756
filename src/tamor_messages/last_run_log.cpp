/*
 * Turns the text of TAMOR.LOG into a LoggedRun and that into one line for a report. ReadLastRunLog
 * takes in the file's bytes, cuts them into lines and hands the one at a fixed index to DateLine,
 * whose result decides whether a run is named at all. The last ended line then settles whether
 * that run counts as complete. A run error while reading gives the same empty result as a missing
 * log.
 */
#include "tamor_messages/last_run_log.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "ground/run_error.h"

namespace tamor::tamor_messages {

namespace {

// A log is a few kilobytes; more is no run log of tamor's.
constexpr std::uint64_t kMostLogBytes = std::uint64_t{1} << 20;

// The banner's seven lines come before the date line.
constexpr std::size_t kDateLineAt = 7;

bool Digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// " MM-DD-YYYY - HH:MM:SS".
std::optional<LoggedRun> DateLine(std::string_view line) {
  // The length test comes first, so the fixed offsets below stay inside the line: 1 + 10 + 3 + 8 =
  // 22.
  if (line.size() != 22 || line[0] != ' ' || line.substr(11, 3) != " - ") return std::nullopt;
  const std::string_view date = line.substr(1, 10), time = line.substr(14, 8);
  if (!Digits(date.substr(0, 2)) || date[2] != '-' || !Digits(date.substr(3, 2)) ||
      date[5] != '-' || !Digits(date.substr(6, 4)) || !Digits(time.substr(0, 2)) ||
      time[2] != ':' || !Digits(time.substr(3, 2)) || time[5] != ':' ||
      !Digits(time.substr(6, 2))) {
    return std::nullopt;
  }
  return LoggedRun{std::string(date), std::string(time), std::nullopt};
}

std::string ReadWhole(Disk& disk, const std::string& name) {
  const std::optional<Disk::Handle> handle = disk.OpenIfExists(name, OpenMode::kRead);
  if (!handle) return {};
  DiskFile file(disk, *handle);
  const std::uint64_t length = std::min(disk.Length(file.handle()), kMostLogBytes);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  // Shrinks the buffer to the count ReadAt gives, so a shorter read leaves no zero bytes to be
  // parsed as text.
  bytes.resize(
      disk.ReadAt(file.handle(), 0, reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()));
  file.Close();
  return bytes;
}

}  // namespace

std::optional<LoggedRun> ReadLastRunLog(Disk& disk, const Text& game_dir) {
  // A log that cannot be read names no run: the removal goes on without it.
  std::string bytes;
  if (CaughtRunError([&] { bytes = ReadWhole(disk, (game_dir + "TAMOR.LOG").bytes()); }))
    return std::nullopt;
  // These views point into `bytes`, which must stay unchanged while they are used; DateLine copies
  // what it keeps.
  std::vector<std::string_view> lines;
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const std::size_t end = rest.find("\r\n");
    if (end == std::string_view::npos) break;  // a line the run did not end
    lines.push_back(rest.substr(0, end));
    rest.remove_prefix(end + 2);
  }
  if (lines.size() <= kDateLineAt) return std::nullopt;
  std::optional<LoggedRun> run = DateLine(lines[kDateLineAt]);
  if (!run) return std::nullopt;
  constexpr std::string_view kTotal = " Total sent messages: ";
  if (lines.back().starts_with(kTotal)) {
    const std::string_view number = lines.back().substr(kTotal.size());
    // Five digits give at most 99999, so std::stoi cannot overflow and throw; with any other
    // number the run stays without a total.
    if (Digits(number) && number.size() <= 5) run->gate_reports = std::stoi(std::string(number));
  }
  return run;
}

std::string LoggedRunText(const LoggedRun& run) {
  std::string text = run.date + " - " + run.time;
  // Tests for presence, not value: a total of 0 still reads "complete, 0 gate reports sent".
  if (run.gate_reports) {
    return text + ", complete, " + std::to_string(*run.gate_reports) +
           (*run.gate_reports == 1 ? " gate report sent" : " gate reports sent");
  }
  return text + ", not complete (it failed or was killed)";
}

}  // namespace tamor::tamor_messages
