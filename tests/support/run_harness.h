// Runs the whole program against a FakeDisk, a captured screen and a fixed clock.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ground/text.h"
#include "hostdata/tables.h"
#include "platform/clock.h"
#include "platform/diagnostics.h"
#include "platform/screen.h"
#include "report/report_line.h"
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

// Standard error of a run: its lines, each followed by "\n".
class CaptureDiagnostics : public Diagnostics {
 public:
  void Write(std::string_view line) override {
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
  std::string diagnostics;  // what went to standard error
  int status = -1;
};

RunResult RunOn(FakeDisk& disk, const std::string& command_line);

// What a phase is handed, on the fake disk: GameDir "G\", the report lines
// with a started run log "G\TAMOR.LOG", and empty tables.
struct PhaseFixture {
  FakeDisk disk;
  CaptureScreen screen;
  RunReport report{screen};
  Text game_dir{"G\\"};
  GateTable gates;
  ShipTable ships;
  PhaseFixture();
  // Closes the run log and gives its bytes; call once, at the end of a test.
  std::string Log();
};

// Lines joined, each followed by "\n" (screen) or "\r\n" (log).
std::string ScreenText(std::initializer_list<std::string_view> lines);
std::string LogText(std::initializer_list<std::string_view> lines);
// The lines of `text`, each ended by `end` ("\n" or "\r\n"), without their
// ends; a last line without its end is left out.
std::vector<std::string> SplitLines(std::string_view text, std::string_view end);

// The line of 57 dashes that closes the banner and every run.
std::string Dashes();
// The seven lines every run begins with, on the screen and in the log.
std::string ScreenBanner();
std::string LogBanner();

// The fatal line of a run error, without its line break.
std::string ExpectedFatalLine(int error);
// The last three screen lines of a run that ends on a fatal error.
std::string FatalScreen(int error);

}  // namespace tamor::testing
