// Text: a run of 8-bit character codes, 0 to 32,767 of them, NULs included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tamor {

class Text {
 public:
  static constexpr std::size_t kMaxLength = 32767;

  Text() = default;
  // Raises run error 5 when the bytes exceed the text limit. Implicit, as
  // texts are written as literals throughout.
  Text(std::string_view bytes);
  Text(const char* bytes) : Text(std::string_view(bytes)) {}
  Text(const std::string& bytes) : Text(std::string_view(bytes)) {}

  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  unsigned char operator[](std::size_t i) const { return static_cast<unsigned char>(bytes_[i]); }
  std::string_view view() const { return bytes_; }
  const std::string& bytes() const { return bytes_; }
  // The text of the characters from `pos`, `count` of them (clipped at the end).
  Text Sub(std::size_t pos, std::size_t count) const;

  // Joining: raises run error 5 when the result would exceed the limit.
  Text& operator+=(const Text& tail);
  friend Text operator+(Text head, const Text& tail) { return head += tail; }
  friend bool operator==(const Text& a, const Text& b) = default;

 private:
  std::string bytes_;
};

// The line break inside messages, and the one of the run log's lines.
inline constexpr std::string_view CR = "\r";
inline constexpr std::string_view CRLF = "\r\n";

// " 42", "-5", " 0": a blank or a minus sign, then the digits of the magnitude.
Text NumberText(int n);
// The same characters, appended to `out` in place.
void AppendNumberText(std::string& out, int n);
// The text without the blanks (code 32 only) at its end.
Text TrimRight(const Text& t);
// n blanks; a negative n raises run error 5.
Text Blanks(int n);
// n copies of the first character of t; a negative n or an empty t raises 5.
Text RepeatChar(int n, const Text& t);

}  // namespace tamor
