// The real tamor.exe given names beyond ASCII and paths near the system's
// limit: the game directory reaches the system as the operator typed it, in
// wide characters, and never as another directory's name.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ground/ascii_case.h"
#include "support/process.h"
#include "support/run_harness.h"
#include "support/temp_files.h"
#include "support/windows_games.h"

namespace tamor::testing {
namespace {

namespace fs = std::filesystem;

// The names of the files in a directory, in wide characters.
std::vector<std::wstring> Entries(const std::wstring& dir) {
  std::vector<std::wstring> names;
  for (const auto& entry : fs::directory_iterator(fs::path(dir))) {
    names.push_back(entry.path().filename().wstring());
  }
  return names;
}

bool RanIn(const std::wstring& dir) {
  return ReadWide(dir + L"\\TAMOR.LOG").find("Total sent messages") != std::string::npos &&
         ExistsWide(dir + L"\\MESS.EXT") && ExistsWide(dir + L"\\MESSPNT.EXT");
}

// The sample game's files alone, as made.
bool Untouched(const std::wstring& dir) { return Entries(dir).size() == 3; }

TEST(WindowsNames, FullWidthNameIsNeverTakenForItsBestFit) {
  // "ＧＡＭＥ７" in full-width letters, beside "GAME7": the ANSI command
  // line of a Western code page makes the one the other.
  const std::wstring full_width = L"\uFF27\uFF21\uFF2D\uFF25\uFF17";
  TempDir work;
  const std::wstring base = Widen(Native(work.path()));
  const std::wstring ascii_game = base + L"\\GAME7";
  const std::wstring wide_game = base + L"\\" + full_width;
  ASSERT_TRUE(CreateDirectoryW(ascii_game.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(wide_game.c_str(), nullptr));
  FillGame(ascii_game);
  FillGame(wide_game);
  const ProcessResult run = RunProgramWide(TAMOR_BINARY, {wide_game}, base);
  EXPECT_TRUE(Untouched(ascii_game)) << "the run went into GAME7";
  if (CodePageShows(full_width)) {
    // A code page with the letters (932 and the other East Asian ones): the
    // run is the full-width directory's.
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(RanIn(wide_game));
  } else {
    // Shown without best fit, so refused as a name that the system cannot be
    // given, before anything is touched.
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_EQ(run.out, CrLf(FatalScreen(64)));
    EXPECT_TRUE(run.err.ends_with("(error 64)\r\n")) << run.err;
    EXPECT_TRUE(Untouched(wide_game));
  }
}

// Code page 932 (Japanese): the second byte of a double-byte character may
// be "\" (表 is 0x95 0x5C) or a lower-case letter (ッ is 0x83 0x62, and
// 0x83 0x42 is ィ). ctest runs these under a Japanese locale where it can
// make one.
class JapaneseCodePage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (GetACP() != 932) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 932";
  }
};

TEST_F(JapaneseCodePage, TrailByteBackslashDoesNotCloseTheName) {
  TempDir work;
  const std::wstring base = Widen(Native(work.path()));
  const std::wstring game = base + L"\\\u8868";  // 表
  ASSERT_TRUE(CreateDirectoryW(game.c_str(), nullptr));
  FillGame(game);
  const ProcessResult run = RunProgramWide(TAMOR_BINARY, {game}, base);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(RanIn(game));
  // Nothing beside the game: no "表TAMOR.LOG" in the parent directory.
  EXPECT_EQ(Entries(base).size(), 1u);
}

TEST_F(JapaneseCodePage, TrailByteIsNeverCapitalised) {
  TempDir work;
  const std::wstring base = Widen(Native(work.path()));
  const std::wstring game = base + L"\\\u30C3";   // ッ, 0x83 0x62
  const std::wstring other = base + L"\\\u30A3";  // ィ, 0x83 0x42
  ASSERT_TRUE(CreateDirectoryW(game.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(other.c_str(), nullptr));
  FillGame(game);
  FillGame(other);
  const ProcessResult run = RunProgramWide(TAMOR_BINARY, {game}, base);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(RanIn(game));
  EXPECT_TRUE(Untouched(other)) << "the run wrote into the other game";
}

TEST_F(JapaneseCodePage, ScreenAndLogNameTheDirectoryAsItIs) {
  // Only single-byte letters become capitals, and a name that ends in a
  // double-byte character whose second byte is "\" gets its separator.
  struct Case {
    const wchar_t* name;
    const wchar_t* shown;
  };
  const Case cases[] = {
      {L"\u30C6\u30B9\u30C8", L"\u30C6\u30B9\u30C8"},  // テスト: 0x83 0x65 0x83 0x58 0x83 0x67
      {L"\u30B2\u30FC\u30E0\u8868", L"\u30B2\u30FC\u30E0\u8868"},  // ゲーム表: 0x95 0x5C last
      {L"game\u30C3", L"GAME\u30C3"},  // ッ: 0x83 0x62 stays, the ASCII letters do not
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(InCodePage(c.name));
    TempDir work;
    const std::wstring base = Widen(Native(work.path()));
    const std::wstring game = base + L"\\" + c.name;
    ASSERT_TRUE(CreateDirectoryW(game.c_str(), nullptr));
    FillGame(game);
    const ProcessResult run = RunProgramWide(TAMOR_BINARY, {game}, base);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::string shown = AsciiUpperCase(InCodePage(base)) + "\\" + InCodePage(c.shown) + "\\";
    const std::string digesting = " Digesting " + shown + "UFO.HST\r\n";
    EXPECT_NE(run.out.find(digesting), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" Logging table in " + shown + "TAMOR.LOG\r\n"), std::string::npos);
    EXPECT_NE(ReadWide(game + L"\\TAMOR.LOG").find(digesting), std::string::npos);
  }
}

TEST(WindowsNames, GameDirectoryTooLongForItsFilesIsRefusedBeforeTheBanner) {
  // A directory whose path takes TAMOR.LOG within MAX_PATH but not
  // JGCONFIG.HST: every path of 259 characters or fewer, the terminating
  // NUL making 260.
  TempDir work;
  const std::wstring base = Widen(Native(work.path()));
  for (const std::size_t length : {std::size_t{247}, std::size_t{249}}) {
    SCOPED_TRACE(length);
    ASSERT_LT(base.size() + 20, length);
    std::wstring game = base + L"\\";
    game += std::wstring(length - game.size(), L'd');
    game.back() = static_cast<wchar_t>(L'0' + length % 10);
    const std::wstring long_form = L"\\\\?\\" + game;
    ASSERT_TRUE(CreateDirectoryW(long_form.c_str(), nullptr)) << GetLastError();
    FillGame(long_form);
    const ProcessResult run = RunProgramWide(TAMOR_BINARY, {game}, base);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_EQ(run.out, CrLf(FatalScreen(64)));
    EXPECT_TRUE(run.err.ends_with("(error 64)\r\n")) << run.err;
    EXPECT_EQ(Entries(long_form).size(), 3u) << "the run made a file";
  }
}

}  // namespace
}  // namespace tamor::testing
