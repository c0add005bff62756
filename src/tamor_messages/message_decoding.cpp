/*
 * Undoes the shift by 13 one byte at a time, always appending to the last line of the result.
 */
#include "tamor_messages/message_decoding.h"

namespace tamor::tamor_messages {

std::vector<std::string> DecodeMessageLines(std::string_view stored) {
  std::vector<std::string> lines(1);
  for (char c : stored) {
    // Unsigned first, so that bytes from 128 up stay positive: a stored 213 gives "<200>".
    const int code = static_cast<unsigned char>(c) - 13;
    if (code == 13) {
      lines.emplace_back();
    } else if (code >= 32 && code <= 126) {
      lines.back() += static_cast<char>(code);
    } else {
      lines.back() += "<" + std::to_string(code) + ">";
    }
  }
  return lines;
}

}  // namespace tamor::tamor_messages
