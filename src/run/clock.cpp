/*
 * Reads the system's local date and time and formats them as text. Today and Now each take a fresh
 * reading through LocalNow, while DateText and TimeText work only on the values handed to them.
 */
#include "run/clock.h"

#include <ctime>
#include <string>

namespace tamor {

namespace {

std::tm LocalNow(long* nanoseconds) {
  std::timespec ts{};
  std::timespec_get(&ts, TIME_UTC);
  std::tm local{};
  localtime_r(&ts.tv_sec, &local);
  if (nanoseconds != nullptr) *nanoseconds = ts.tv_nsec;
  return local;
}

std::string TwoDigits(int n) {
  return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

}  // namespace

LocalDate SystemClock::Today() {
  std::tm local = LocalNow(nullptr);
  // tm_mon counts from 0 and tm_year from 1900: 0 and 99 become month 1 and year 1999.
  return {local.tm_mon + 1, local.tm_mday, local.tm_year + 1900};
}

LocalTime SystemClock::Now() {
  long ns = 0;
  std::tm local = LocalNow(&ns);
  // Cut, not rounded: 999,999,999 ns gives 99 hundredths, never 100. TimeText does the rounding.
  return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ns / 10'000'000)};
}

Text DateText(const LocalDate& d) {
  std::string year = TwoDigits(d.year / 100) + TwoDigits(d.year % 100);
  return Text(TwoDigits(d.month) + "-" + TwoDigits(d.day) + "-" + year);
}

Text TimeText(const LocalTime& t) {
  int hour = t.hour, minute = t.minute, second = t.second;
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
