// The date and time texts of the run log's date line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/date_time_text.h"
#include "run/driver.h"
#include "support/run_harness.h"

namespace tamor::testing {
namespace {

TEST(DateText, MonthDayYearWithLeadingZeros) {
  struct Case {
    LocalDate date;
    std::string text;
  };
  const Case cases[] = {
      {{7, 4, 1997}, "07-04-1997"}, {{3, 21, 1997}, "03-21-1997"}, {{12, 31, 2026}, "12-31-2026"},
      {{1, 1, 2000}, "01-01-2000"}, {{10, 9, 987}, "10-09-0987"},
  };
  for (const Case& c : cases) EXPECT_EQ(DateText(c.date).bytes(), c.text) << c.text;
}

TEST(TimeText, SecondsRoundedByTheHundredthsWithoutWrapping) {
  struct Case {
    LocalTime time;
    std::string text;
  };
  const Case cases[] = {
      {{10, 15, 30, 49}, "10:15:30"}, {{10, 15, 30, 50}, "10:15:31"},
      {{10, 14, 59, 50}, "10:15:00"},  // the minute counts up
      {{10, 59, 59, 50}, "11:00:00"},  // and the hour
      {{10, 59, 59, 49}, "10:59:59"}, {{23, 59, 59, 49}, "23:59:59"},
      {{23, 59, 59, 50}, "24:00:00"},  // the hour is not wrapped
      {{23, 59, 59, 99}, "24:00:00"}, {{0, 0, 0, 0}, "00:00:00"},
      {{9, 5, 7, 0}, "09:05:07"},
  };
  for (const Case& c : cases) EXPECT_EQ(TimeText(c.time).bytes(), c.text) << c.text;
}

// Records the order of the reads.
class RecordingClock : public FixedClock {
 public:
  std::vector<std::string> reads;
  LocalDate Today() override {
    reads.push_back("date");
    return FixedClock::Today();
  }
  LocalTime Now() override {
    reads.push_back("time");
    return FixedClock::Now();
  }
};

// The eighth line of the log, the date line.
std::string DateLine(const std::string& log) {
  std::size_t at = 0;
  for (int line = 1; line < 8; ++line) at = log.find("\r\n", at) + 2;
  return log.substr(at, log.find("\r\n", at) - at);
}

TEST(DateLine, DateReadFirstAndTheDateNotTouchedByRounding) {
  FakeDisk disk;
  CaptureScreen screen;
  RecordingClock clock;
  clock.date = {12, 31, 1999};
  clock.time = {23, 59, 59, 99};
  CaptureDiagnostics diagnostics;
  RunTamor(disk, screen, clock, "G", diagnostics);  // no JGCONFIG.HST: ends after the date line
  EXPECT_EQ(clock.reads, (std::vector<std::string>{"date", "time"}));
  EXPECT_EQ(DateLine(disk.Bytes("G\\TAMOR.LOG")), " 12-31-1999 - 24:00:00");
  EXPECT_EQ(screen.text.find("1999"), std::string::npos) << "the date line is log only";
}

}  // namespace
}  // namespace tamor::testing
