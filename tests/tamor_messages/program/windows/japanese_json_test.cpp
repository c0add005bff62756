// tamor-messages --json in a double-byte code page (932): the names of the
// game directory and its files are the characters of the ANSI code page in
// UTF-8, not each byte taken for a Latin-1 character. ctest runs these
// under a Japanese locale where it can make one.
#include <gtest/gtest.h>
#include <windows.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ground/ascii_case.h"
#include "support/process.h"
#include "support/temp_files.h"
#include "support/windows_games.h"

namespace tamor::testing {
namespace {

using nlohmann::json;

class JapaneseCodePage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (GetACP() != 932) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 932";
  }
};

TEST_F(JapaneseCodePage, JsonNamesAreTheCodePagesCharactersInUtf8) {
  TempDir work;
  const std::wstring base = Widen(Native(work.path()));
  const std::wstring game = base + L"\\\u30C6\u30B9\u30C8";  // テスト
  ASSERT_TRUE(CreateDirectoryW(game.c_str(), nullptr));
  FillGame(game);
  const ProcessResult run = RunProgramWide(TAMOR_BINARY, {game}, base);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  // "テスト" in UTF-8: the directory as given, and as the run shows it, after
  // the work directory in capitals.
  const std::string given = Native(work.path()) + "\\\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88";
  const std::string dir =
      AsciiUpperCase(Native(work.path())) + "\\\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88\\";
  for (const wchar_t* command : {L"--json", L"--preview"}) {
    std::vector<std::wstring> args = {L"--json", game};
    if (std::wstring(command) == L"--preview") args.insert(args.begin(), L"--preview");
    const ProcessResult listed = RunProgramWide(TAMOR_MESSAGES_BINARY, args, base);
    ASSERT_EQ(listed.status, 0) << listed.out << listed.err;
    const json doc = json::parse(listed.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << listed.out;
    EXPECT_EQ(doc["game_dir"], given);
    EXPECT_EQ(doc["game_dir_shown"], dir);
    if (doc.contains("files")) {
      ASSERT_EQ(doc["files"].size(), 2u);
      EXPECT_EQ(doc["files"][1]["name"], given + "\\MESS.EXT") << doc["files"].dump();
    }
  }
}

}  // namespace
}  // namespace tamor::testing
