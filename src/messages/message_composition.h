// The announcement and the gate reports, as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ground/text.h"
#include "hostdata/tables.h"

namespace tamor {

// The announcement (12 lines separated by CR) and the report of gate
// `gate_id` for `race`, made in `out` (its bytes replaced).
void ComposeAnnouncementInto(std::string& out, std::int16_t sight_range);
void ComposeGateReportInto(std::string& out, const GateTable& gates, int gate_id, int race);

// The announcement's first line.
inline constexpr std::string_view kAnnouncementHead = "<<< Jump Gate Visibility >>>";
// The first characters of every gate report, up to the sighting ship's number.
inline constexpr std::string_view kReportHead = "<<< Jump Gate Details >>>\r\r\rFrom: ship ID# ";

}  // namespace tamor
