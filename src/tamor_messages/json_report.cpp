/*
 * Writes the listing and the preview as JSON documents, streaming the entries so that they are
 * decoded one at a time. WriteListingJson and WritePreviewJson drive an ObjectWriter, and small
 * functions such as EntryJson and FileJson build the values it dumps. WriteEntries does the
 * reading: a failure there comes back as a ReadFailure, and both writers then return at once,
 * leaving the document unclosed. An empty result therefore means that End has been reached.
 */
#include "tamor_messages/json_report.h"

#include <algorithm>

#include "tamor_messages/byte_text.h"
#include "tamor_messages/preview.h"

namespace tamor::tamor_messages {

namespace {

// Stored bytes are 13 above the character code, and CR is code 13, hence 26.
constexpr unsigned char kStoredLineBreak = 13 + 13;  // CR as MESS.EXT holds it

// An object written member by member: `{` on the first line, one member per
// line, `}` on the last.
class ObjectWriter {
 public:
  explicit ObjectWriter(Output& out) : out_(out) { out_.Write("{"); }
  void Member(std::string_view key, const Json& value) {
    Key(key);
    out_.Write(value.dump());
  }
  // An array written element by element, each on a line of its own.
  void BeginArray(std::string_view key) {
    Key(key);
    out_.Write("[");
    // Resets the separator state, so a second array in the same document starts without a comma.
    first_element_ = true;
  }
  void Element(const Json& value) {
    out_.Write(first_element_ ? "\n" : ",\n");
    first_element_ = false;
    out_.Write(value.dump());
  }
  void EndArray() { out_.Write(first_element_ ? "]" : "\n]"); }
  // The object as a member of the enclosing one.
  void BeginObject(std::string_view key) {
    Key(key);
    out_.Write("{");
    // The inner object starts without a comma, and EndObject clears the flag for the outer one,
    // which by then holds a member.
    first_member_ = true;
  }
  void EndObject() {
    out_.Write("}");
    first_member_ = false;
  }
  void End() { out_.Write("\n}\n"); }

