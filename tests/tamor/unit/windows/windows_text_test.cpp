// Names on Windows before the system is asked: the prefixes that make a
// name no path, and the bytes that the ANSI code page has no character for.
#include "platform/windows_text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

namespace tamor {
namespace {

TEST(SystemPrefix, TheThreePrefixesInEitherSlashAndNothingElse) {
  struct Case {
    const char* name;
    const char* prefix;  // nullptr: none
  };
  const Case cases[] = {
      {"\\\\?\\C:\\VGAP", "\\\\?\\"},
      {"//?/C:/VGAP", "\\\\?\\"},
      {"\\/?\\UNC\\server\\share", "\\\\?\\"},
      {"\\\\.\\PhysicalDrive0", "\\\\.\\"},
      {"//./COM1", "\\\\.\\"},
      {"\\??\\C:\\VGAP", "\\??\\"},
      {"/?"
       "?/C:/VGAP",
       "\\??\\"},  // two literals: no trigraph
      {"\\\\server\\share\\GAME1", nullptr},
      {"\\\\.", nullptr},
      {"\\\\?", nullptr},
      {"\\\\..\\x", nullptr},
      {"C:\\??\\x", nullptr},
      {".\\game", nullptr},
      {"??\\x", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string_view> prefix = SystemPrefix(c.name);
    if (c.prefix == nullptr) {
      EXPECT_FALSE(prefix.has_value()) << *prefix;
    } else {
      ASSERT_TRUE(prefix.has_value());
      EXPECT_EQ(*prefix, c.prefix);
    }
  }
}

TEST(WideInCodePage, WesternNamesConvertWhole) {
  if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 1252";
  EXPECT_EQ(WideInCodePage("C:\\JEU \xe9\\UFO.HST"), std::wstring(L"C:\\JEU \u00e9\\UFO.HST"));
  EXPECT_EQ(WideInCodePage("\x80"), std::wstring(L"\u20ac"));
  EXPECT_EQ(WideInCodePage(""), std::wstring());
}

TEST(JapaneseCodePage, BytesWithoutACharacterAreNoName) {
  if (GetACP() != 932) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 932";
  EXPECT_EQ(WideInCodePage("C:\\\x83\x65\\UFO.HST"), std::wstring(L"C:\\\u30C6\\UFO.HST"));
  // A lead byte at the end, and one before a byte that is no trail byte:
  // without the check each became a character of its own.
  EXPECT_EQ(WideInCodePage("GAME\x83"), std::nullopt);
  EXPECT_EQ(WideInCodePage("GAME\x83\x0a"), std::nullopt);
}

}  // namespace
}  // namespace tamor
