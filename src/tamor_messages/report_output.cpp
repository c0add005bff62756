// Standard output of tamor-messages: held back in a buffer, written whole.
#include "tamor_messages/report_output.h"

#include <string>

#include "platform/standard_streams.h"

namespace tamor::tamor_messages {

std::string StandardOutput::Put(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kBufferSize) {
    std::string failure = Flush();
    if (!failure.empty()) return failure;
  }
  if (bytes.size() >= kBufferSize) return WriteStandardStream(StandardStream::kOutput, bytes);
  buffer_.append(bytes);
  return {};
}

std::string StandardOutput::Flush() {
  std::string failure = WriteStandardStream(StandardStream::kOutput, buffer_);
  buffer_.clear();
  return failure;
}

}  // namespace tamor::tamor_messages
