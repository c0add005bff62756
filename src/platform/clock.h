// The local clock: the date and the time of day with hundredths of a second.
#pragma once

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

}  // namespace tamor
