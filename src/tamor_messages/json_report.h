// The pieces of tamor-messages' JSON document (--json): the listing, the
// check and the preview as data. Every text goes in through Latin1ToUtf8
// (byte_text.h), so any bytes make valid JSON; numbers stay numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostdata/tables.h"

namespace tamor::tamor_messages {

// Members in the order they are set, so that the document reads like the
// text listing.
using Json = nlohmann::ordered_json;

// {"name", "present", "size"}: a file of the queue.
Json FileJson(std::string_view name, bool present, std::uint64_t size);

// {"number", "race", "position", "length", "lines"}: one entry and its text
// (`stored`, the bytes of MESS.EXT it names), decoded: each byte less 13
// (modulo 256, so that every byte decodes) as the Latin-1 character of that
// code, split into lines at CR. An entry without text has no lines.
Json EntryJson(int number, std::int16_t race, std::int32_t position, std::int16_t length,
               std::string_view stored);
std::vector<std::string> DecodedLines(std::string_view stored);

// {"kind", "entries", "message"}: a finding of the check, the entries it
// concerns by number, and its line of the text listing.
Json FindingJson(std::string_view kind, const std::vector<int>& entries,
                 std::string_view message);

// One row per gate whose Owner is not 0, as in the run log's table:
// {"gate", "owner", "seen_by": [race 1 ... race 11]}.
Json SightingTableJson(const GateTable& gates);

// Texts as JSON strings, one each.
Json TextsJson(const std::vector<std::string>& texts);

// The document as written: indented by two, ending in a line feed.
std::string JsonDocumentText(const Json& document);

}  // namespace tamor::tamor_messages
