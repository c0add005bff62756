// tamor-messages' reports as text: the listing of the queue, the check's
// findings and the preview of a run. Each renders the plain data that the
// reading, the check and the preview give; other renderings can stand
// beside these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tamor_messages/listed_texts.h"
#include "tamor_messages/queue_check.h"
#include "tamor_messages/report_output.h"

namespace tamor::tamor_messages {

struct GameSummary;
struct PreviewResult;
struct RemovalOutcome;

// A file of the queue named in the directory as given: `dir_given`
// (DirectoryAsGiven of platform/code_page.h, "g/") and the file's own name
// ("g/MESSPNT.EXT"); the report names directories as the operator gave
// them, only tamor's own screen and log in the run's notation.
std::string FileAsGiven(const QueueFileInfo& file, std::string_view dir_given);

// The two files, a line each: "g/MESSPNT.EXT: 2 bytes, Count 0" (or
// "...: missing"), then "g/MESS.EXT: 5516 bytes".
void PrintFiles(Output& out, const Queue& queue, std::string_view dir_given);

// One entry: its line, then its decoded text indented beneath it, made in
// `buffer` and written at once.
void PrintEntry(Output& out, const QueueEntry& e, std::string_view stored, std::string& buffer);
// The same as a listing shows it: a text named before, or left out, is
// said so on the entry's line.
void PrintEntry(Output& out, const QueueEntry& e, const ShownText& shown, std::string& buffer);

// The two files, then every entry of the queue (or only those for `race`)
// with its text read from `texts`; a failing read raises its run error.
void PrintListing(Output& out, const Queue& queue, std::string_view dir_given, StoredTexts& texts,
                  std::optional<std::int16_t> race);

// "Check: consistent" or the number of findings and each on a line.
void PrintCheck(Output& out, const Queue& queue, const std::vector<Finding>& findings);

// One game of several, on one line: the game directory as typed, Count,
// the entries for each race 1 to 11 (or "race N: n of m" for `race`), and
// the check: "consistent", or the number of findings and their kinds; or
// "cannot be read:" and why.
//   "g1: Count 26; races 1-11: 2 2 3 2 2 2 3 2 3 2 2; consistent"
void PrintSummary(Output& out, const GameSummary& summary, std::optional<std::int16_t> race);

// The run's screen, its sighting table, the messages it would post (texts
// read from `texts`, a view of MESS.EXT after the run), and its ending.
// `typed_dir`: the game directory as given, which the heading names.
void PrintPreview(Output& out, const PreviewResult& preview, std::string_view typed_dir,
                  StoredTexts& texts, std::optional<std::int16_t> race);

// What --remove-last-run takes away (or would), or why nothing; then the
// check of the queue afterwards.
void PrintRemoval(Output& out, const Queue& before, std::string_view dir_given,
                  const RemovalOutcome& outcome);

}  // namespace tamor::tamor_messages
