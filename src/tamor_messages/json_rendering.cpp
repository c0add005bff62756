/*
 * Turns the queue, its findings, a preview and a removal into JSON documents. Small functions
 * build Json values, and ObjectWriter sends them to Output member by member, so that the entries
 * of a listing or a preview are decoded and written one at a time. The document writers share one
 * course: construct the writer, write DocumentHead, add members in reading order, finish with the
 * exit status and End. SummaryJson differs: it returns its object as a single line, since it holds
 * counts and findings but no message texts. A run error raised midway leaves the document without
 * its closing brace, which End alone writes.
 */
#include "tamor_messages/json_rendering.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "ground/run_error.h"
#include "messages/message_format.h"
#include "platform/code_page.h"
#include "run/game_dir.h"
#include "sightings/sighting_table.h"
#include "tamor_messages/byte_text.h"
#include "tamor_messages/game_summary.h"
#include "tamor_messages/preview.h"
#include "tamor_messages/removal_plan.h"
#include "tamor_messages/text_rendering.h"

namespace tamor::tamor_messages {

namespace {

// A decoded line as a JSON string: a code from 0 up as the Latin-1
// character of that code, a negative code (a stored byte that no text
// encodes) as the text report shows it, its value in angle brackets.
std::string LineJson(std::string_view stored_line) {
  // The reserve is a starting size: a negative code turns one stored byte into several characters,
  // -13 into the five of <-13>.
  std::string latin1;
  latin1.reserve(stored_line.size());
  for (const char c : stored_line) {
    const int code = DecodedCode(c);
    if (code >= 0) {
      latin1 += static_cast<char>(code);
    } else {
      latin1 += "<" + std::to_string(code) + ">";
    }
  }
  return Latin1ToUtf8(latin1);
}

// An empty array here means an entry without text; WriteEntries puts null instead where the text
// is shown at another entry or left out.
Json LinesJson(std::string_view stored) {
  Json lines = Json::array();
  ForEachDecodedLine(stored, [&](std::string_view line) { lines.push_back(LineJson(line)); });
  return lines;
}

// The rows of the run log's sighting table as data:
// {"gate", "owner", "seen_by": [race 1 ... race 11]}.
Json SightingTableJson(const std::vector<SightingRow>& rows) {
  Json table = Json::array();
  for (const SightingRow& row : rows) {
    Json seen_by = Json::array();
    // seen_by is indexed by race number, so slot 0 is passed over and element 0 of the JSON array
    // is race 1.
    for (int race = 1; race <= kRaces; ++race) {
      seen_by.push_back(row.seen_by[static_cast<std::size_t>(race)]);
    }
    table.push_back(Json{{"gate", row.gate_id}, {"owner", row.owner}, {"seen_by", seen_by}});
  }
  return table;
}

// An object written member by member: `{` on the first line, one member per
// line, `}` on the last.
class ObjectWriter {
 public:
  // The opening brace goes out at construction, while the closing one needs an explicit End; no
  // destructor writes it.
  explicit ObjectWriter(Output& out) : out_(out) { out_.Write("{"); }
  void Member(std::string_view key, const Json& value) {
    Key(key);
    // dump() without an indent gives a single line, with line breaks inside strings escaped, which
    // keeps the member on its line.
    out_.Write(C1Escaped(value.dump()));
  }
  // An array written element by element, each on a line of its own.
  void BeginArray(std::string_view key) {
    Key(key);
    out_.Write("[");
    // One flag serves whichever array is open, so arrays cannot be nested through BeginArray; an
    // inner one has to come inside an element's Json value.
    first_element_ = true;
  }
  void Element(const Json& value) {
    out_.Write(first_element_ ? "\n" : ",\n");
    first_element_ = false;
    out_.Write(C1Escaped(value.dump()));
  }
  // With no element written the flag is still set, and the array closes as [] on the key's line.
  void EndArray() { out_.Write(first_element_ ? "]" : "\n]"); }
  // The object as a member of the enclosing one.
  void BeginObject(std::string_view key) {
    Key(key);
    out_.Write("{");
    first_member_ = true;
  }
  void EndObject() {
    out_.Write("}");
    // The enclosing object now holds at least this member, so the next key needs a comma even if
    // the inner object was empty. That is why one flag does without a stack.
    first_member_ = false;
  }
  void End() { out_.Write("\n}\n"); }
  // Whether standard output has failed: what follows goes nowhere.
  bool failed() const { return out_.failed(); }

