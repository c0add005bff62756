/*
 * Builds, joins and trims byte strings of at most 32,767 characters. The Text constructor and
 * operator+= enforce that limit with run error 5, and the helpers that return a Text go through
 * the constructor. AppendNumberText writes to a plain string, which has no such limit.
 */
#include "ground/text.h"

#include "ground/run_error.h"

namespace tamor {

Text::Text(std::string_view bytes) : bytes_(bytes) {
  if (bytes_.size() > kMaxLength) throw RunError(err::kIllegalFunctionCall);
}

Text Text::Sub(std::size_t pos, std::size_t count) const {
  // Past the end, substr itself would throw std::out_of_range, which is no RunError.
  if (pos >= bytes_.size()) return Text();
  return Text(std::string_view(bytes_).substr(pos, count));
}

Text& Text::operator+=(const Text& tail) {
  // Tested before appending, so a refused join leaves this text as it was.
  if (bytes_.size() + tail.bytes_.size() > kMaxLength) {
    throw RunError(err::kIllegalFunctionCall);
  }
  bytes_ += tail.bytes_;
  return *this;
}

void AppendNumberText(std::string& out, int n) {
  // The sign and the digits of the magnitude, built backwards from the end;
  // the magnitude unsigned, so that the lowest int fits too.
  unsigned magnitude = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
  char text[16];
  char* start = text + sizeof text;
  // The body runs at least once, so 0 still gives a digit: " 0".
  do {
    *--start = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  *--start = n < 0 ? '-' : ' ';
  out.append(start, static_cast<std::size_t>(text + sizeof text - start));
}

Text NumberText(int n) {
  std::string out;
  AppendNumberText(out, n);
  return Text(out);
}

Text TrimRight(const Text& t) {
  std::string_view v = t.view();
  std::size_t end = v.size();
  while (end > 0 && v[end - 1] == ' ') --end;
  return Text(v.substr(0, end));
}

Text Blanks(int n) {
  if (n < 0) throw RunError(err::kIllegalFunctionCall);
  return Text(std::string(static_cast<std::size_t>(n), ' '));
}

Text RepeatChar(int n, const Text& t) {
  if (n < 0 || t.empty()) throw RunError(err::kIllegalFunctionCall);
  return Text(std::string(static_cast<std::size_t>(n), t.bytes()[0]));
}

}  // namespace tamor
