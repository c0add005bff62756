// The stored form of a message back as lines of text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tamor::tamor_messages {

// Each byte less 13; the line break CR (stored as 26) splits the lines.
// A decoded printable ASCII character stands as itself; any other code is
// shown as its decimal value in angle brackets ("<9>", "<200>"), and a
// byte below 13, which no message encodes, as the negative value ("<-13>"
// for a stored 0).
std::vector<std::string> DecodeMessageLines(std::string_view stored);

}  // namespace tamor::tamor_messages
