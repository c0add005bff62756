// The date and time of day as the run log shows them.
#pragma once

#include "ground/text.h"
#include "platform/clock.h"

namespace tamor {

// "MM-DD-YYYY".
Text DateText(const LocalDate& d);
// "HH:MM:SS", the seconds rounded by the hundredths; never wraps past 24:00:00.
Text TimeText(const LocalTime& t);

}  // namespace tamor
