#include "tamor_messages/byte_text.h"

#include <optional>
#include <utility>

#include "platform/code_page.h"

namespace tamor::tamor_messages {

std::string NameToUtf8(std::string_view bytes) {
  if (std::optional<std::string> utf8 = NameInUtf8(bytes)) return std::move(*utf8);
  return Latin1ToUtf8(bytes);
}

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string utf8;
  utf8.reserve(bytes.size());
  for (const char c : bytes) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | (code >> 6));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return utf8;
}

std::string XmlEscaped(std::string_view bytes) {
  std::string xml;
  xml.reserve(bytes.size());
  for (const char c : bytes) {
    const auto code = static_cast<unsigned char>(c);
    switch (c) {
      case '&':
        xml += "&amp;";
        continue;
      case '<':
        xml += "&lt;";
        continue;
      case '>':
        xml += "&gt;";
        continue;
      case '"':
        xml += "&quot;";
        continue;
      case '\'':
        xml += "&apos;";
        continue;
      default:
        break;
    }
    if (code == 9 || code == 10 || code == 13 || code >= 127) {
      xml += "&#" + std::to_string(code) + ";";
    } else if (code >= 32) {
      xml += c;
    }
    // Other codes below 32 are not XML 1.0 characters: left out.
  }
  return xml;
}

}  // namespace tamor::tamor_messages
