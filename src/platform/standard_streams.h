// Standard output and standard error as raw bytes: no line-end conversion
// on any system.
#pragma once

#include <string>
#include <string_view>

namespace tamor {

enum class StandardStream { kOutput, kError };

// The reason WriteStandardStream gives when the stream is a pipe whose
// reader has gone (`tamor-messages GAMEDIR | head`): no fault of the writer,
// which ends quietly.
inline constexpr std::string_view kReaderGone = "the reader of the pipe has gone";

// Writes all the bytes; gives "" when they were all taken, kReaderGone, or
// else the reason as the system gives it ("No space left on device").
std::string WriteStandardStream(StandardStream stream, std::string_view bytes);

// The same for whole lines of text in the system's code page: on Windows a
// stream that is a console is given the characters that the bytes stand
// for in the ANSI code page (the code page of the names and files), in wide
// characters, since the console would show the bytes in its own OEM code
// page ("é" as "Θ"); a file or a pipe gets the bytes.
std::string WriteStandardText(StandardStream stream, std::string_view bytes);

}  // namespace tamor
