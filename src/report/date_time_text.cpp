/*
 * Formats a date and a time of day as fixed-width text.
 */
#include "report/date_time_text.h"

#include <string>

namespace tamor {

namespace {

// Keeps the last two digits: 7 gives "07", 123 gives "23".
std::string TwoDigits(int n) {
  return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

}  // namespace

Text DateText(const LocalDate& d) {
  std::string year = TwoDigits(d.year / 100) + TwoDigits(d.year % 100);
  return Text(TwoDigits(d.month) + "-" + TwoDigits(d.day) + "-" + year);
}

Text TimeText(const LocalTime& t) {
  int hour = t.hour, minute = t.minute, second = t.second;
  // 09:59:59 with 50 hundredths carries through to 10:00:00; the hour has no carry, so 23 becomes
  // 24.
  if (t.hundredths >= 50) ++second;
  if (second >= 60) {
    second = 0;
    ++minute;
  }
  if (minute >= 60) {
    minute = 0;
    ++hour;
  }
  return Text(TwoDigits(hour) + ":" + TwoDigits(minute) + ":" + TwoDigits(second));
}

}  // namespace tamor
