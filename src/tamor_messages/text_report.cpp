/*
 * Writes a queue's listing, its check and the preview of a run as text, handing a failed read back
 * to the caller as a ReadFailure. PrintListing and PrintPreview both send their entries through
 * PrintEntries, which has PrintEntry decode and write each text line by line. A report may already
 * be partly written when a failure comes back, so the caller must look at the result. A failed
 * output is no ReadFailure: it only ends the walk over the entries.
 */
#include "tamor_messages/text_report.h"

#include <algorithm>
#include <string>

#include "tamor_messages/message_decoding.h"
#include "tamor_messages/preview.h"

namespace tamor::tamor_messages {

namespace {

void Line(Output& out, std::string_view line) {
  out.Write(line);
  out.Write("\n");
}

// A line shown indented; an empty line stays empty.
void IndentedLine(Output& out, std::string_view line) {
  if (!line.empty()) out.Write(kTextIndent);
  Line(out, line);
}

// The name is shown just as the queue holds it, directory included if it has one.
std::string FileLine(const QueueFileInfo& file) {
  return file.name + ": " + (file.present ? BytesText(file.length) : std::string("missing"));
}

// The entries from `first` (an index into the list), or those for `race`.
std::optional<ReadFailure> PrintEntries(Output& out, const std::vector<QueueEntry>& entries,
                                        std::size_t first, MessageTexts& texts,
                                        std::optional<std::int16_t> race) {
  // A failure in the walk is returned at once, without calling Finish. Otherwise Finish has the
  // last word, also when the output has failed, and its result becomes this function's.
  if (!out.failed()) {
    auto failure = ForEachEntryText(texts, entries, first, race,
                                    [&](const QueueEntry& e, std::string_view stored) {
                                      PrintEntry(out, e, stored);
                                      return !out.failed();
                                    });
    if (failure) return failure;
  }
  return texts.Finish();
}

// Counts from `first` to the end, so `first` may be at most the number of entries; the callers
// pass 0 or a clamped value.
std::string RaceLine(const std::vector<QueueEntry>& entries, std::size_t first, std::int16_t race) {
  const auto listed =
      std::count_if(entries.begin() + static_cast<std::ptrdiff_t>(first), entries.end(),
                    [&](const QueueEntry& e) { return e.recipient == race; });
  return "Entries for race " + std::to_string(race) + ": " + std::to_string(listed) + " of " +
         std::to_string(entries.size() - first);
}

std::string EndingText(const PreviewResult& p) {
  switch (p.ending) {
    case PreviewEnding::kComplete:
      return "complete";
    case PreviewEnding::kMissingConfig:
      return "missing configuration";
    // Leaves the switch for the return below, the one ending that carries a line of its own.
    case PreviewEnding::kFatal:
      break;
  }
  return "fatal: " + p.fatal_line;
}

}  // namespace

void PrintEntry(Output& out, const QueueEntry& e, std::string_view stored) {
  Line(out, "");
  Line(out, "Entry " + std::to_string(e.number) + ": race " + std::to_string(e.recipient) +
                ", position " + std::to_string(e.position) + ", length " +
                std::to_string(e.length));
  // An entry without text is its heading alone; the decoder is not called for it.
  if (stored.empty()) return;
  for (const std::string& line : DecodeMessageLines(stored)) IndentedLine(out, line);
}

std::optional<ReadFailure> PrintListing(Output& out, const Queue& queue, MessageTexts& texts,
                                        std::optional<std::int16_t> race) {
  std::string pointer = FileLine(queue.pointer_file);
  if (queue.pointer_file.present) pointer += ", Count " + std::to_string(queue.index.count);
  Line(out, pointer);
  Line(out, FileLine(queue.text_file));
  if (race) Line(out, RaceLine(queue.index.entries, 0, *race));
  // The heading lines are already written by now, so a failed read leaves them standing in the
  // output.
  return PrintEntries(out, queue.index.entries, 0, texts, race);
}

void PrintCheck(Output& out, const Queue& queue, const std::vector<Finding>& findings) {
  Line(out, "");
  if (findings.empty()) {
    // A text file with bytes but no entries does not count as nothing queued.
    const bool empty = queue.index.entries.empty() && queue.text_file.length == 0;
    Line(out, empty ? "Check: consistent, nothing queued" : "Check: consistent");
    return;
  }
  const std::uint64_t count = FindingsCount(findings);
  Line(out, "Check: " + std::to_string(count) + (count == 1 ? " finding" : " findings"));
  for (const Finding& f : findings) Line(out, f.message);
}

std::optional<ReadFailure> PrintPreview(Output& out, const PreviewResult& p, MessageTexts& texts,
                                        std::optional<std::int16_t> race) {
  Line(out, "Preview of a run of tamor in " + p.game_dir + " (nothing is changed)");
  Line(out, "");
  Line(out, "Screen:");
  for (const std::string& line : p.screen_lines) IndentedLine(out, line);
  Line(out, "");
  // An empty table stands for a run that ended before making one; there is no separate flag.
  if (p.sighting_table.empty()) {
    Line(out, "Sighting table: none (the run does not reach it)");
  } else {
    Line(out, "Sighting table:");
    for (const std::string& line : p.sighting_table) IndentedLine(out, line);
  }
  Line(out, "");
  const std::vector<QueueEntry>& entries = p.queue_after.index.entries;
  // Keeps `first` within the list, so `posted` cannot wrap below zero. If the queue afterwards has
  // 30 entries and the first new one is at index 28, two were posted; an index of 35 is cut to 30
  // and gives none.
  const std::size_t first = std::min(p.first_new_entry, entries.size());
  const std::size_t posted = entries.size() - first;
  if (posted == 0) {
    Line(out, "Messages the run would post: none");
  } else {
    Line(out, "Messages the run would post: " + std::to_string(posted) + ", as entries " +
                  std::to_string(entries[first].number) + " to " +
                  std::to_string(entries.back().number));
  }
  if (race) Line(out, RaceLine(entries, first, *race));
  // On a failed read the report breaks off here, without the ending or the diagnostic lines.
  if (auto failure = PrintEntries(out, entries, first, texts, race)) return failure;
  Line(out, "");
  Line(out, "Ending: " + EndingText(p));
  for (const std::string& line : p.diagnostic_lines) Line(out, "  " + line);
  return std::nullopt;
}

}  // namespace tamor::tamor_messages
