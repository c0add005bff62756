// The local date and time of day, and their texts in the run log.
#pragma once

#include "run/text.h"

namespace tamor {

struct LocalDate {
  int month = 1, day = 1, year = 1970;
};

struct LocalTime {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalDate Today() = 0;
  virtual LocalTime Now() = 0;
};

// "MM-DD-YYYY".
Text DateText(const LocalDate& d);
// "HH:MM:SS", the seconds rounded by the hundredths; never wraps past 24:00:00.
Text TimeText(const LocalTime& t);

}  // namespace tamor
