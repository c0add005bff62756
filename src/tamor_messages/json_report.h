// The pieces of tamor-messages' JSON document (--json): the listing, the
// check and the preview as data. Every text goes in through Latin1ToUtf8
// (byte_text.h), so any bytes make valid JSON; numbers stay numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tamor_messages/queue_check.h"
#include "tamor_messages/queue_files.h"
#include "tamor_messages/report_output.h"

namespace tamor::tamor_messages {

// The documents of --json. Each is written as it is made, one entry at a
// time, so that memory does not grow with the queue: an object of one
// member per line, the entries one per line. Members: "game_dir", "files",
// "count", "race" (when given), "entries" (those for the race, when given),
// then "check": {"consistent", "findings"}, and last "exit_status", the
// status the program ends with. A failure to read a text ends the document
// unfinished and is given back.
std::optional<ReadFailure> WriteListingJson(Output& out, std::string_view game_dir,
                                            const Queue& queue, MessageTexts& texts,
                                            std::optional<std::int16_t> race,
                                            const std::vector<Finding>& findings, int status);

struct PreviewResult;

// "game_dir", "preview": {"screen", "sighting_table" (the rows as data, see
// SightingTableJson; none when the run does not reach its table),
// "sighting_table_lines" (as the log has them), "first_entry" and
// "messages" (the entries the run would post, or those for the race),
// "ending" ("complete", "missing configuration" or "fatal"), "fatal_line"
// (when fatal), "run_status" (tamor's exit status)}, then "exit_status".
std::optional<ReadFailure> WritePreviewJson(Output& out, const PreviewResult& preview,
                                            MessageTexts& texts, std::optional<std::int16_t> race,
                                            int status);

}  // namespace tamor::tamor_messages
