/*
 * Re-encodes text byte by byte for formats that need Unicode. Names try the system's code page
 * first and fall back to Latin-1. XmlEscaped gives pure ASCII, while C1Escaped expects finished
 * JSON already in UTF-8.
 */
#include "tamor_messages/byte_text.h"

#include <cstddef>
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
      // Byte E9 gives C3 (E9 >> 6 is 3) and A9 (E9 & 3F is 29).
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
        // Goes on to the next byte; a break would append the raw character too.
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
    // A parser turns a literal tab or line break in an attribute value into a blank; a reference
    // keeps it.
    if (code == 9 || code == 10 || code == 13 || code >= 127) {
      xml += "&#" + std::to_string(code) + ";";
    } else if (code >= 32) {
      xml += c;
    }
    // Other codes below 32 are not XML 1.0 characters: left out.
  }
  return xml;
}

std::string C1Escaped(std::string json) {
  // In UTF-8 these are C2 80 to C2 9F; the byte C2 starts no other
  // character's second byte, so the pair is found as it stands.
  if (json.find('\xC2') == std::string::npos) return json;
  std::string out;
  out.reserve(json.size() + 16);
  for (std::size_t i = 0; i < json.size(); ++i) {
    // The 0 after the last byte fails the range test, so a final C2 is copied unchanged.
    const auto next = i + 1 < json.size() ? static_cast<unsigned char>(json[i + 1]) : 0;
    if (json[i] == '\xC2' && next >= 0x80 && next <= 0x9F) {
      constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[next >> 4];
      out += kHex[next & 0xF];
      ++i;
    } else {
      out += json[i];
    }
  }
  return out;
}

}  // namespace tamor::tamor_messages