 private:
  void Key(std::string_view key) {
    // Comes before the key, so the last member needs no special case.
    out_.Write(first_member_ ? "\n" : ",\n");
    first_member_ = false;
    out_.Write(Json(std::string(key)).dump());
    out_.Write(": ");
  }
  Output& out_;
  bool first_member_ = true;
  bool first_element_ = true;
};

Json FilesJson(const Queue& queue) {
  return Json::array(
      {FileJson(queue.pointer_file.name, queue.pointer_file.present, queue.pointer_file.length),
       FileJson(queue.text_file.name, queue.text_file.present, queue.text_file.length)});
}

// The entries from index `first`, or those of them for `race`.
std::optional<ReadFailure> WriteEntries(ObjectWriter& w, std::string_view key,
                                        const std::vector<QueueEntry>& entries, std::size_t first,
                                        MessageTexts& texts, std::optional<std::int16_t> race) {
  w.BeginArray(key);
  auto failure = ForEachEntryText(
      texts, entries, first, race, [&](const QueueEntry& e, std::string_view stored) {
        w.Element(EntryJson(e.number, e.recipient, e.position, e.length, stored));
        return true;
      });
  // Returned before EndArray: the array stays open, and the caller must write nothing more.
  if (failure) return failure;
  w.EndArray();
  // Finish can report a failure too, though the array is closed by now; the callers treat it like
  // one from the walk.
  return texts.Finish();
}

}  // namespace

// Maps a finding kind to the fixed name that goes into the document as "kind", so changing a
// string changes the output format. With no default case, a compiler can warn about an enumerator
// not handled; "unknown" is left for a value matching none.
std::string_view FindingKindName(FindingKind kind) {
  switch (kind) {
    case FindingKind::kTextFileMissing:
      return "text-file-missing";
    case FindingKind::kPointerFileMissing:
      return "pointer-file-missing";
    case FindingKind::kCountUnreadable:
      return "count-unreadable";
    case FindingKind::kCountNegative:
      return "count-negative";
    case FindingKind::kCountMismatch:
      return "count-mismatch";
    case FindingKind::kNoSuchRace:
      return "no-such-race";
    case FindingKind::kNoText:
      return "no-text";
    case FindingKind::kBeforeStart:
      return "before-start";
    case FindingKind::kBeyondEnd:
      return "beyond-end";
    case FindingKind::kPastEnd:
      return "past-end";
    case FindingKind::kOverlap:
      return "overlap";
    case FindingKind::kQueuedTwice:
      return "queued-twice";
    case FindingKind::kUnreferenced:
      return "unreferenced";
    case FindingKind::kSecondSpelling:
      return "second-spelling";
  }
  return "unknown";
}

std::optional<ReadFailure> WriteListingJson(Output& out, std::string_view game_dir,
                                            const Queue& queue, MessageTexts& texts,
                                            std::optional<std::int16_t> race,
                                            const std::vector<Finding>& findings, int status) {
  ObjectWriter w(out);
  w.Member("game_dir", Latin1ToUtf8(game_dir));
  w.Member("files", FilesJson(queue));
  w.Member("count", queue.pointer_file.present ? Json(queue.index.count) : Json(nullptr));
  if (race) w.Member("race", *race);
  if (auto failure = WriteEntries(w, "entries", queue.index.entries, 0, texts, race)) {
    return failure;
  }
  Json listed = Json::array();
  for (const Finding& f : findings) {
    listed.push_back(FindingJson(FindingKindName(f.kind), f.entries, f.message));
  }
  // listed starts as an array, so a consistent queue shows its findings as [] rather than null.
  w.Member("check", Json{{"consistent", findings.empty()}, {"findings", listed}});
  w.Member("exit_status", status);
  w.End();
  return std::nullopt;
}

std::optional<ReadFailure> WritePreviewJson(Output& out, const PreviewResult& p,
                                            MessageTexts& texts, std::optional<std::int16_t> race,
                                            int status) {
  ObjectWriter w(out);
  w.Member("game_dir", Latin1ToUtf8(p.game_dir));
  w.BeginObject("preview");
  w.Member("screen", TextsJson(p.screen_lines));
  w.Member("sighting_table", p.tables ? SightingTableJson(p.tables->gates) : Json::array());
  w.Member("sighting_table_lines", TextsJson(p.sighting_table));
  const std::vector<QueueEntry>& entries = p.queue_after.index.entries;
  // Guards the index below: with 4 entries and first_new_entry 4 or more, first is 4,
  // "first_entry" is null and "messages" is empty.
  const std::size_t first = std::min(p.first_new_entry, entries.size());
  w.Member("first_entry", first < entries.size() ? Json(entries[first].number) : Json(nullptr));
  if (race) w.Member("race", *race);
  if (auto failure = WriteEntries(w, "messages", entries, first, texts, race)) return failure;
  switch (p.ending) {
    case PreviewEnding::kComplete:
      w.Member("ending", "complete");
      break;
    case PreviewEnding::kMissingConfig:
      w.Member("ending", "missing configuration");
      break;
    case PreviewEnding::kFatal:
      w.Member("ending", "fatal");
      // This line and the diagnostic lines are written for this ending alone, so a reader cannot
      // expect them with the others.
      w.Member("fatal_line", Latin1ToUtf8(p.fatal_line));
      w.Member("diagnostic_lines", TextsJson(p.diagnostic_lines));
      break;
  }
  w.Member("run_status", p.run_status);
  w.EndObject();
  w.Member("exit_status", status);
  w.End();
  return std::nullopt;
}

Json FileJson(std::string_view name, bool present, std::uint64_t size) {
  return Json{{"name", Latin1ToUtf8(name)}, {"present", present}, {"size", size}};
}

// Subtracts 13 from each byte and splits at the stored CR, which is dropped. The bytes 78, 26, 79
// give "A" and "B"; 78, 26 give "A" and an empty last line, because the rest after the final break
// is pushed even when empty. No bytes at all give no lines.
std::vector<std::string> DecodedLines(std::string_view stored) {
  std::vector<std::string> lines;
  if (stored.empty()) return lines;
  std::string line;
  for (const char c : stored) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == kStoredLineBreak) {
      lines.push_back(Latin1ToUtf8(line));
      line.clear();
    } else {
      // Computed modulo 256 through the unsigned cast, so a byte below 13 wraps: 5 becomes 248.
      line += static_cast<char>(static_cast<unsigned char>(byte - 13));
    }
  }
  lines.push_back(Latin1ToUtf8(line));
  return lines;
}

Json EntryJson(int number, std::int16_t race, std::int32_t position, std::int16_t length,
               std::string_view stored) {
  return Json{{"number", number},
              {"race", race},
              {"position", position},
              {"length", length},
              {"lines", DecodedLines(stored)}};
}

Json FindingJson(std::string_view kind, const std::vector<int>& entries, std::string_view message) {
  return Json{
      {"kind", Latin1ToUtf8(kind)}, {"entries", entries}, {"message", Latin1ToUtf8(message)}};
}

Json SightingTableJson(const GateTable& gates) {
  Json rows = Json::array();
  for (int g = 1; g <= kGateIds; ++g) {
    const GateEntry& gate = gates[g];
    // Gates with owner 0 are left out, so a row's place does not tell its gate; the "gate" member
    // does. With gates 2 and 5 owned, row 0 is gate 2 and row 1 is gate 5.
    if (gate.owner == 0) continue;
    Json seen_by = Json::array();
    for (int race = 1; race <= kRaces; ++race) {
      seen_by.push_back(gate.seen_by[static_cast<std::size_t>(race)]);
    }
    rows.push_back(Json{{"gate", g}, {"owner", gate.owner}, {"seen_by", seen_by}});
  }
  return rows;
}

Json TextsJson(const std::vector<std::string>& texts) {
  Json array = Json::array();
  for (const std::string& t : texts) array.push_back(Latin1ToUtf8(t));
  return array;
}

}  // namespace tamor::tamor_messages
