/*
 * Renders the results of reading a queue, checking it, previewing a run and removing one as lines
 * on an Output. PrintListing and PrintPreview go through PrintEntries, which draws each text from
 * a StoredTexts and passes it to PrintEntry; PrintRemoval calls PrintEntry itself, since its plan
 * already holds the stored texts. Texts stay in their stored form until AppendDecodedLine decodes
 * them into the string buffer that one report reuses for all its entries. PrintCheck closes a
 * removal report too, and there it must be given the queue its findings were made from.
 */
#include "tamor_messages/text_rendering.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "messages/message_format.h"
#include "report/diagnostic_line.h"
#include "sightings/sighting_table.h"
#include "tamor_messages/game_summary.h"
#include "tamor_messages/last_run_log.h"
#include "tamor_messages/preview.h"
#include "tamor_messages/removal_plan.h"

namespace tamor::tamor_messages {

namespace {

constexpr std::string_view kTextIndent = "    ";

// A code as the report shows it, for each stored byte, made once: a
// printable ASCII character as itself, any other code as its decimal value
// in angle brackets ("<9>", "<200>", "<-13>"), at most 5 characters.
struct CodeText {
  // Five characters hold "<200>" and "<-13>"; a code of -100 or below would need six. The table is
  // built in a constant expression, so a write past the end stops the build instead of spoiling
  // memory.
  std::array<char, 5> chars{};
  // How many of the characters count; those after them stay zero and must not be shown.
  unsigned char size = 0;
};
// Writes the digits from the highest down without leading zeros. Code 200 gives '<', 2, 200 / 10 %
// 10 = 0, 200 % 10 = 0, '>'; code -13 gives '<', '-', then 1 and 3 from its magnitude, '>'.
constexpr std::array<CodeText, 256> CodeTexts() {
  std::array<CodeText, 256> texts{};
  for (int stored = 0; stored < 256; ++stored) {
    CodeText& t = texts[static_cast<std::size_t>(stored)];
    const int code = DecodedCode(static_cast<char>(stored));
    auto put = [&](char c) { t.chars[t.size++] = c; };
    if (code >= 32 && code <= 126) {
      put(static_cast<char>(code));
      continue;
    }
    put('<');
    if (code < 0) put('-');
    const int magnitude = code < 0 ? -code : code;
    if (magnitude >= 100) put(static_cast<char>('0' + magnitude / 100));
    if (magnitude >= 10) put(static_cast<char>('0' + magnitude / 10 % 10));
    put(static_cast<char>('0' + magnitude % 10));
    put('>');
  }
  return texts;
}
constexpr std::array<CodeText, 256> kCodeTexts = CodeTexts();

// A stored line decoded onto the end of `out`, each byte's code as
// kCodeTexts shows it, straight into the buffer.
void AppendDecodedLine(std::string& out, std::string_view stored_line) {
  // What `out` already holds is kept: both ways below write from this offset on.
  const std::size_t start = out.size();
  const auto* stored = reinterpret_cast<const unsigned char*>(stored_line.data());
  const std::size_t n = stored_line.size();
  // A line of printable characters only (the usual one) is each byte less
  // the shift, in one pass that the compiler vectorises.
  unsigned outside = 0;
  // The difference is cut to an unsigned byte, so one comparison tests both ends of the range: the
  // stored form of code 32 gives 0, that of 126 gives 94, and one below 32 wraps round to 255. The
  // loop has no early exit; the flag gathers over the whole line.
  for (std::size_t k = 0; k < n; ++k) {
    outside |= static_cast<unsigned>(static_cast<unsigned char>(stored[k] - (32 + kEncodingShift)) >
                                     126 - 32);
  }
  // An empty line comes this way too and appends nothing.
  if (outside == 0) {
    out.resize(start + n);
    char* at = out.data() + start;
    for (std::size_t k = 0; k < n; ++k) {
      at[k] = static_cast<char>(stored[k] - kEncodingShift);
    }
    return;
  }
  // Room for the worst case of five characters a byte. Each step copies all five, a fixed size,
  // but moves on only by the number that count, so the next copy overwrites the surplus and the
  // last one still ends within the buffer.
  out.resize(start + n * 5);
  char* at = out.data() + start;
  for (const char c : stored_line) {
    const CodeText& t = kCodeTexts[static_cast<unsigned char>(c)];
    std::memcpy(at, t.chars.data(), t.chars.size());
    at += t.size;
  }
  // Cuts off the unused room. Three bytes shown as "A", "<200>" and "B" reserve 15 characters and
  // keep 1 + 5 + 1 = 7.
  out.resize(static_cast<std::size_t>(at - out.data()));
}

// A line shown indented; an empty line stays empty.
void IndentedLine(Output& out, std::string_view line) {
  if (!line.empty()) out.Write(kTextIndent);
  Line(out, line);
}

// "g/MESS.EXT: 5516 bytes", or "...: missing": the file in the directory
// as given.
std::string FileLine(const QueueFileInfo& file, std::string_view dir_given) {
  return ControlCodesShown(FileAsGiven(file, dir_given)) + ": " +
         (file.present ? BytesText(file.length) : std::string("missing"));
}

}  // namespace

// `dir_given` must already end in its separator, as none is added. A name without a backslash is
// kept whole, because rfind then gives npos and npos + 1 is 0.
std::string FileAsGiven(const QueueFileInfo& file, std::string_view dir_given) {
  // The file's own name follows the run's last "\\".
  return std::string(dir_given) + file.name.substr(file.name.rfind('\\') + 1);
}

// Count is shown only beside a pointer file that is present; for a missing one the line ends at
// "missing".
void PrintFiles(Output& out, const Queue& queue, std::string_view dir_given) {
  std::string pointer = FileLine(queue.pointer_file, dir_given);
  if (queue.pointer_file.present) pointer += ", Count " + std::to_string(queue.index.count);
  Line(out, pointer);
  Line(out, FileLine(queue.text_file, dir_given));
}

// A `same_as` of 0 and `left_out` false make the entry's line end at its length, with the text
// beneath.
void PrintEntry(Output& out, const QueueEntry& e, std::string_view stored, std::string& buffer) {
  PrintEntry(out, e, ShownText{stored, 0, false}, buffer);
}

// The buffer is assigned afresh, so its old content is dropped while its capacity can serve the
// next entry. The leading newline makes the blank line that parts an entry from what stands before
// it.
void PrintEntry(Output& out, const QueueEntry& e, const ShownText& shown, std::string& buffer) {
  buffer.assign("\nEntry ");
  buffer += std::to_string(e.number);
  buffer += ": race ";
  buffer += std::to_string(e.recipient);
  buffer += ", position ";
  buffer += std::to_string(e.position);
  buffer += ", length ";
  buffer += std::to_string(e.length);
  if (shown.same_as != 0) buffer += ": the text of entry " + std::to_string(shown.same_as);
  if (shown.left_out) buffer += ": text left out";
  buffer += '\n';
  // Each line of the text indented beneath; an empty line stays empty.
  ForEachDecodedLine(shown.stored, [&](std::string_view line) {
    // Testing the stored line is enough, since decoding gives at least one character for each
    // byte.
    if (!line.empty()) buffer += kTextIndent;
    AppendDecodedLine(buffer, line);
    buffer += '\n';
  });
  out.Write(buffer);
}

namespace {

// The entries from `first` (an index into the list), or those for `race`.
void PrintEntries(Output& out, const std::vector<QueueEntry>& entries, std::size_t first,
                  StoredTexts& texts, std::optional<std::int16_t> race) {
  // No text is asked for once the output has failed. The callback reports the same state after
  // each entry, so that the walk need not go on for a reader that is gone.
  if (!out.failed()) {
    std::string buffer;
    std::size_t left_out = 0;
    ForEachEntryText(texts, entries, first, race, [&](const QueueEntry& e, const ShownText& shown) {
      PrintEntry(out, e, shown, buffer);
      if (shown.left_out) ++left_out;
      return !out.failed();
    });
    if (left_out != 0) {
      Line(out, "");
      Line(out, "The texts of " + std::to_string(left_out) +
                    (left_out == 1 ? " entry are" : " entries are") +
                    " left out: a listing shows " + BytesText(kListedTextBytes) +
                    " of texts at most");
    }
  }
  // Stands outside the test above, so it is reached also when the output failed or no entry was
  // shown.
  texts.Finish();
}

// `first` must not exceed the number of entries, or the iterator passes the end and the
// subtraction wraps. With 26 entries, `first` 20 and two of the last six for race 3, the line
// reads "Entries for race 3: 2 of 6".
std::string RaceLine(const std::vector<QueueEntry>& entries, std::size_t first, std::int16_t race) {
  const auto listed =
      std::count_if(entries.begin() + static_cast<std::ptrdiff_t>(first), entries.end(),
                    [&](const QueueEntry& e) { return e.recipient == race; });
  return "Entries for race " + std::to_string(race) + ": " + std::to_string(listed) + " of " +
         std::to_string(entries.size() - first);
}

std::string EndingText(const RunOutcome& run) {
  std::string text(EndingName(run.ending));
  if (run.ending == Ending::kFatal) text += ": " + FatalLineOf(run).bytes();
  return text;
}

}  // namespace

void PrintListing(Output& out, const Queue& queue, std::string_view dir_given, StoredTexts& texts,
                  std::optional<std::int16_t> race) {
  PrintFiles(out, queue, dir_given);
  if (race) Line(out, RaceLine(queue.index.entries, 0, *race));
  PrintEntries(out, queue.index.entries, 0, texts, race);
}

void PrintCheck(Output& out, const Queue& queue, const std::vector<Finding>& findings) {
  Line(out, "");
  if (findings.empty()) {
    // Both must be empty: bytes in the text file without any entry are not "nothing queued".
    const bool empty = queue.index.entries.empty() && queue.text_file.length == 0;
    Line(out, empty ? "Check: consistent, nothing queued" : "Check: consistent");
    return;
  }
  const std::uint64_t count = FindingsCount(findings);
  Line(out, "Check: " + std::to_string(count) + (count == 1 ? " finding" : " findings"));
  for (const Finding& f : findings) Line(out, f.message);
}

void PrintSummary(Output& out, const GameSummary& summary, std::optional<std::int16_t> race) {
  std::string line = ControlCodesShown(summary.game_dir) + ": ";
  // Without a queue nothing further may be read from it, so the line ends with the reason.
  if (!summary.queue) {
    Line(out, line + "cannot be read: " + summary.failure);
    return;
  }
  const Queue& queue = *summary.queue;
  if (!queue.pointer_file.present) {
    line += "no MESSPNT.EXT";
  } else if (!queue.HoldsCount()) {
    line += "no Count";
  } else {
    line += "Count " + std::to_string(queue.index.count);
  }
  if (race) {
    line += "; race " + std::to_string(*race) + ": " + std::to_string(EntriesFor(summary, race)) +
            " of " + std::to_string(EntriesFor(summary, std::nullopt));
  } else {
    line += "; races 1-11:";
    // Slot 0 is left to the separate note below, for entries addressed to no race. The words
    // "races 1-11" above are fixed text and must agree with kRaces.
    for (int r = 1; r <= kRaces; ++r) {
      line += ' ';
      line += std::to_string(summary.entries_for[static_cast<std::size_t>(r)]);
    }
    if (summary.entries_for[0] != 0) {
      line += "; " + std::to_string(summary.entries_for[0]) + " for no race";
    }
  }
  if (summary.findings.empty()) {
    const bool empty = queue.index.entries.empty() && queue.text_file.length == 0;
    Line(out, line + (empty ? "; consistent, nothing queued" : "; consistent"));
    return;
  }
  const std::uint64_t count = FindingsCount(summary.findings);
  line += "; " + std::to_string(count) + (count == 1 ? " finding:" : " findings:");
  // Each kind once, in the order of the findings.
  std::vector<FindingKind> kinds;
  for (const Finding& f : summary.findings) {
    if (std::find(kinds.begin(), kinds.end(), f.kind) != kinds.end()) continue;
    kinds.push_back(f.kind);
    // The kind is already in the list here, so size 1 marks the first one and takes a space
    // instead of a comma. Kinds A, B, A come out as "A, B".
    line += (kinds.size() == 1 ? " " : ", ") + std::string(FindingKindName(f.kind));
  }
  Line(out, line);
}

void PrintPreview(Output& out, const PreviewResult& p, std::string_view typed_dir,
                  StoredTexts& texts, std::optional<std::int16_t> race) {
  Line(out,
       "Preview of a run of tamor in " + ControlCodesShown(typed_dir) + " (nothing is changed)");
  Line(out, "");
  Line(out, "Screen:");
  for (const std::string& line : p.screen_lines) IndentedLine(out, ControlCodesShown(line));
  Line(out, "");
  if (!p.run.tables) {
    Line(out, "Sighting table: none (the run does not reach it)");
  } else {
    Line(out, "Sighting table:");
    for (const Text& line : SightingTableLines(p.run.tables->sighting_rows)) {
      IndentedLine(out, line.view());
    }
  }
  Line(out, "");
  const std::vector<QueueEntry>& entries = p.queue_after.index.entries;
  // The clamp keeps the subtraction from wrapping and the index within the list. With
  // `first_new_entry` 26 and 40 entries after the run, 14 are posted, from entries[26] to the
  // last; with fewer than 26 entries, none are.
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
  // Called even when nothing was posted, so that `texts` is finished on that path too.
  PrintEntries(out, entries, first, texts, race);
  Line(out, "");
  Line(out, "Ending: " + EndingText(p.run));
  for (const std::string& line : p.diagnostic_lines) Line(out, "  " + line);
}

namespace {

// Without a Count beforehand there is no old value to name, so the line tells only what is
// written.
std::string PointerChangeLine(const Queue& before, const Plan& p) {
  if (!before.HoldsCount()) {
    return "MESSPNT.EXT: Count " + std::to_string(p.count_after) + " written, the file " +
           BytesText(p.pointer_length_after()) + " long";
  }
  return "MESSPNT.EXT: Count " + std::to_string(before.index.count) + " becomes " +
         std::to_string(p.count_after) + ", the file " + BytesText(p.pointer_length_after()) +
         " long";
}

std::string TextChangeLine(const Queue& before, const Plan& p) {
  if (!p.cut_text) {
    return "MESS.EXT: left as it is (entry " + std::to_string(p.text_kept_for) +
           "'s text lies behind the block's first text); the block's texts then belong to no "
           "entry";
  }
  // The length afterwards must not exceed the length before, or this wraps. From 5516 to 5000
  // bytes, 516 go: positions 5001 to 5516, counted from 1.
  const std::uint64_t gone = before.text_file.length - p.text_length_after;
  if (gone == 0) return "MESS.EXT: left as it is";
  std::string line = "MESS.EXT: positions " + std::to_string(p.text_length_after + 1) + " to " +
                     std::to_string(before.text_file.length) + " (" + BytesText(gone) + ") go";
  // These bytes are a part of those just named, not an addition to them.
  if (p.unreferenced_cut != 0) {
    line += ", " + BytesText(p.unreferenced_cut) + " of them no entry's (a post cut short)";
  }
  return line + ", the file " + BytesText(p.text_length_after) + " long";
}

// What TAMOR.LOG says of the last run, and whether its posts are as many
// as the block holds (the log names the last run only: after a removal it
// still names the run removed).
std::string LoggedRunLine(const LoggedRun& run, const Plan& p) {
  std::string line = "TAMOR.LOG names the last run: " + LoggedRunText(run);
  if (run.gate_reports && !p.entries.empty()) {
    // A run is reckoned as one post for each race and one for each gate report: with 11 races, 15
    // gate reports make 26 posts.
    const std::size_t posts =
        static_cast<std::size_t>(kRaces) + static_cast<std::size_t>(*run.gate_reports);
    line += posts == p.entries.size() ? ": as many posts as the block holds"
                                      : ": " + std::to_string(posts) + " posts, the block holds " +
                                            std::to_string(p.entries.size());
  }
  return line;
}

}  // namespace

void PrintRemoval(Output& out, const Queue& before, std::string_view dir_given,
                  const RemovalOutcome& o) {
  PrintFiles(out, before, dir_given);
  Line(out, "");
  if (o.refusal) {
    Line(out, "Nothing is removed: " + o.refusal->reason);
    for (const std::string& d : o.refusal->details) Line(out, "  " + d);
  } else {
    // Without a refusal the plan must be set; it is read here unchecked.
    const Plan& p = *o.plan;
    if (p.entries.empty()) {
      Line(out, "The last run of tamor: no whole post, only what a post cut short left behind");
    } else {
      Line(out, "The last run of tamor: " +
                    EntriesText(p.entries.front().number, p.entries.back().number) + " (" +
                    std::to_string(p.entries.size()) +
                    (p.entries.size() == 1 ? " entry)" : " entries)"));
    }
    if (o.logged) Line(out, LoggedRunLine(*o.logged, p));
    std::string buffer;
    for (std::size_t k = 0; k < p.entries.size(); ++k) {
      // `stored` runs parallel to `entries`: the text at k belongs to the entry at k.
      PrintEntry(out, p.entries[k], p.stored[k], buffer);
    }
    Line(out, "");
    Line(out,
         (o.applied ? "Removed: " : "To be removed: ") +
             (p.entries.empty() ? std::string("no entry")
                                : EntriesText(p.entries.front().number, p.entries.back().number)));
    if (before.pointer_file.present) Line(out, PointerChangeLine(before, p));
    Line(out, TextChangeLine(before, p));
    // A failure is told first, whether or not `applied` is set; the hint about --apply is only for
    // a plan that met none.
    if (o.failure) {
      Line(out, "The removal stopped: " + *o.failure);
    } else if (!o.applied) {
      Line(out, "Nothing is changed; --apply removes them. The check as it would be then:");
    }
  }
  // Printed after a refusal as well, from `after` and not from `before`.
  PrintCheck(out, o.after, o.findings);
}

}  // namespace tamor::tamor_messages
