// The system's clock as the run reads it: the time of day with the
// hundredths of the second it is in, never rounded up, taken from the same
// clock as the system's own.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <set>

#include "platform/system.h"

namespace tamor {
namespace {

TEST(SystemClock, HundredthsAreThoseOfTheSecondItIs) {
  System system("");
  Clock& clock = system.clock();
  std::set<int> seen;
  int bracketed = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
  while (std::chrono::steady_clock::now() < until) {
    std::timespec before{}, after{};
    std::timespec_get(&before, TIME_UTC);
    const LocalTime now = clock.Now();
    std::timespec_get(&after, TIME_UTC);
    ASSERT_GE(now.hundredths, 0);
    ASSERT_LE(now.hundredths, 99);
    seen.insert(now.hundredths);
    if (before.tv_sec != after.tv_sec) continue;
    std::tm local{};
    localtime_r(&before.tv_sec, &local);
    EXPECT_EQ(now.second, local.tm_sec);
    EXPECT_EQ(now.minute, local.tm_min);
    EXPECT_EQ(now.hour, local.tm_hour);
    EXPECT_GE(now.hundredths, before.tv_nsec / 10'000'000);
    EXPECT_LE(now.hundredths, after.tv_nsec / 10'000'000);
    ++bracketed;
  }
  EXPECT_GT(bracketed, 0);
  EXPECT_GE(seen.size(), 20U) << "the hundredths do not move with the time";
}

}  // namespace
}  // namespace tamor
