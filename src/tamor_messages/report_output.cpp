// Standard output of tamor-messages: held back in a buffer, written whole.
#include "tamor_messages/report_output.h"

#include <string>

#include "platform/standard_streams.h"
#include "platform/system_texts.h"
#include "tamor_messages/exit_status.h"

namespace tamor::tamor_messages {

std::string StandardOutput::Put(std::string_view bytes) {
  // Lines end as the screen's do on this system.
  if (kScreenLineEnd == "\n" || bytes.find('\n') == std::string_view::npos) return PutBytes(bytes);
  std::string ended;
  // Leaves room for 16 line ends that are one byte longer; a text with more lines makes the string
  // grow.
  ended.reserve(bytes.size() + 16);
  for (const char c : bytes) {
    if (c == '\n') {
      ended += kScreenLineEnd;
    } else {
      ended += c;
    }
  }
  return PutBytes(ended);
}

std::string StandardOutput::PutBytes(std::string_view bytes) {
  // The held bytes go out before the buffer would pass kBufferSize: 65,000 held and 1,000 more
  // make 66,000, above 65,536.
  if (buffer_.size() + bytes.size() > kBufferSize) {
    std::string failure = Flush();
    if (!failure.empty()) return failure;
  }
  // The buffer is empty by now: had it held anything, a piece this large would have forced the
  // flush above. Writing directly therefore keeps the bytes in order.
  if (bytes.size() >= kBufferSize) return WriteStandardStream(StandardStream::kOutput, bytes);
  buffer_.append(bytes);
  return {};
}

std::string StandardOutput::Flush() {
  std::string failure = WriteStandardStream(StandardStream::kOutput, buffer_);
  buffer_.clear();
  return failure;
}

int Finished(Output& out, std::ostream& err, int status) {
  if (out.Finish() || out.failure() == kReaderGone) return status;
  err << kProgram << ": cannot write the report to standard output: " << out.failure() << '\n';
  return kReportNotWritten;
}

}  // namespace tamor::tamor_messages
