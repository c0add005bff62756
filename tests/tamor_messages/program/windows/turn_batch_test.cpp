// tamor-turn.bat, the Windows package's batch file for one turn, run by
// cmd.exe beside copies of the two programs as the package has them: what
// it appends to its log, and its exit status.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_files.h"
#include "support/windows_games.h"

namespace tamor::testing {
namespace {

// The tests build a program folder in a temporary directory, start the batch file there through
// cmd.exe, and compare its exit status, its console output and the log it leaves. The programs
// come from the directory of the running test executable, found here, and are copied under the
// names the batch file expects. Before whole logs are compared they pass through a filter that
// drops what varies between runs, so that the expected text can be written out in full. Games and
// logs lie in the temporary directory too, except in the last test, which uses the default log
// folder.
std::filesystem::path TestProgramDirectory() {
  std::wstring path(MAX_PATH, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  // The call returns the length without the terminator; cutting the buffer there drops the padding
  // zeros, which would otherwise become part of the path.
  path.resize(n);
  return std::filesystem::path(path).parent_path();
}

// A folder like the package's: the batch file and both programs.
std::string MakeProgramFolder(const TempDir& work) {
  const std::filesystem::path folder = std::filesystem::path(Native(work.path())) / "TAMOR";
  std::filesystem::create_directory(folder);
  const std::filesystem::path tests = TestProgramDirectory();
  std::filesystem::copy_file(TURN_BATCH_FILE, folder / "tamor-turn.bat");
  // The copies get fixed names here, whatever the build calls its binaries.
  std::filesystem::copy_file(tests / TAMOR_BINARY, folder / "tamor.exe");
  std::filesystem::copy_file(tests / TAMOR_MESSAGES_BINARY, folder / "tamor-messages.exe");
  return folder.string();
}

// cmd /c with the whole command in one more pair of quotes, as cmd takes a
// quoted batch file with quoted arguments.
ProcessResult RunBatch(const std::string& folder, const std::vector<std::string>& args,
                       const std::string& directory) {
  // With folder C:\w and argument C:\g this gives "C:\w\tamor-turn.bat" "C:\g", and the outer pair
  // added below makes it ""C:\w\tamor-turn.bat" "C:\g"". cmd strips the first and last quote and
  // is left with a properly quoted command.
  std::string command = "\"" + folder + "\\tamor-turn.bat\"";
  for (const std::string& arg : args) command += " \"" + arg + "\"";
  ProcessOptions options;
  options.timeout_seconds = 120;
  // The /d switch keeps cmd from running AutoRun commands set in the registry, whose output would
  // break the checks for an empty console.
  options.command_tail = Widen(" /d /c \"" + command + "\"");
  wchar_t system[MAX_PATH];
  // Taking cmd.exe from the system directory leaves PATH and COMSPEC without influence on the
  // test.
  const UINT n = GetSystemDirectoryW(system, MAX_PATH);
  return RunProgram(InCodePage(std::wstring(system, n)) + "\\cmd.exe", {}, directory, options);
}

// The log's lines, the batch's own without their date and time
// ("---- game1: ..."), and of tamor's screen only its fatal line and its
// diagnostic line, the rest given as one line "<screen>".
std::string Masked(const std::string& log, const std::string& name) {
  std::istringstream lines(log);
  std::string line, masked;
  bool screen = false;
  const std::string own = " " + name + ": ";
  // getline removes the LF but leaves the CR, so lines of the log come out ending in CR LF, while
  // the "<screen>" line made here ends in LF alone.
  while (std::getline(lines, line)) {
    const std::size_t at = line.find(own);
    if (line.rfind("---- ", 0) == 0 && at != std::string::npos) {
      // The placeholder is written when the batch's next own line closes the screen, so a fatal or
      // diagnostic line kept from that screen stands before "<screen>", not after it.
      if (screen) masked += "<screen>\n";
      const std::string rest = line.substr(at + own.size());
      masked += "---- " + name + ": " + rest + "\n";
      // Only the line that starts the program, such as: tamor "C:\g", opens a screen. "tamor ended
      // with status 0" has no quote after the first blank and so leaves it closed.
      screen = rest.rfind("tamor \"", 0) == 0;
    } else if (!screen || line.find("*** Unrecoverable Error") != std::string::npos ||
               line.rfind("tamor: ", 0) == 0) {
      masked += line + "\n";
    }
  }
  return masked;
}

TEST(TurnBatch, LogLinesAndStatusOfEachEnding) {
  TempDir work;
  const std::string folder = MakeProgramFolder(work);
  const std::string game = MakeGame(work, "game1");
  const std::string logs = Native(work.path()) + "\\logs";
  // tamor-messages names the files in the directory as given.
  const std::string shown = game + "\\";

  struct Case {
    const char* what;
    std::string game;
    int status;
    std::string appended;  // masked
  };
  const std::string first_run = "---- game1: tamor \"" + game + "\"\r\n<screen>\n" +
                                "---- game1: tamor ended with status 0\r\n";
  // The order counts, as the second case runs on the game and log that the first one left. The
  // sizes fit a count of 2 bytes and 8 bytes an entry: 2 + 26 * 8 = 210, then 2 + 52 * 8 = 418;
  // the texts double from 5516 to 11032 bytes. In both cases tamor itself ends with 0, so the
  // batch's status is that of the queue check.
  const Case cases[] = {
      {"a completed run", game, 0,
       first_run + shown + "MESSPNT.EXT: 210 bytes, Count 26\r\n" + shown +
           "MESS.EXT: 5516 bytes\r\nCheck: consistent\r\n---- game1: queue check status 0\r\n"},
      {"a second run in one turn", game, 1,
       first_run + shown + "MESSPNT.EXT: 418 bytes, Count 52\r\n" + shown +
           "MESS.EXT: 11032 bytes\r\nCheck: 1 finding\r\n"
           "entries 27-52 repeat entries 1-26: the same messages queued twice (a second run "
           "in one turn?)\r\n---- game1: queue check status 1\r\n"},
  };
  std::string before;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessResult run = RunBatch(folder, {c.game, logs}, work.path());
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_EQ(run.out + run.err, "");
    const std::string log = Masked(ReadFile(logs + "\\game1.log"), "game1");
    // The earlier log must still stand unchanged at the front; only then does cutting it off leave
    // what this run appended.
    ASSERT_EQ(log.substr(0, before.size()), before) << "the log is appended to";
    EXPECT_EQ(log.substr(before.size()), c.appended);
    before = log;
  }
  EXPECT_FALSE(std::filesystem::exists(logs + "\\game1.check")) << "the report is not kept";
}

TEST(TurnBatch, MissingGameGivesTamorsStatusAndKeepsItsLine) {
  TempDir work;
  const std::string folder = MakeProgramFolder(work);
  const std::string game = Native(work.path()) + "\\nogame";
  const std::string logs = Native(work.path()) + "\\logs";
  const ProcessResult run = RunBatch(folder, {game, logs}, work.path());
  // The queue check also fails here, with status 2 in the log below, but the batch passes on
  // tamor's 1.
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_EQ(run.out + run.err, "");
  const std::string shown = game + "\\";
  EXPECT_EQ(Masked(ReadFile(logs + "\\nogame.log"), "nogame"),
            "---- nogame: tamor \"" + game + "\"\r\n*** Unrecoverable Error:  76  0 \r\n" +
                "tamor: " + shown + ": lock: Path not found (error 76)\r\n<screen>\n" +
                "---- nogame: tamor ended with status 1\r\n" + "tamor-messages: " + shown +
                "MESSPNT.EXT: open for reading: Path not found (error 76)\r\n" +
                "---- nogame: queue check status 2\r\n");
}

TEST(TurnBatch, LogThatCannotBeWrittenGives3AndRunsNothing) {
  TempDir work;
  const std::string folder = MakeProgramFolder(work);
  const std::string game = MakeGame(work, "game1");
  struct Case {
    const char* what;
    std::string logs;
  };
  const std::string base = Native(work.path());
  WriteFile(base + "\\a-file", "");
  // Makes a directory called game1.log, so the log cannot be opened for writing; in the other case
  // an ordinary file stands where the log's folder should be.
  std::filesystem::create_directories(base + "\\taken\\game1.log");
  const Case cases[] = {
      {"the log's name is a directory", base + "\\taken"},
      {"the log's folder is a file", base + "\\a-file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessResult run = RunBatch(folder, {game, c.logs}, work.path());
    EXPECT_EQ(run.status, 3) << run.out << run.err;
    // Searched for instead of compared whole, so other text in stderr does not matter.
    EXPECT_NE(run.err.find("tamor-turn: cannot write the log " + c.logs + "\\game1.log\r\n"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(game + "\\TAMOR.LOG")) << "tamor ran";
  }
}

TEST(TurnBatch, LogUnderProgramDataByDefault) {
  TempDir work;
  const std::string folder = MakeProgramFolder(work);
  // The default log folder is shared by the whole machine, so the process id keeps this log apart
  // from those of other test runs and of real games.
  const std::string name = "turn-batch-" + std::to_string(GetCurrentProcessId());
  const std::string game = MakeGame(work, name);
  wchar_t data[MAX_PATH];
  const DWORD n = GetEnvironmentVariableW(L"ProgramData", data, MAX_PATH);
  ASSERT_GT(n, 0u);
  const std::string log = InCodePage(std::wstring(data, n)) + "\\TAMOR\\" + name + ".log";
  // The second argument is left out, which makes the batch choose the log folder itself.
  const ProcessResult run = RunBatch(folder, {game}, work.path());
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  const std::string written = std::filesystem::exists(log) ? ReadFile(log) : "<missing>";
  // Read first, then removed, and checked last: the log is gone from the shared folder whether or
  // not the check passes. Removing a file that is not there is no error.
  std::filesystem::remove(log);
  EXPECT_NE(written.find("Check: consistent\r\n"), std::string::npos) << written;
}

}  // namespace
}  // namespace tamor::testing
