// tamor-messages --preview on Windows: what the real run refuses (a second
// name of a message file, the read-only attribute), the preview refuses with
// the same status and diagnostic line, and it changes nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "support/host_records.h"
#include "support/process.h"
#include "support/temp_files.h"
#include "support/windows_games.h"

namespace tamor::testing {
namespace {

// The real run serves as the yardstick: each test prepares a game, lets the preview report on it
// first, then runs tamor on the same game and compares the two. Status and final line are taken
// from the run instead of being written out per case, so the two programs may change together but
// not apart. The order matters, because the run may change the files that the preview has to see
// untouched.
TEST(WindowsPreview, EndsAsTheRunWould) {
  struct Case {
    const char* label;
    // Prepares the game; false where this system cannot show the case.
    std::function<bool(const std::string& game, const std::string& outside)> prepare;
  };
  const auto queue = [](const std::string& game) {
    const QueuedTexts queued = OtherProgramsTexts(100, 50);
    WriteFile(game + "\\mess.ext", queued.mess);
    WriteFile(game + "\\messpnt.ext", queued.pointers);
  };
  const Case cases[] = {
      {"texts hard-linked",
       [&](const std::string& game, const std::string& outside) {
         // The texts are queued first, so that there is a message file for the link to name.
         queue(game);
         return CreateHardLinkA(outside.c_str(), (game + "\\mess.ext").c_str(), nullptr) != 0;
       }},
      {"texts read-only",
       [&](const std::string& game, const std::string&) {
         queue(game);
         return SetFileAttributesA((game + "\\mess.ext").c_str(), FILE_ATTRIBUTE_READONLY) != 0;
       }},
      {"old log read-only",
       [&](const std::string& game, const std::string&) {
         WriteFile(game + "\\tamor.log", "old\r\n");
         return SetFileAttributesA((game + "\\tamor.log").c_str(), FILE_ATTRIBUTE_READONLY) != 0;
       }},
      {"nothing in the way", [](const std::string&, const std::string&) { return true; }},
  };
  // Every case gets its own directory and game, so neither the attributes set nor the files the
  // run writes reach the next case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir work;
    const std::string game = MakeGame(work);
    // A case that cannot be set up counts as a failure, and the loop still goes on to the others.
    if (!c.prepare(game, Native(work.path()) + "\\outside.dat")) {
      ADD_FAILURE() << "could not prepare the case (system error " << GetLastError() << ")";
      continue;
    }
    // Takes the texts and the log as one string, read anew at each call, so that one comparison
    // covers both.
    const auto files = [&] {
      return ReadWide(Widen(game + "\\mess.ext")) + "|" + ReadWide(Widen(game + "\\tamor.log"));
    };
    const std::string before = files();
    const ProcessResult preview =
        RunProgram(TAMOR_MESSAGES_BINARY, {"--preview", "game1"}, work.path());
    EXPECT_FALSE(preview.timed_out);
    EXPECT_EQ(files(), before) << "the preview changed a file";
    const ProcessResult run = RunProgram(TAMOR_BINARY, {"game1"}, work.path());
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(preview.status, run.status) << preview.out << preview.err;
    // The report's lines end as the report's do; the run's line in CR LF.
    const auto lines = [](std::string text) {
      std::erase(text, '\r');
      return text;
    };
    // A completed run has no line of its own to match, so the preview must close with its ending
    // line; otherwise its last line must be the run's stderr, indented by two blanks.
    if (run.status == 0) {
      EXPECT_TRUE(lines(preview.out).ends_with("Ending: complete\n")) << preview.out;
    } else {
      // With an empty stderr the next check would only ask for a line of two blanks, and so would
      // say nothing about the diagnostic.
      ASSERT_FALSE(run.err.empty());
      EXPECT_TRUE(lines(preview.out).ends_with("\n  " + lines(run.err)))
          << preview.out << "\nthe run's line: " << run.err;
    }
    // Windows does not delete a file that has the read-only attribute, so it is cleared before the
    // directory goes out of scope. The results are ignored, as not every name exists in every
    // case.
    for (const char* name : {"\\mess.ext", "\\tamor.log", "\\MESS.EXT", "\\TAMOR.LOG"}) {
      SetFileAttributesA((game + name).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  }
}

// A message file that another program holds without write sharing past the
// run's wait: the preview meets the conflict as the run does.
TEST(WindowsPreview, MeetsAFileHeldWithoutWriteSharingAsTheRunDoes) {
  TempDir work;
  const std::string game = MakeGame(work);
  const QueuedTexts queued = OtherProgramsTexts(100, 50);
  WriteFile(game + "\\mess.ext", queued.mess);
  WriteFile(game + "\\messpnt.ext", queued.pointers);
  const std::string pointers = game + "\\messpnt.ext";
  // Sharing for reading alone lets others read the pointers, while any open that asks to write
  // fails as long as this handle lives.
  HANDLE hold = CreateFileA(pointers.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(hold, INVALID_HANDLE_VALUE) << GetLastError();
  // A probe: it allows every kind of sharing itself, so only the first handle can be the reason
  // for a refusal. If it succeeds, there is no conflict to test, and both handles are closed
  // before the skip leaves the function.
  HANDLE second = CreateFileA(pointers.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (second != INVALID_HANDLE_VALUE) {
    CloseHandle(second);
    CloseHandle(hold);
    GTEST_SKIP() << "this system does not refuse a file held open without write sharing";
  }
  const ProcessResult preview =
      RunProgram(TAMOR_MESSAGES_BINARY, {"--preview", "game1"}, work.path());
  const ProcessResult run = RunProgram(TAMOR_BINARY, {"game1"}, work.path());
  // Held across both programs so that they meet the same conflict, and released before the checks,
  // so that a failing one cannot keep the file open.
  CloseHandle(hold);
  EXPECT_FALSE(preview.timed_out);
  EXPECT_FALSE(run.timed_out);
  // The status and error are fixed here, unlike in the table above; otherwise the test would also
  // pass if both programs got through the hold.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("(error 70)"), std::string::npos) << run.err;
  EXPECT_EQ(preview.status, run.status) << preview.out << preview.err;
  std::string report = preview.out;
  std::string line = run.err;
  std::erase(report, '\r');
  std::erase(line, '\r');
  EXPECT_TRUE(report.ends_with("\n  " + line)) << preview.out << "\nthe run's line: " << run.err;
}

}  // namespace
}  // namespace tamor::testing