 private:
  // The separator is written before a key, not after a value, so no member has to know whether it
  // is the last. Dumping the key as a Json string adds its quotes and escapes.
  void Key(std::string_view key) {
    out_.Write(first_member_ ? "\n" : ",\n");
    first_member_ = false;
    out_.Write(Json(std::string(key)).dump());
    out_.Write(": ");
  }
  Output& out_;
  bool first_member_ = true;
  bool first_element_ = true;
};

// {"name", "present", "size"}: a file of the queue, named in the directory
// as given.
Json FileJson(const QueueFileInfo& file, std::string_view dir_given) {
  return Json{{"name", NameToUtf8(FileAsGiven(file, dir_given))},
              {"present", file.present},
              {"size", file.length}};
}

// The game directory as the run would show it, in its notation; none for
// a name too long to be one.
Json GameDirShown(std::string_view typed) {
  // Null from the start, so that it stays null if FormGameDir raises and the assignment never
  // happens.
  Json shown = nullptr;
  WithIgnoreHandler([&] { shown = NameToUtf8(FormGameDir(typed).bytes()); });
  return shown;
}

// The members every document begins with.
void DocumentHead(ObjectWriter& w, std::string_view typed) {
  w.Member("format_version", kJsonFormatVersion);
  w.Member("game_dir", NameToUtf8(typed));
  w.Member("game_dir_shown", GameDirShown(typed));
}

// The entries from index `first`, or those of them for `race`.
void WriteEntries(ObjectWriter& w, std::string_view key, const std::vector<QueueEntry>& entries,
                  std::size_t first, StoredTexts& texts, std::optional<std::int16_t> race) {
  w.BeginArray(key);
  std::size_t left_out = 0;
  ForEachEntryText(texts, entries, first, race, [&](const QueueEntry& e, const ShownText& shown) {
    Json entry = EntryJson(e, shown.stored);
    // EntryJson has already set "lines"; assigning null replaces the value in its place, and the
    // reason is appended after it: the number of the entry that shows the same text, or the
    // left-out mark.
    if (shown.same_as != 0) {
      entry["lines"] = nullptr;
      entry["text_of_entry"] = shown.same_as;
    } else if (shown.left_out) {
      entry["lines"] = nullptr;
      entry["text_left_out"] = true;
      ++left_out;
    }
    w.Element(entry);
    // False once output has failed tells the walk to stop, sparing the reading of texts that would
    // go nowhere.
    return !w.failed();
  });
  w.EndArray();
  // The name follows the array's key, giving entries_texts_left_out or messages_texts_left_out. It
  // must wait for EndArray, since a member cannot be written inside the open array.
  if (left_out != 0) {
    w.Member(std::string(key) + "_texts_left_out",
             Json{{"entry_count", left_out}, {"listed_text_bytes_at_most", kListedTextBytes}});
  }
  texts.Finish();
}

}  // namespace

Json FilesJson(const Queue& queue, std::string_view dir_given) {
  return Json::array(
      {FileJson(queue.pointer_file, dir_given), FileJson(queue.text_file, dir_given)});
}

Json EntryJson(const QueueEntry& entry, std::string_view stored) {
  return Json{{"number", entry.number},
              {"race", entry.recipient},
              {"position", entry.position},
              {"length", entry.length},
              {"lines", LinesJson(stored)}};
}

Json CheckJson(const std::vector<Finding>& findings) {
  Json listed = Json::array();
  for (const Finding& f : findings) {
    Json finding = Json{{"kind", std::string(FindingKindName(f.kind))},
                        {"entries", f.entries},
                        {"message", Latin1ToUtf8(f.message)}};
    if (f.not_listed != 0) finding["not_listed"] = f.not_listed;
    listed.push_back(std::move(finding));
  }
  return Json{{"consistent", findings.empty()}, {"findings", std::move(listed)}};
}

Json TextsJson(const std::vector<std::string>& texts) {
  Json array = Json::array();
  for (const std::string& t : texts) array.push_back(Latin1ToUtf8(t));
  return array;
}

void WriteListingJson(Output& out, std::string_view typed_dir, const Queue& queue,
                      StoredTexts& texts, std::optional<std::int16_t> race,
                      const std::vector<Finding>& findings, int status) {
  ObjectWriter w(out);
  DocumentHead(w, typed_dir);
  w.Member("readable", true);
  w.Member("files", FilesJson(queue, DirectoryAsGiven(typed_dir)));
  // Null tells a missing pointer file from one whose Count is 0.
  w.Member("count", queue.pointer_file.present ? Json(queue.index.count) : Json(nullptr));
  if (race) w.Member("race", *race);
  WriteEntries(w, "entries", queue.index.entries, 0, texts, race);
  w.Member("check", CheckJson(findings));
  w.Member("exit_status", status);
  w.End();
}

void WriteUnreadableJson(Output& out, std::string_view typed_dir, std::string_view failure,
                         int status) {
  ObjectWriter w(out);
  DocumentHead(w, typed_dir);
  w.Member("readable", false);
  w.Member("failure", Latin1ToUtf8(failure));
  w.Member("exit_status", status);
  w.End();
}

std::string SummaryJson(const GameSummary& summary, std::optional<std::int16_t> race) {
  Json game;
  game["game_dir"] = NameToUtf8(summary.game_dir);
  game["game_dir_shown"] = GameDirShown(summary.game_dir);
  game["readable"] = summary.queue.has_value();
  if (!summary.queue) {
    game["failure"] = Latin1ToUtf8(summary.failure);
  } else {
    const Queue& queue = *summary.queue;
    game["files"] = FilesJson(queue, DirectoryAsGiven(summary.game_dir));
    game["count"] = queue.pointer_file.present ? Json(queue.index.count) : Json(nullptr);
    game["entry_count"] = EntriesFor(summary, std::nullopt);
    if (race) {
      game["race"] = *race;
      game["entries_for_race"] =
          Json{{std::to_string(*race), summary.entries_for[static_cast<std::size_t>(*race)]}};
    } else {
      Json per_race = Json::object();
      // Races without entries appear with 0, while "other" is added for a nonzero count alone.
      // Slots {2, 3, 0, ...} give "1": 3, "2": 0 and so on, then "other": 2.
      for (int r = 1; r <= kRaces; ++r) {
        per_race[std::to_string(r)] = summary.entries_for[static_cast<std::size_t>(r)];
      }
      if (summary.entries_for[0] != 0) per_race["other"] = summary.entries_for[0];
      game["entries_for_race"] = std::move(per_race);
    }
    game["check"] = CheckJson(summary.findings);
  }
  game["exit_status"] = summary.status;
  return C1Escaped(game.dump());
}

void WritePreviewJson(Output& out, const PreviewResult& p, std::string_view typed_dir,
                      StoredTexts& texts, std::optional<std::int16_t> race, int status) {
  ObjectWriter w(out);
  DocumentHead(w, typed_dir);
  w.BeginObject("preview");
  w.Member("screen", TextsJson(p.screen_lines));
  if (p.run.tables) {
    const std::vector<SightingRow>& rows = p.run.tables->sighting_rows;
    w.Member("sighting_table", SightingTableJson(rows));
    std::vector<std::string> lines;
    for (const Text& line : SightingTableLines(rows)) lines.push_back(line.bytes());
    w.Member("sighting_table_lines", TextsJson(lines));
  } else {
    w.Member("sighting_table", Json::array());
    w.Member("sighting_table_lines", Json::array());
  }
  const std::vector<QueueEntry>& entries = p.queue_after.index.entries;
  // Clamping keeps the index valid: with 5 entries and first_new_entry 7, first is 5,
  // "first_entry" is null and the array is empty. The race does not affect "first_entry", which
  // may thus name an entry that is not listed.
  const std::size_t first = std::min(p.first_new_entry, entries.size());
  w.Member("first_entry", first < entries.size() ? Json(entries[first].number) : Json(nullptr));
  if (race) w.Member("race", *race);
  WriteEntries(w, "messages", entries, first, texts, race);
  w.Member("ending", std::string(EndingName(p.run.ending)));
  if (p.run.ending == Ending::kFatal) {
    w.Member("fatal_line", Latin1ToUtf8(FatalLineOf(p.run).view()));
    w.Member("diagnostic_lines", TextsJson(p.diagnostic_lines));
  }
  // The status of the previewed run stays inside the preview object; the exit status after it is
  // the program's own.
  w.Member("run_status", p.run_status);
  w.EndObject();
  w.Member("exit_status", status);
  w.End();
}

void WriteRemovalJson(Output& out, std::string_view typed_dir, const Queue& before,
                      const RemovalOutcome& o) {
  Json removal;
  removal["applied"] = o.applied;
  if (o.refusal) {
    removal["refused"] = Json{{"reason", Latin1ToUtf8(o.refusal->reason)},
                              {"details", TextsJson(o.refusal->details)}};
  } else {
    // A refusal and a plan are alternatives: the caller must have set the plan whenever there is
    // no refusal.
    const Plan& p = *o.plan;
    removal["refused"] = nullptr;
    removal["first_entry"] = p.entries.empty() ? Json(nullptr) : Json(p.entries.front().number);
    removal["last_entry"] = p.entries.empty() ? Json(nullptr) : Json(p.entries.back().number);
    Json entries = Json::array();
    for (std::size_t k = 0; k < p.entries.size(); ++k) {
      // stored runs parallel to entries, so index k has to name the same entry in both.
      entries.push_back(EntryJson(p.entries[k], p.stored[k]));
    }
    removal["entries"] = std::move(entries);
    removal["count_after"] = p.count_after;
    removal["pointer_file_size_after"] = p.pointer_length_after();
    if (p.cut_text) {
      // Positions count from 1. A text file of 100 bytes cut to 60 gives first_position 61,
      // last_position 100 and 40 bytes.
      removal["text_removed"] = Json{{"first_position", p.text_length_after + 1},
                                     {"last_position", before.text_file.length},
                                     {"bytes", before.text_file.length - p.text_length_after},
                                     {"unreferenced_bytes", p.unreferenced_cut}};
    } else {
      removal["text_removed"] = nullptr;
      removal["text_kept_for_entry"] = p.text_kept_for;
    }
    removal["text_file_size_after"] = p.text_length_after;
    removal["failure"] = o.failure ? Json(Latin1ToUtf8(*o.failure)) : Json(nullptr);
  }
  removal["logged_run"] = Json(nullptr);
  // gate_reports decides two members: without it "complete" is false and "gate_reports" is null.
  if (o.logged) {
    removal["logged_run"] = Json{
        {"date", o.logged->date},
        {"time", o.logged->time},
        {"complete", o.logged->gate_reports.has_value()},
        {"gate_reports", o.logged->gate_reports ? Json(*o.logged->gate_reports) : Json(nullptr)}};
  }
  // Laid out as the listing is: a member a line.
  const std::string dir_given = DirectoryAsGiven(typed_dir);
  ObjectWriter w(out);
  DocumentHead(w, typed_dir);
  w.Member("files", FilesJson(before, dir_given));
  w.Member("count", before.pointer_file.present ? Json(before.index.count) : Json(nullptr));
  w.Member("removal", removal);
  w.Member("files_after", FilesJson(o.after, dir_given));
  w.Member("check", CheckJson(o.findings));
  w.Member("exit_status", o.status);
  w.End();
}

}  // namespace tamor::tamor_messages
