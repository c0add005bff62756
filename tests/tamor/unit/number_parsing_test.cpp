/*
 * Checks how ParseNumber turns a text into a double and how RoundToInteger brings a double to a
 * 16-bit whole number. Parse catches the run error of a single call and hands it back beside the
 * value, and ExpectValues and ExpectErrors put tables of texts through it. In those tables 13 is
 * the type mismatch and 6 is a magnitude out of range. Two tests chain both functions, as a field
 * that is parsed and then rounded.
 */
#include "hostdata/number_parsing.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "ground/run_error.h"
#include "support/run_error_of.h"

namespace tamor {
namespace {

using testing::RunErrorOf;

struct Parsed {
  double value = 0.0;
  int error = 0;  // the run error raised, 0 for none
};

// When ParseNumber raises, the assignment never happens and value keeps its 0.0, so a zero means
// something only if error is 0 as well.
Parsed Parse(const std::string& text) {
  Parsed parsed;
  parsed.error = RunErrorOf([&] { parsed.value = ParseNumber(Text(text)); });
  return parsed;
}

struct ValueCase {
  std::string text;
  double value;
};

void ExpectValues(std::initializer_list<ValueCase> cases) {
  for (const ValueCase& c : cases) {
    const Parsed got = Parse(c.text);
    // Without this check a text that raises would pass wherever 0 is expected, because Parse
    // leaves value at 0.0.
    EXPECT_EQ(got.error, 0) << "\"" << c.text << "\"";
    EXPECT_EQ(got.value, c.value) << "\"" << c.text << "\"";
  }
}

struct ErrorCase {
  std::string text;
  int error;
};

void ExpectErrors(std::initializer_list<ErrorCase> cases) {
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(Parse(c.text).error, c.error) << "\"" << c.text << "\"";
  }
}

// Reading stops at the first character that does not fit, so "1x" is 1 and "x1" is 0. After "&"
// come octal digits: "&7" is 7, but "&8" has none and gives 0. A "%" or "&" mark with no digit
// before it raises 13, even after a sign or point.
TEST(ParseNumber, TheTwoCharacterExamples) {
  ExpectValues({{"", 0},    {"7", 7},  {" 7", 7}, {"7 ", 7}, {"07", 7},   {"12", 12},
                {"-3", -3}, {"+3", 3}, {"3-", 3}, {"5.", 5}, {".5", 0.5}, {".6", 0.6},
                {"1E", 1},  {"E1", 0}, {"x1", 0}, {"1x", 1}, {"9%", 9},   {"&7", 7},
                {"&8", 0},  {"&H", 0}, {"  ", 0}, {".", 0},  {"-", 0},    {"+", 0}});
  ExpectErrors({{".%", 13}, {"-&", 13}, {"%", 13}});
}

// -0.0 compares equal to 0, so ExpectValues cannot see the sign of a zero; signbit can.
TEST(ParseNumber, AZeroWithoutDigitsHasNoSign) {
  for (const char* text : {"-", "-.", "-E5", "- "}) {
    EXPECT_FALSE(std::signbit(Parse(text).value)) << text;
  }
}

// Blanks are dropped even between digits and inside an exponent: "1 E 2" reads as 1E2, which is
// 100.
TEST(ParseNumber, BlanksTabsLineFeedsAndCarriageReturns) {
  ExpectValues({{" \t\n12", 12},
                {"1 2", 12},
                {"- 5", -5},
                {"1\t2\n3\r4", 1234},
                {"\r5", 5},
                {" 1 2 . 5 ", 12.5},
                {"1 E 2", 100},
                {"1E - 2", 0.01},
                {"+ . 2 5", 0.25}});
}

// A second point or exponent ends the number: "1.2.3" is 1.2 and "1E2E3" is 100. An exponent
// letter without digits counts as exponent 0. Results too small for a double become 0 and raise
// nothing. In the last row the digits alone exceed a double, yet E-400 brings them back to 1, so
// overflow can be judged only once the exponent is applied.
TEST(ParseNumber, SignPointAndExponent) {
  ExpectValues({{"00012", 12},
                {"123456789", 123456789},
                {"1.2.3", 1.2},
                {"-.5", -0.5},
                {"+.5E1", 5},
                {"1.5E2", 150},
                {"1.5e+2", 150},
                {"123E-2", 1.23},
                {"25D-1", 2.5},
                {"25d-1", 2.5},
                {"1D2", 100},
                {"1E2E3", 100},
                {"1E+", 1},
                {"1E-", 1},
                {"1e", 1},
                {"1d", 1},
                {"--5", 0},
                {"5+3", 5},
                {"0.1", 0.1},
                {"12%34", 12},
                {"1.7976931348623157E308", DBL_MAX},
                {"4.9406564584124654E-324", std::numeric_limits<double>::denorm_min()},
                {"1E-999", 0},
                {"-1E-999", 0},
                // Below the smallest double, within the bound the scale is cut at.
                {"1E-330", 0},
                {"-2.5E-350", 0},
                {"1E-99999999", 0},
                // 1E-401 scaled back up: the exponent applies to the whole number.
                {"0." + std::string(400, '0') + "1E400", 0.1},
                {"1" + std::string(400, '0') + "E-400", 1}});
}

TEST(ParseNumber, MagnitudesBeyondADoubleOverflow) {
  ExpectErrors({{"1E309", 6},
                {"1E999", 6},
                {"-1E999", 6},
                {"1D99999999", 6},
                {"1" + std::string(400, '0'), 6},
                {"1.8E308", 6}});
}

// The digits form a 16-bit pattern read as signed: &H8000 is -32768, and octal &177777 is 65535,
// hence -1. A blank after the prefix ends the form, so "&H 1" is 0, unlike in decimal texts, but a
// minus sign there is accepted.
TEST(ParseNumber, BaseForms) {
  ExpectValues(
      {{"&HFFFF", -1}, {"&hffff", -1}, {"&H7FFF", 32767}, {"&H8000", -32768}, {"&H1f", 31},
       {"&HFG", 15},   {"&H G", 0},    {"&H 1", 0},       {"&H-1", -1},       {"&O17", 15},
       {"&o17", 15},   {"&17", 15},    {"&177777", -1},   {"&O8", 0},         {"&-7", -7},
       {"& 7", 0},     {"&", 0},       {"  &H10", 16},    {"\t\n&H10", 16},   {"&H10%", 16},
       {"&HA", 10},    {"&Ha", 10},    {"&HAB", 171},     {"&Hfa", 250},      {"&HF0", 240}});
  // A carriage return is not skipped before the "&": the text is a decimal
  // number, and the "&" its type mark without a digit.
  ExpectErrors({{"\r&H1", 13}});
}

// Only a type mark or a magnitude beyond a double makes ParseNumber fail;
// digits of a base form beyond 16 bits keep their low 16 bits.
TEST(ParseNumber, BaseFormsBeyondSixteenBitsAreNoFailure) {
  // &O1000000 is 262144, or 0x40000, whose low 16 bits are 0.
  ExpectValues({{"&H10000", 0},
                {"&H1FFFF", -1},
                {"&H12345", 0x2345},
                {"&O1000000", 0},
                {"&H" + std::string(40, 'F'), -1}});
}

TEST(ParseNumber, TypeMarks) {
  // The "%" mark limits the value to 16 bits and "&" to 32 bits, both signed. The value counts and
  // not the number of digits, so leading zeros do no harm.
  ExpectValues({{"32767%", 32767},
                {"-32768%", -32768},
                {"0000000000000000000032767%", 32767},
                {"1 %", 1},
                {"40000&", 40000},
                {"2147483647&", 2147483647},
                {"-2147483648&", -2147483648.0},
                {"5%%", 5}});
  // A point or an exponent before the mark raises 13 even where the value would fit, as in "1E2%",
  // which would be 100.
  ExpectErrors({{"32768%", 13},
                {"-32769%", 13},
                {"2147483648&", 13},
                {"-2147483649&", 13},
                {"99999999999999999999999%", 13},
                {"1.5%", 13},
                {"1.%", 13},
                {"1E2%", 13},
                {"1E%", 13},
                {"E%", 13},
                {"D&", 13},
                {"+%", 13},
                {" %", 13},
                {".&", 13}});
}

// Every text of one or two characters that a gate field can hold reads, after
// rounding, as -9 to 99 or raises the type mismatch; never an overflow.
TEST(ParseNumber, EveryTwoCharacterFieldGivesMinus9To99) {
  int out_of_range = 0;
  for (int a = 0; a < 256; ++a) {
    // b = -1 stands for the text of one character, which makes 256 * 257 = 65,792 texts in all.
    for (int b = -1; b < 256; ++b) {
      std::string text(1, static_cast<char>(a));
      if (b >= 0) text += static_cast<char>(b);
      int value = 0;
      try {
        value = RoundToInteger(ParseNumber(Text(text)));
      } catch (const RunError& e) {
        // Error 13 is an allowed outcome; another number, such as the overflow 6, counts as a
        // miss.
        if (e.number() != 13) ++out_of_range;
        continue;
      }
      if (value < -9 || value > 99) ++out_of_range;
    }
  }
  EXPECT_EQ(out_of_range, 0);
}

struct RoundCase {
  double x;
  int value;
  int error = 0;  // the run error expected instead of a value
};

// A half goes to the even neighbour, which decides the two ends differently: 32767.5 would become
// 32768 and raises 6, while -32768.5 becomes -32768 and fits. 0.49999999999999994 is the largest
// double below 0.5; adding 0.5 and cutting off the fraction would wrongly give 1.
TEST(RoundToInteger, HalvesGoToTheEvenNeighbourWithinTheRange) {
  const double inf = std::numeric_limits<double>::infinity();
  const RoundCase cases[] = {
      {0.5, 0},
      {0.6, 1},
      {1.5, 2},
      {2.5, 2},
      {3.5, 4},
      {-0.5, 0},
      {-1.5, -2},
      {-2.5, -2},
      {-0.6, -1},
      {0.4, 0},
      {-0.0, 0},
      {1e-300, 0},
      {0.49999999999999994, 0},
      {12345.5, 12346},
      {12346.5, 12346},
      {32767.4, 32767},
      {32767.5, 0, 6},
      {32768, 0, 6},
      {-32768.4, -32768},
      {-32768.5, -32768},
      {-32768.6, 0, 6},
      {1e10, 0, 6},
      {-1e10, 0, 6},
      {inf, 0, 6},
      {-inf, 0, 6},
  };
  for (const RoundCase& c : cases) {
    // Rows that expect an error list 0 as their value, which holds because a raise leaves this 0
    // in place.
    int value = 0;
    const int error = RunErrorOf([&] { value = RoundToInteger(c.x); });
    EXPECT_EQ(error, c.error) << c.x;
    EXPECT_EQ(value, c.value) << c.x;
  }
}

TEST(RoundToInteger, OfParsedFields) {
  const std::pair<const char*, int> cases[] = {{".5", 0},  {".6", 1},  {"-9", -9},    {"99", 99},
                                               {"2.5", 2}, {"3.5", 4}, {"&HFFFF", -1}};
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(RoundToInteger(ParseNumber(text)), value) << text;
  }
}

}  // namespace
}  // namespace tamor
