// Bytes of a game directory's name that a terminal acts on, as
// tamor-messages writes them: control codes as their numbers in the
// diagnostic and on the preview's screen lines, C1 controls escaped in JSON.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/process.h"
#include "support/tamor_messages_expected.h"

namespace tamor::tamor_messages {
namespace {

namespace fs = std::filesystem;
using tamor::testing::RunProgram;
using namespace tamor::testing::tamor_messages;

TEST(ControlCodesInTheName, AreShownAsNumbersOrEscapedNeverRaw) {
  Scratch scratch;
  CopySampleGame(scratch.work() / "g\nh");
  CopySampleGame(scratch.work() / "g\x85");
  const std::string cwd = scratch.work().string();

  const auto preview = RunProgram(TAMOR_MESSAGES_BINARY, {"--preview", "g\nh"}, cwd);
  EXPECT_EQ(preview.status, 0) << preview.err;
  EXPECT_NE(preview.out.find("\n     Digesting G<10>H\\UFO.HST\n"), std::string::npos)
      << preview.out;
  EXPECT_EQ(preview.out.find("G\nH"), std::string::npos) << "a raw newline of the name";

  const auto json = RunProgram(TAMOR_MESSAGES_BINARY, {"--json", "g\x85"}, cwd);
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("\n\"game_dir\": \"g\\u0085\",\n\"game_dir_shown\": \"G\\u0085\\\\\",\n"),
            std::string::npos)
      << json.out;
  EXPECT_EQ(json.out.find("\xC2\x85"), std::string::npos) << "a raw C1 control";

  const auto missing = RunProgram(TAMOR_MESSAGES_BINARY, {"no\x1b]0;x\x07where"}, cwd);
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err,
            "tamor-messages: no<27>]0;x<7>where: open the game directory: No such file or "
            "directory (error 76)\n");
}

}  // namespace
}  // namespace tamor::tamor_messages
