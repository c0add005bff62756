// Raw 8-bit texts (game directory names, decoded message text) in formats
// that require Unicode. Every byte of a text stands for the character of the
// same code point in Latin-1 (ISO 8859-1): the rule is total, keeps every
// byte distinguishable, and leaves ASCII as it is. Names are the system's
// (see NameToUtf8).
#pragma once

#include <string>
#include <string_view>

namespace tamor::tamor_messages {

// Each byte as the UTF-8 encoding of its Latin-1 code point.
std::string Latin1ToUtf8(std::string_view bytes);

// A name of the system's (the game directory, a file's path) in UTF-8: on
// Windows the characters of the ANSI code page, which the name stands for
// there; elsewhere, or where the bytes are no text of that code page, as
// Latin1ToUtf8 gives them.
std::string NameToUtf8(std::string_view bytes);

// Character data or an attribute value of an XML 1.0 document: & < > " '
// escaped, bytes from 127 up as numeric character references of their
// Latin-1 code point, tab, LF and CR as references too, and the other
// control codes (which XML 1.0 admits in no form) left out.
std::string XmlEscaped(std::string_view bytes);

// JSON text as nlohmann-json writes it, with each C1 control character
// (U+0080 to U+009F, which a terminal may act on) written as its escape
// ("\u0085"), as the control characters below U+0020 already are.
std::string C1Escaped(std::string json);

}  // namespace tamor::tamor_messages
