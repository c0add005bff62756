// Runs the whole program against a FakeDisk, a captured screen and a fixed clock.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "run/run_state.h"
#include "platform/screen.h"
#include "support/fake_disk.h"

namespace tamor::testing {

class CaptureScreen : public Screen {
 public:
  void Show(std::string_view line) override {
    text.append(line);
    text += '\n';
  }
  std::string text;
};

class FixedClock : public Clock {
 public:
  LocalDate date{3, 21, 1997};
  LocalTime time{14, 5, 9, 0};
  LocalDate Today() override { return date; }
  LocalTime Now() override { return time; }
};

struct RunResult {
  std::string screen;
  int status = -1;
};

RunResult RunOn(FakeDisk& disk, const std::string& command_line);

// A RunState on the fake disk with GameDir "G\" and a started run log "G\TAMOR.LOG".
struct PhaseFixture {
  FakeDisk disk;
  CaptureScreen screen;
  FixedClock clock;
  RunState state{disk, screen, clock, "G"};
  PhaseFixture();
  // Closes the run log and gives its bytes; call once, at the end of a test.
  std::string Log();
};

// Lines joined, each followed by "\n" (screen) or "\r\n" (log).
std::string ScreenLines(std::initializer_list<std::string_view> lines);
std::string LogLines(std::initializer_list<std::string_view> lines);

// The seven lines every run begins with, on the screen and in the log.
std::string ScreenBanner();
std::string LogBanner();

// The last three screen lines of a run that ends on a fatal error.
std::string FatalScreen(int error);

}  // namespace tamor::testing
