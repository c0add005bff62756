#include "hostdata/number_parsing.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

#include "ground/run_error.h"

namespace tamor {

namespace {

// Reads t from the front, one character at a time; -1 past the end.
class Scanner {
 public:
  explicit Scanner(const Text& t) : t_(t) {}
  int Peek() const { return pos_ < t_.size() ? t_[pos_] : -1; }
  void Advance() { ++pos_; }
  // In a decimal number blanks, tabs, line feeds and carriage returns count
  // as absent wherever they stand.
  int PeekDecimal() {
    while (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r') Advance();
    return Peek();
  }

 private:
  const Text& t_;
  std::size_t pos_ = 0;
};

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

int DigitValue(int c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 99;
}

// "&H1F", "&O17", "&17": a whole number of base 16 or 8, no blanks skipped,
// a value up to 65535 taken as 16-bit two's complement. Digits beyond 16 bits
// are no failure: only the low 16 bits of the value count.
double ParseBaseForm(Scanner& in) {
  in.Advance();  // the "&"
  int base = 8;
  if (in.Peek() == 'H' || in.Peek() == 'h') {
    base = 16;
    in.Advance();
  } else if (in.Peek() == 'O' || in.Peek() == 'o') {
    in.Advance();
  }
  bool negative = false;
  if (in.Peek() == '+' || in.Peek() == '-') {
    negative = in.Peek() == '-';
    in.Advance();
  }
  std::int64_t value = 0;
  while (in.Peek() >= 0 && DigitValue(in.Peek()) < base) {
    value = value * base + DigitValue(in.Peek());
    value &= 0xFFFF;
    in.Advance();
  }
  const double word =
      value > 0x7FFF ? static_cast<double>(value - 0x10000) : static_cast<double>(value);
  return negative ? -word : word;
}

// The exponent's magnitude is held back at this bound: far beyond any double.
constexpr std::int64_t kExponentBound = 100000;

}  // namespace

double ParseNumber(const Text& t) {
  Scanner in(t);
  while (in.Peek() == ' ' || in.Peek() == '\t' || in.Peek() == '\n') in.Advance();
  if (in.Peek() == '&') return ParseBaseForm(in);

  bool negative = false;
  if (in.PeekDecimal() == '+' || in.PeekDecimal() == '-') {
    negative = in.PeekDecimal() == '-';
    in.Advance();
  }
  // Mantissa: the digits without the point, and how many stand before it.
  std::string digits;
  std::int64_t before_point = 0;
  bool point = false;
  for (int c = in.PeekDecimal(); IsDigit(c) || (c == '.' && !point); c = in.PeekDecimal()) {
    if (c == '.') {
      point = true;
    } else {
      digits += static_cast<char>(c);
      if (!point) ++before_point;
    }
    in.Advance();
  }
  bool exponent_letter = false;
  std::int64_t exponent = 0;
  int c = in.PeekDecimal();
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    exponent_letter = true;
    in.Advance();
    bool exponent_negative = false;
    if (in.PeekDecimal() == '+' || in.PeekDecimal() == '-') {
      exponent_negative = in.PeekDecimal() == '-';
      in.Advance();
    }
    for (c = in.PeekDecimal(); IsDigit(c); c = in.PeekDecimal()) {
      if (exponent < kExponentBound) exponent = exponent * 10 + (c - '0');
      in.Advance();
    }
    if (exponent_negative) exponent = -exponent;
  }

  // Type marks: "%" wants a 16-bit whole number, "&" a 32-bit one.
  const int mark = in.PeekDecimal();
  if (mark == '%' || mark == '&') {
    const bool whole = !digits.empty() && !point && !exponent_letter;
    const std::int64_t limit = mark == '%' ? 32767 : 2147483647;
    bool fits = whole;
    std::int64_t value = 0;
    for (std::size_t i = 0; fits && i < digits.size(); ++i) {
      value = value * 10 + (digits[i] - '0');
      fits = value <= limit + (negative ? 1 : 0);
    }
    if (!fits) throw RunError(err::kTypeMismatch, ErrorContext{"", 0, "type mark", ""});
  }

  // Without a digit before the exponent the value is 0, and unsigned.
  if (digits.empty()) return 0.0;

  // Value = 0.<significant digits> x 10^scale.
  std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return negative ? -0.0 : 0.0;
  std::int64_t scale = before_point - static_cast<std::int64_t>(first) + exponent;
  digits.erase(0, first);
  if (scale > 400) throw RunError(err::kOverflow, ErrorContext{"", 0, "number too large", ""});
  if (scale < -400) return negative ? -0.0 : 0.0;

  const std::string literal = "0." + digits + "e" + std::to_string(scale);
  double value = 0.0;
  const auto result = std::from_chars(literal.data(), literal.data() + literal.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    if (scale > 0) throw RunError(err::kOverflow, ErrorContext{"", 0, "number too large", ""});
    value = 0.0;
  }
  return negative ? -value : value;
}

std::int16_t RoundToInteger(double x) {
  double whole = std::floor(x);
  const double fraction = x - whole;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  if (!(whole >= -32768.0 && whole <= 32767.0)) {
    throw RunError(err::kOverflow, ErrorContext{"", 0, "number beyond 16 bits", ""});
  }
  return static_cast<std::int16_t>(whole);
}

}  // namespace tamor
