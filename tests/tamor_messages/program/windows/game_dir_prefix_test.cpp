// tamor-messages on Windows, given a game directory with a prefix that makes
// it no path: refused as tamor refuses it, before the system is asked
// anything of it, for the listing and the preview alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_files.h"
#include "support/windows_games.h"

namespace tamor::testing {
namespace {

TEST(WindowsGameDirPrefix, ListingAndPreviewRefuseIt) {
  TempDir work;
  const std::string game = MakeGame(work);
  struct Case {
    std::string typed;
    const char* prefix;
  };
  const Case cases[] = {
      {"\\\\.\\PhysicalDrive0", "\\\\.\\"},
      {"\\\\.\\" + game, "\\\\.\\"},
      {"\\\\?\\" + game, "\\\\?\\"},
      {"\\??\\" + game, "\\??\\"},
  };
  for (const Case& c : cases) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{c.typed}, std::vector<std::string>{"--preview", c.typed}}) {
      SCOPED_TRACE(args.front() + " " + c.typed);
      const ProcessResult run = RunProgram(TAMOR_MESSAGES_BINARY, args, work.path());
      EXPECT_EQ(run.status, 2) << run.out << run.err;
      EXPECT_EQ(run.err, "tamor-messages: " + c.typed + "\\MESSPNT.EXT: the \"" + c.prefix +
                             "\" prefix is not taken: name the path without it (error 64)\r\n");
    }
  }
}

}  // namespace
}  // namespace tamor::testing
