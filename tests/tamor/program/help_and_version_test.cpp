// The real program asked for its usage or its release: exactly one argument,
// spelled exactly so, and no file touched; every other command line is still
// the game directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ground/version.h"
#include "support/process.h"
#include "support/run_harness.h"
#include "support/sample_game.h"

namespace tamor::testing {
namespace {

namespace fs = std::filesystem;

// The screen's line end on the system the program is built for.
#ifdef _WIN32
const std::string kEol = "\r\n";
#else
const std::string kEol = "\n";
#endif

std::string Screen(const std::string& lines) {
  std::string out;
  for (char c : lines) {
    if (c == '\n') {
      out += kEol;
    } else {
      out += c;
    }
  }
  return out;
}

// Every file under the directory with its bytes.
std::map<std::string, std::string> Tree(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).generic_string();
    files[name] = entry.is_regular_file() ? ReadFile(entry.path().string()) : "<directory>";
  }
  return files;
}

// The arguments as one command line, trailing blanks trimmed.
std::string Joined(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) line += (line.empty() ? "" : " ") + arg;
  return line.substr(0, line.find_last_not_of(' ') + 1);
}

// A working directory holding the sample game in a directory named "--help",
// so that a run taking "--help" for the game directory would change it.
class HelpAndVersion : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(game_);
    for (const auto& [name, bytes] : SampleGameFiles()) {
      WriteFile((game_ / name).string(), bytes);
    }
    before_ = Tree(work_.path());
  }
  ProcessResult Run(const std::vector<std::string>& args) {
    ProcessResult run = RunProgram(TAMOR_BINARY, args, work_.path());
    EXPECT_FALSE(run.timed_out) << "the program did not end within its limit";
    return run;
  }
  bool Untouched() { return Tree(work_.path()) == before_; }

  TempDir work_;
  fs::path game_ = fs::path(work_.path()) / "--help";
  std::map<std::string, std::string> before_;
};

TEST_F(HelpAndVersion, VersionNamesProgramPackageReleaseAndLicence) {
  const ProcessResult run = Run({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, Screen("tamor (TAMOR) 2.1b\n"
                            "Public domain: anyone may use, copy, change and give it away.\n"
                            "There is NO WARRANTY, to the extent permitted by law.\n"));
  // The banner's release is the same.
  EXPECT_EQ(std::string(kVersionText), "TAMOR 2.1b");
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(Untouched());
}

TEST_F(HelpAndVersion, HelpShowsTheUsageAndTouchesNoFile) {
  const ProcessResult run = Run({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(
      run.out.starts_with(Screen("Usage: tamor GAMEDIR\n       tamor --help | --version\n")))
      << run.out;
  for (const char* named : {"  --help ", "  --version ", "Exit status: 0 "}) {
    EXPECT_NE(run.out.find(named), std::string::npos) << named;
  }
  EXPECT_TRUE(run.out.ends_with(
      Screen("error number.\n\n"
             "Report problems to the TAMOR developers in the project's issue tracker,\n"
             "with the output of --version and the run's TAMOR.LOG.\n")))
      << run.out;
  // The manual where this system has it: the text file beside tamor.exe.
#ifdef _WIN32
  EXPECT_NE(run.out.find("tamor.txt, beside tamor.exe, tells"), std::string::npos) << run.out;
#else
  EXPECT_NE(run.out.find("man tamor tells"), std::string::npos) << run.out;
#endif
  EXPECT_TRUE(Untouched()) << "a directory named --help is not the game directory then";
}

TEST_F(HelpAndVersion, AnyOtherCommandLineIsTheGameDirectory) {
  // Directories that do not exist: the run log cannot be made.
  const std::vector<std::vector<std::string>> missing = {
      {"--help", "me"}, {"--version", "--help"}, {"--Version"}, {"--version "}, {"-h"}, {"-V"},
  };
  for (const auto& args : missing) {
    SCOPED_TRACE("[" + args[0] + "]" + (args.size() > 1 ? " [" + args[1] + "]" : ""));
    const ProcessResult run = Run(args);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, Screen(FatalScreen(76)));
    // The fatal ending's one diagnostic line, for the game directory.
    EXPECT_EQ(run.err.rfind("tamor: ", 0), 0u) << run.err;
    // One line, ended as a screen line is; a name that begins with "-" is
    // told where the options are.
    EXPECT_TRUE(run.err.ends_with(Screen(" (error 76); tamor --help lists the options; ./" +
                                         Joined(args) + " names a directory of that name\n")))
        << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
  EXPECT_TRUE(Untouched());

  // A name that does not begin with "-" is no mistyped option: no hint.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"nosuchdir"}, {"a-b"}, {"./-h"}}) {
    SCOPED_TRACE(args[0]);
    const ProcessResult run = Run(args);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.ends_with(Screen(" (error 76)\n"))) << run.err;
  }

  // The directory named --help, reached as a game directory is: in capitals,
  // with blanks trimmed, by a path.
#ifdef _WIN32
  const std::string path = ".\\--help";
#else
  const std::string path = "./--help";
#endif
  const std::vector<std::vector<std::string>> reaching = {
      {"--HELP"},
      {" --help"},
      {"--help "},
      {path},
  };
  for (const auto& args : reaching) {
    SCOPED_TRACE("[" + args[0] + "]");
    const ProcessResult run = Run(args);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(run.out.ends_with(
        Screen(" Processing messages in MESS/MESSPNT.EXT\n \n" + Dashes() + "\n")))
        << run.out;
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(HelpAndVersion, AnEmptyOrBlankCommandLineGetsTheUsageAndTouchesNothing) {
  // A script's unset variable names no directory; the run would have taken
  // it for the root and written TAMOR.LOG there.
  const bool root_log_before = fs::exists("/TAMOR.LOG");
  const std::vector<std::vector<std::string>> blank = {{}, {""}, {" "}, {"", ""}, {"   ", " "}};
  for (const auto& args : blank) {
    SCOPED_TRACE(std::to_string(args.size()) + " arguments, \"" + Joined(args) + "\"");
    const ProcessResult run = Run(args);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, Screen("tamor: no game directory given (tamor / names the root directory)\n"
                              "Usage: tamor GAMEDIR\n"
                              "       tamor --help | --version\n"));
  }
  EXPECT_TRUE(Untouched());
  EXPECT_EQ(fs::exists("/TAMOR.LOG"), root_log_before);

  // A tab is no blank: it names a directory (missing here).
  const ProcessResult tab = Run({"\t"});
  ASSERT_FALSE(tab.timed_out);
  EXPECT_EQ(tab.status, 1);
  // Missing on a POSIX system (76); a name no Windows file may have there (64).
  EXPECT_TRUE(tab.err.ends_with(Screen(" (error 76)\n")) ||
              tab.err.ends_with(Screen(" (error 64)\n")))
      << tab.err;
}

}  // namespace
}  // namespace tamor::testing
