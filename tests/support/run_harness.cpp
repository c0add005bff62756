#include "support/run_harness.h"

#include "run/driver.h"
#include "run/report_line.h"

namespace tamor::testing {

RunResult RunOn(FakeDisk& disk, const std::string& command_line) {
  CaptureScreen screen;
  FixedClock clock;
  RunState state(disk, screen, clock, command_line);
  RunResult result;
  result.status = RunTamor(state);
  result.screen = screen.text;
  return result;
}

PhaseFixture::PhaseFixture() {
  state.game_dir = "G\\";
  state.cr = "\r";
  state.crlf = "\r\n";
  StartRunLog(state);
}

std::string PhaseFixture::Log() {
  state.run_log->Close();
  state.run_log.reset();
  return disk.Bytes("G\\TAMOR.LOG");
}

std::string ScreenLines(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view line : lines) {
    out.append(line);
    out += '\n';
  }
  return out;
}

std::string LogLines(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view line : lines) {
    out.append(line);
    out += "\r\n";
  }
  return out;
}

}  // namespace tamor::testing
