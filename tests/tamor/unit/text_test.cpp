/*
 * Checks the text helpers: numbers as text, trimming on the right, runs of one character, and
 * single characters by code. Results are compared byte by byte, and failures through RunErrorOf,
 * which gives 0 when the call raises nothing. A number starts with a blank or a minus sign, and a
 * text longer than 32,767 characters raises error 5.
 */
#include "ground/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "support/run_error_of.h"
#include "support/whole_texts.h"

namespace tamor {
namespace {

using testing::RunErrorOf;

TEST(NumberText, SignBlankDigitsAndLength) {
  struct Case {
    int n;
    std::string text;
  };
  const Case cases[] = {{0, " 0"},         {9, " 9"},     {10, " 10"},  {42, " 42"},
                        {99, " 99"},       {999, " 999"}, {-1, "-1"},   {-5, "-5"},
                        {-9, "-9"},        {-10, "-10"},  {-99, "-99"}, {32767, " 32767"},
                        {-32768, "-32768"}};
  for (const Case& c : cases) {
    EXPECT_EQ(NumberText(c.n).bytes(), c.text) << c.n;
  }
}

TEST(NumberText, AppendedInPlaceAfterWhatIsThere) {
  // Every 16-bit value and the ends of int, each after the text before it.
  std::string out = "x";
  std::string expected = "x";
  // INT_MIN has no positive counterpart in int, so the expected digits are negated as long long.
  for (int n : {INT_MIN, INT_MIN + 1, INT_MAX, -100000, 100000}) {
    AppendNumberText(out, n);
    expected += (n < 0 ? "-" : " ") + std::to_string(n < 0 ? -static_cast<long long>(n) : n);
  }
  // The counter is an int because a 16-bit one could not pass 32767 to end the loop.
  for (int n = -32768; n <= 32767; ++n) {
    AppendNumberText(out, n);
    expected += (n < 0 ? "-" : " ") + std::to_string(n < 0 ? -n : n);
  }
  EXPECT_EQ(out, expected);
}

TEST(TrimRight, RemovesOnlyTrailingBlanks) {
  struct Case {
    std::string in, out;
  };
  // Only the blank character is trimmed, so a tab or a zero byte stops it: the four bytes of "a \0
  // " lose just the last one and keep the blank before the zero. The explicit lengths keep that
  // zero from ending the literal.
  const Case cases[] = {{"", ""},
                        {"   ", ""},
                        {"  a  ", "  a"},
                        {"a\t ", "a\t"},
                        {std::string("a \0 ", 4), std::string("a \0", 3)},
                        {"a b", "a b"}};
  for (const Case& c : cases) EXPECT_EQ(TrimRight(c.in).bytes(), c.out) << c.in;
}

TEST(TextHelpers, CountsAndCodes) {
  EXPECT_EQ(Blanks(0).bytes(), "");
  EXPECT_EQ(Blanks(3).bytes(), "   ");
  EXPECT_EQ(RepeatChar(0, "-").bytes(), "");
  // Only the first character of the string is repeated, which is why an empty one raises error 5
  // below.
  EXPECT_EQ(RepeatChar(4, "-=").bytes(), "----");
  EXPECT_EQ(CharText(0).bytes(), std::string(1, '\0'));
  EXPECT_EQ(CharText(255).bytes(), "\xff");
}

TEST(TextHelpers, ArgumentsOutOfRangeRaiseError5) {
  // A text holds at most 32,767 characters.
  ASSERT_EQ(RunErrorOf([] { Text(std::string(32767, 'x')); }), 0);
  const Text full(std::string(32767, 'x'));
  EXPECT_EQ(full.size(), 32767u);
  EXPECT_EQ(RunErrorOf([] { Blanks(-1); }), 5);
  EXPECT_EQ(RunErrorOf([] { RepeatChar(-1, "-"); }), 5);
  EXPECT_EQ(RunErrorOf([] { RepeatChar(3, ""); }), 5);
  EXPECT_EQ(RunErrorOf([] { CharText(256); }), 5);
  EXPECT_EQ(RunErrorOf([] { CharText(-1); }), 5);
  // One character past the limit, 32,768 in all, fails; adding an empty text to a full one does
  // not.
  EXPECT_EQ(RunErrorOf([&] { full + "y"; }), 5);
  EXPECT_EQ(RunErrorOf([] { Blanks(32768); }), 5);
  EXPECT_EQ(RunErrorOf([] { Blanks(32767); }), 0);
  EXPECT_EQ(RunErrorOf([&] { Text(full) += ""; }), 0);  // exactly at the limit
  EXPECT_EQ(RunErrorOf([] { Text(std::string(32768, 'x')); }), 5);
  EXPECT_EQ(RunErrorOf([] { Text(std::string(32766, 'x')) + "y"; }), 0);
}

}  // namespace
}  // namespace tamor
