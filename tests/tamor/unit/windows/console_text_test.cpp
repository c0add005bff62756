// A Windows console is given the characters that the screen's bytes stand
// for in the ANSI code page, not the bytes, which it would show in its OEM
// code page.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/windows_standard_streams.h"

namespace tamor {
namespace {

struct Case {
  const char* bytes;
  const wchar_t* shown;
};

void ExpectShown(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    EXPECT_EQ(ConsoleText(c->bytes), std::wstring(c->shown)) << c->bytes;
  }
}

TEST(ConsoleText, WesternCodePage) {
  if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 1252";
  const Case cases[] = {
      {" Digesting C:\\VGAP\\JEU \xe9\\UFO.HST\r\n",
       L" Digesting C:\\VGAP\\JEU \u00e9\\UFO.HST\r\n"},
      {"\x80\xff", L"\u20ac\u00ff"},
      {"", L""},
  };
  ExpectShown(std::begin(cases), std::end(cases));
}

TEST(JapaneseCodePage, ConsoleTextOfDoubleByteCharacters) {
  if (GetACP() != 932) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 932";
  const Case cases[] = {
      {" Digesting C:\\\x83\x65\x83\x58\x83\x67\\UFO.HST\r\n",
       L" Digesting C:\\\u30C6\u30B9\u30C8\\UFO.HST\r\n"},
      {"\x95\x5c\\", L"\u8868\\"},  // 表, its second byte "\"
  };
  ExpectShown(std::begin(cases), std::end(cases));
}

}  // namespace
}  // namespace tamor
