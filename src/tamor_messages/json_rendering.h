// The pieces of tamor-messages' JSON document (--json): the listing, the
// check and the preview as data. Every text goes in through Latin1ToUtf8
// (byte_text.h), so any bytes make valid JSON; numbers stay numbers.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tamor_messages/listed_texts.h"
#include "tamor_messages/queue_check.h"
#include "tamor_messages/report_output.h"

namespace tamor::tamor_messages {

// Members in the order they are set, so that the document reads like the
// text listing.
using Json = nlohmann::ordered_json;

// The version of the documents' shape (docs/tamor-messages.schema.json),
// the first member of every document: a new version where a member changes
// its meaning or type, or goes.
inline constexpr int kJsonFormatVersion = 1;

// [{"name", "present", "size"}, ...]: MESSPNT.EXT, then MESS.EXT, each
// named in the directory as given (`dir_given`, DirectoryAsGiven).
Json FilesJson(const Queue& queue, std::string_view dir_given);

// {"number", "race", "position", "length", "lines"}: one entry and its text
// (`stored`, the bytes of MESS.EXT it names) decoded as the text report
// decodes it (ForEachDecodedLine): a code from 0 up as the Latin-1
// character of that code, a negative one, which no text encodes, as "<-13>"
// as the text report shows it. An entry without text has no lines.
Json EntryJson(const QueueEntry& entry, std::string_view stored);

// {"consistent", "findings"}: each finding as {"kind", "entries", "message"}
// (its kind by name, "count-mismatch", "overlap"..., the entries it concerns
// by number, and its line of the text listing), and "not_listed" beside the
// line that counts the findings of its kind not listed.
Json CheckJson(const std::vector<Finding>& findings);

// Texts as JSON strings, one each.
Json TextsJson(const std::vector<std::string>& texts);

// The documents of --json. Each is written as it is made, one entry at a
// time, so that memory does not grow with the queue: an object of one
// member per line, the entries one per line. Every document begins with
// "format_version", "game_dir" (as given) and "game_dir_shown" (as the run
// would show it, in its notation). Then: "readable" (true), "files",
// "count", "race" (when given), "entries" (those for the race, when given),
// then "check" (CheckJson), and last "exit_status", the status the program
// ends with. A failure to read a text ends the document
// unfinished and raises its run error.
void WriteListingJson(Output& out, std::string_view typed_dir, const Queue& queue,
                      StoredTexts& texts, std::optional<std::int16_t> race,
                      const std::vector<Finding>& findings, int status);

struct GameSummary;

// A game that cannot be read, as the whole document: the head, "readable"
// (false), "failure" (what failed, as the diagnostic says it) and
// "exit_status".
void WriteUnreadableJson(Output& out, std::string_view typed_dir, std::string_view failure,
                         int status);

// One game of several as one JSON object on one line (no line end):
// "game_dir" (as typed), "game_dir_shown", "readable"; where it is not,
// "failure" (what failed, as the diagnostic says it); else "files",
// "count", "entry_count" (all of them), "race" (when given),
// "entries_for_race" ({"1": n, ... "11": n}, and "other" for any other
// recipient; for `race`, that race's alone), "check" (CheckJson); last
// "exit_status", the game's own. The document of several games is
// {"format_version", "games": [...], "exit_status"}.
std::string SummaryJson(const GameSummary& summary, std::optional<std::int16_t> race);

struct PreviewResult;

// The head, "preview": {"screen", "sighting_table" (the rows as data, see
// SightingTableJson; none when the run does not reach its table),
// "sighting_table_lines" (as the log has them), "first_entry" and
// "messages" (the entries the run would post, or those for the race),
// "ending" ("complete", "missing configuration" or "fatal"), "fatal_line"
// (when fatal), "run_status" (tamor's exit status)}, then "exit_status".
void WritePreviewJson(Output& out, const PreviewResult& preview, std::string_view typed_dir,
                      StoredTexts& texts, std::optional<std::int16_t> race, int status);

struct RemovalOutcome;
// The --remove-last-run report: the queue before, the removal (or its
// refusal), the files and the check afterwards, and the exit status.
void WriteRemovalJson(Output& out, std::string_view typed_dir, const Queue& before,
                      const RemovalOutcome& outcome);

}  // namespace tamor::tamor_messages
