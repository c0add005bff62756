// tamor-messages' reports as text: the listing of the queue, the check's
// findings and the preview of a run. Each renders the plain data that the
// reading, the check and the preview give; other renderings can stand
// beside these.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tamor_messages/queue_check.h"
#include "tamor_messages/queue_files.h"
#include "tamor_messages/report_output.h"

namespace tamor::tamor_messages {

struct PreviewResult;

// The two files, then every entry of the queue (or only those for `race`)
// with its text read from `texts`.
std::optional<ReadFailure> PrintListing(Output& out, const Queue& queue, MessageTexts& texts,
                                        std::optional<std::int16_t> race);

// "Check: consistent" or the number of findings and each on a line.
void PrintCheck(Output& out, const Queue& queue, const std::vector<Finding>& findings);

// The run's screen, its sighting table, the messages it would post (texts
// read from `texts`, a view of MESS.EXT after the run), and its ending.
std::optional<ReadFailure> PrintPreview(Output& out, const PreviewResult& preview,
                                        MessageTexts& texts, std::optional<std::int16_t> race);

}  // namespace tamor::tamor_messages
