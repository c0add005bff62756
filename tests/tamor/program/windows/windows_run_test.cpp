// The real tamor.exe on the Windows file system: native drive letters and a
// case-insensitive file system, and the failures of the system mapped to
// the run's error numbers.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "ground/ascii_case.h"
#include "platform/windows_disk.h"
#include "support/process.h"
#include "support/run_harness.h"
#include "support/sample_game.h"
#include "support/temp_files.h"
#include "support/windows_games.h"

namespace tamor::testing {
namespace {

// The file held open by this process with no sharing, while it lives.
class ExclusiveHold {
 public:
  explicit ExclusiveHold(const std::string& path)
      : handle_(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~ExclusiveHold() {
    if (held()) CloseHandle(handle_);
  }
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// Whether the system refuses a second open of a file held without sharing.
bool SharingEnforced(const std::string& path) {
  ExclusiveHold hold(path);
  HANDLE second = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const bool refused = second == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION;
  if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
  return hold.held() && refused;
}

// Whether the system refuses to write a file with the read-only attribute.
bool ReadOnlyEnforced(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return true;
  CloseHandle(h);
  return false;
}

// Every line break of the text is a CR LF, and the text ends with one.
bool EveryLineEndsInCrLf(const std::string& out) {
  std::size_t breaks = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '\n') continue;
    if (i == 0 || out[i - 1] != '\r') return false;
    ++breaks;
  }
  return breaks > 0 && out.ends_with("\r\n");
}

char UnusedDriveLetter() {
  const DWORD drives = GetLogicalDrives();
  for (int letter = 'Q'; letter <= 'Y'; ++letter) {
    if ((drives & (1u << (letter - 'A'))) == 0) return static_cast<char>(letter);
  }
  return 0;
}

TEST(WindowsRun, LowerCaseDriveAndDirectoryFoundThroughCapitals) {
  TempDir work;
  const std::string game = MakeGame(work);
  const std::string shown = AsciiUpperCase(game) + "\\";
  const ProcessResult run = RunProgram(TAMOR_BINARY, {AsciiLowerCase(game)}, work.path());
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(
      run.out.find(CrLf("\n Digesting " + shown + "UFO.HST\n Digesting " + shown + "SHIPXY.HST\n")),
      std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(CrLf("\n Logging table in " + shown + "TAMOR.LOG\n")), std::string::npos);
  EXPECT_TRUE(EveryLineEndsInCrLf(run.out)) << "each screen line ends in CR LF";
  // The host files are found in lower case and kept; the new files exist.
  EXPECT_EQ(ReadFile(game + "\\ufo.hst"), SampleGameFiles().at("ufo.hst"));
  EXPECT_EQ(ReadFile(game + "\\TAMOR.LOG").substr(0, 2), "\r\n");
  EXPECT_FALSE(ReadFile(game + "\\MESS.EXT").empty());
  // The 11 announcements and the 15 gate reports of the sample game.
  EXPECT_EQ(ReadFile(game + "\\MESSPNT.EXT").substr(0, 2), std::string("\x1a\x00", 2));
}

TEST(WindowsRun, UnquotedCommandLineIsTheDirectoryAsTyped) {
  // "two  spaces" beside "two spaces": a line split into arguments and
  // joined by single blanks names the other game.
  TempDir work;
  const std::string game = MakeGame(work, "two  spaces");
  const std::string other = MakeGame(work, "two spaces");
  struct Case {
    const char* what;
    std::string tail;
  };
  const Case cases[] = {
      {"blanks inside", " " + game},
      {"leading and trailing blanks", "   " + game + "  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProcessOptions options;
    options.command_tail = Widen(c.tail);
    const ProcessResult run = RunProgram(TAMOR_BINARY, {}, work.path(), options);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(CrLf("\n Digesting " + AsciiUpperCase(game) + "\\UFO.HST\n")),
              std::string::npos)
        << run.out;
    EXPECT_FALSE(std::filesystem::exists(other + "\\TAMOR.LOG"))
        << "the run went into the other game";
  }
  EXPECT_NE(ReadFile(game + "\\TAMOR.LOG").find("Total sent messages"), std::string::npos);
}

TEST(WindowsRun, QuotedCommandLineIsSplitAsTheCRuntimeSplitsIt) {
  TempDir work;
  const std::string game = MakeGame(work, "two spaces");
  ProcessOptions options;
  // Each half quoted: joined by one blank, the game's name.
  const std::size_t blank = game.rfind(' ');
  options.command_tail =
      Widen(" \"" + game.substr(0, blank) + "\"   \"" + game.substr(blank + 1) + "\"");
  const ProcessResult run = RunProgram(TAMOR_BINARY, {}, work.path(), options);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(ReadFile(game + "\\TAMOR.LOG").find("Total sent messages"), std::string::npos);
}

TEST(WindowsRun, PrefixesThatAreNoPathAreRefusedBeforeAnyOpen) {
  TempDir work;
  const std::string game = MakeGame(work);
  struct Case {
    std::string typed;
    const char* prefix;  // as the line names it
  };
  const Case cases[] = {
      {"\\\\?\\" + game, "\\\\?\\"},
      {"//?/" + game, "\\\\?\\"},
      {"\\\\.\\" + game, "\\\\.\\"},
      {"\\/./" + game, "\\\\.\\"},
      {"\\??\\" + game, "\\??\\"},
      // A disk's device: refused by its name, never opened.
      {"\\\\.\\PhysicalDrive0", "\\\\.\\"},
      {"\\\\.\\NUL", "\\\\.\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const ProcessResult run = RunProgram(TAMOR_BINARY, {c.typed}, work.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, CrLf(FatalScreen(64)));
    EXPECT_EQ(run.err.rfind("tamor: ", 0), 0u) << run.err;
    EXPECT_TRUE(
        run.err.ends_with(": the \"" + std::string(c.prefix) +
                          "\" prefix is not taken: name the path without it (error 64)\r\n"))
        << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(game + "\\TAMOR.LOG"));
}

struct FailureCase {
  const char* what;
  // Prepares the game directory and gives the command line.
  std::function<std::string(const std::string& game)> setup;
  int error;  // the run log cannot be made: nothing but the fatal lines
  // The diagnostic's path (after the work directory), operation and reason
  // where the system's own words follow (""): the system's words differ
  // between Windows and Wine.
  const char* where;
};

TEST(WindowsRun, SystemFailuresGiveTheirRunErrors) {
  const char drive = UnusedDriveLetter();
  const FailureCase cases[] = {
      {"a directory that does not exist",
       [](const std::string& game) { return game + "\\nothere"; }, 76,
       "\\game1\\nothere\\: lock: "},
      {"a directory named TAMOR.LOG",
       [](const std::string& game) {
         std::filesystem::create_directory(game + "\\tamor.log");
         return game;
       },
       75, "\\game1\\TAMOR.LOG: create: "},
      {"a wildcard in the name", [](const std::string& game) { return game + "\\ga*"; }, 64,
       "\\game1\\ga*\\: a wildcard in the name, or a character that the code page cannot show"},
      {"a path longer than the system takes",
       [](const std::string& game) { return game + "\\" + std::string(260, 'd'); }, 64,
       "d\\: a path longer than the system takes"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir work;
    const std::string game = MakeGame(work);
    const std::string command_line = c.setup(game);
    const ProcessResult run = RunProgram(TAMOR_BINARY, {command_line}, work.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, CrLf(FatalScreen(c.error)));
    // One diagnostic line: "tamor: ", the name, " (error NN)", ended in CR LF
    // as a screen line is.
    const std::string tail = " (error " + std::to_string(c.error) + ")\r\n";
    EXPECT_EQ(run.err.rfind("tamor: ", 0), 0u) << run.err;
    ASSERT_GE(run.err.size(), tail.size()) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - tail.size()), tail) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    // The path as typed, what the run was doing and why.
    const std::string where = c.where;
    const std::size_t at = run.err.find(where);
    ASSERT_NE(at, std::string::npos) << run.err;
    if (where.ends_with(": ")) {
      EXPECT_GT(run.err.size(), at + where.size() + tail.size()) << "no reason: " << run.err;
    }
  }
  if (drive == 0) GTEST_SKIP() << "every drive letter from Q to Y is in use";
  SCOPED_TRACE("a drive that does not exist");
  TempDir work;
  const ProcessResult run =
      RunProgram(TAMOR_BINARY, {std::string(1, drive) + ":\\vgap"}, work.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, CrLf(FatalScreen(68)));
}

TEST(WindowsRun, ReadOnlyOldLogGives75AndStays) {
  TempDir work;
  const std::string game = MakeGame(work);
  const std::string log = game + "\\tamor.log";
  WriteFile(log, "old log");
  SetFileAttributesA(log.c_str(), FILE_ATTRIBUTE_READONLY);
  if (!ReadOnlyEnforced(log)) {
    GTEST_SKIP() << "this system lets a read-only file be written (Wine run by root does)";
  }
  const ProcessResult run = RunProgram(TAMOR_BINARY, {game}, work.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, CrLf(FatalScreen(75)));
  EXPECT_EQ(ReadFile(log), "old log");
}

TEST(WindowsRun, ReadOnlyAttributeHoldsForEveryUser) {
  // The run itself refuses a file with the read-only attribute, also where
  // the system would let it be written (Wine run by root).
  struct Case {
    const char* file;
    const char* diagnostic_end;
  };
  for (const Case& c :
       {Case{"TAMOR.LOG", "\\TAMOR.LOG: create: a read-only file (error 75)\r\n"},
        Case{"MESS.EXT", "\\MESS.EXT: open for writing: a read-only file (error 75)\r\n"}}) {
    SCOPED_TRACE(c.file);
    TempDir work;
    const std::string game = MakeGame(work);
    const std::string path = game + "\\" + c.file;
    WriteFile(path, "old bytes");
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    const ProcessResult run = RunProgram(TAMOR_BINARY, {game}, work.path());
    EXPECT_EQ(run.status, 1);
    const std::string fatal = CrLf(FatalScreen(75));
    ASSERT_GE(run.out.size(), fatal.size()) << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - fatal.size()), fatal);
    const std::string end = c.diagnostic_end;
    ASSERT_GE(run.err.size(), end.size()) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - end.size()), end);
    EXPECT_EQ(ReadFile(path), "old bytes");
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST(WindowsRun, ASecondRunWaitsForTheGameDirectorysLock) {
  TempDir work;
  const std::string game = MakeGame(work);
  HANDLE held = CreateMutexW(nullptr, TRUE, WindowsDisk::LockName(game).c_str());
  ASSERT_NE(held, nullptr);
  std::atomic<bool> ended{false};
  ProcessResult run;
  std::thread runner([&] {
    run = RunProgram(TAMOR_BINARY, {game}, work.path());
    ended = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  EXPECT_FALSE(ended) << "the run did not wait for the lock";
  EXPECT_FALSE(std::filesystem::exists(game + "\\TAMOR.LOG")) << "a waiting run touches nothing";
  ReleaseMutex(held);
  CloseHandle(held);
  runner.join();
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find(" Processing messages in MESS/MESSPNT.EXT\r\n"), std::string::npos);
}

TEST(WindowsRun, AGameDirectoryReplacedWhileTheRunWaitsIsNeitherRunNorTouched) {
  // While the run waits for the lock of the directory it named, the
  // directory is moved away and another game is put under its name: the run
  // holds the directory it locks, and that is no longer the one its name
  // leads to, so it ends with 70 and writes into neither.
  TempDir work;
  const std::string game = MakeGame(work);
  const std::string other = work.path() + "\\other";
  std::filesystem::copy(game, other);
  HANDLE held = CreateMutexW(nullptr, TRUE, WindowsDisk::LockName(game).c_str());
  ASSERT_NE(held, nullptr);
  ProcessResult run;
  std::thread runner([&] { run = RunProgram(TAMOR_BINARY, {game}, work.path()); });
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  std::filesystem::rename(game, work.path() + "\\moved");
  std::filesystem::rename(other, game);
  ReleaseMutex(held);
  CloseHandle(held);
  runner.join();
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.err.find(": lock: the game directory was replaced while it was locked (error 70)"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(std::filesystem::exists(game + "\\TAMOR.LOG")) << "the other game was written";
  EXPECT_FALSE(std::filesystem::exists(work.path() + "\\moved\\TAMOR.LOG"));
}

TEST(WindowsRun, FileHeldOpenWithoutSharingGives70) {
  TempDir work;
  const std::string game = MakeGame(work);
  if (!SharingEnforced(game + "\\probe")) {
    GTEST_SKIP() << "this system does not refuse a file held open without sharing";
  }
  {
    SCOPED_TRACE("the run log, before anything is shown");
    ExclusiveHold hold(game + "\\tamor.log");
    const ProcessResult run = RunProgram(TAMOR_BINARY, {game}, work.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, CrLf(FatalScreen(70)));
    EXPECT_NE(run.err.find(": another program has TAMOR.LOG open ("), std::string::npos) << run.err;
  }
  {
    SCOPED_TRACE("UFO.HST, in the gate scan");
    ExclusiveHold hold(game + "\\ufo.hst");
    const ProcessResult run = RunProgram(TAMOR_BINARY, {game}, work.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(": another program has UFO.HST open ("), std::string::npos) << run.err;
    const std::string digesting = " Digesting " + AsciiUpperCase(game) + "\\UFO.HST\n";
    const std::string tail = CrLf(digesting + FatalScreen(70));
    ASSERT_GE(run.out.size(), tail.size()) << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail);
    // The log has what came before the failure.
    const std::string log = ReadFile(game + "\\TAMOR.LOG");
    EXPECT_EQ(log.substr(log.size() - digesting.size() - 1),
              digesting.substr(0, digesting.size() - 1) + "\r\n");
  }
}

// A message file that another program holds without sharing for a moment
// (the host, a scanner) is waited for: the run completes as it would have;
// one held on past the wait ends the run with 70 after the text, the index
// as it was.
TEST(WindowsRun, AMessageFileHeldForAMomentIsWaitedFor) {
  TempDir work;
  const std::string game = MakeGame(work);
  if (!SharingEnforced(game + "\\probe")) {
    GTEST_SKIP() << "this system does not refuse a file held open without sharing";
  }
  const std::string pointers = game + "\\MESSPNT.EXT";
  const ProcessResult clean = RunProgram(TAMOR_BINARY, {game}, work.path());
  ASSERT_EQ(clean.status, 0) << clean.err;
  const std::string clean_pointers = ReadFile(pointers);
  std::filesystem::remove(game + "\\MESS.EXT");
  std::filesystem::remove(pointers);
  {
    SCOPED_TRACE("held for a second");
    auto hold = std::make_unique<ExclusiveHold>(pointers);
    ASSERT_TRUE(hold->held());
    std::thread release([&] {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      hold.reset();
    });
    const ProcessResult run = RunProgram(TAMOR_BINARY, {game}, work.path());
    release.join();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, clean.out);
    EXPECT_EQ(ReadFile(pointers), clean_pointers);
  }
  {
    SCOPED_TRACE("held on");
    const std::string before = ReadFile(pointers);
    ExclusiveHold hold(pointers);
    const ProcessResult run = RunProgram(TAMOR_BINARY, {game}, work.path());
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(": another program has MESSPNT.EXT open ("), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("(error 70)"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace tamor::testing
