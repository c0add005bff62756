/*
 * Runs the whole program in memory and builds the texts that its output is compared with. RunOn
 * passes a capturing screen and diagnostics to RunTamor and hands back what they gathered, while
 * PhaseFixture starts only a run log, for tests of a single phase. The expected texts of several
 * lines go through Joined, with "\n" for the screen and "\r\n" for the log.
 */
#include "support/run_harness.h"

#include "ground/version.h"
#include "report/report_line.h"
#include "run/driver.h"

namespace tamor::testing {

RunResult RunOn(FakeDisk& disk, const std::string& command_line) {
  CaptureScreen screen;
  CaptureDiagnostics diagnostics;
  FixedClock clock;
  RunResult result;
  result.status = RunTamor(disk, screen, clock, command_line, diagnostics);
  result.screen = screen.text;
  result.diagnostics = diagnostics.text;
  return result;
}

PhaseFixture::PhaseFixture() { StartRunLog(report, disk, game_dir); }

std::string PhaseFixture::Log() {
  // The log is closed before its bytes are read from the disk. The reset leaves run_log empty, so
  // a second call has nothing to close.
  report.run_log->Close();
  report.run_log.reset();
  return disk.Bytes("G\\TAMOR.LOG");
}

namespace {

std::string Joined(std::initializer_list<std::string_view> lines, std::string_view line_end) {
  std::string out;
  for (std::string_view line : lines) {
    out.append(line);
    out.append(line_end);
  }
  return out;
}

std::string Banner(std::string_view line_end) {
  return Joined({"", "--------------------  TAMOR 2.1b  ------------------------", " ",
                 "   Give Jump Gate Visibility to your DOS VGAP Clients",
                 std::string(9, ' ') + kCreditText, " ", Dashes()},
                line_end);
}

}  // namespace

// Made on each call: other files build their static constants from the banner,
// perhaps before the constants of this file.
std::string Dashes() { return std::string(57, '-'); }

std::string ScreenText(std::initializer_list<std::string_view> lines) {
  return Joined(lines, "\n");
}

std::string LogText(std::initializer_list<std::string_view> lines) { return Joined(lines, "\r\n"); }

std::vector<std::string> SplitLines(std::string_view text, std::string_view end) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  // Each pass moves `from` past the end it found, so `end` must not be empty. With "\n", the text
  // "a\n\nb" gives "a" and "", and the unfinished "b" is dropped.
  for (std::size_t at; (at = text.find(end, from)) != std::string_view::npos;
       from = at + end.size()) {
    lines.emplace_back(text.substr(from, at - from));
  }
  return lines;
}

std::string ScreenBanner() { return Banner("\n"); }
std::string LogBanner() { return Banner("\r\n"); }

std::string ExpectedFatalLine(int error) {
  return "*** Unrecoverable Error:  " + std::to_string(error) + "  0 ";
}

std::string FatalScreen(int error) { return ScreenText({ExpectedFatalLine(error), " ", Dashes()}); }

}  // namespace tamor::testing
