// Where a report of tamor-messages goes. Every write is checked; the first
// failure is kept, nothing more is written after it, and the caller asks at
// the end whether all of it arrived.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace tamor::tamor_messages {

class Output {
 public:
  virtual ~Output() = default;

  // Writes the bytes, unless an earlier write failed.
  void Write(std::string_view bytes) {
    if (!bytes.empty()) written_ = true;
    if (failure_.empty()) failure_ = Put(bytes);
  }
  // Whether anything was handed to Write: a report begun.
  bool written() const { return written_; }
  // Hands on whatever is still held back; gives false when anything failed.
  bool Finish() {
    if (failure_.empty()) failure_ = Flush();
    return failure_.empty();
  }
  bool failed() const { return !failure_.empty(); }
  // Why the output failed, as the system says it ("No space left on device").
  const std::string& failure() const { return failure_; }

 protected:
  // Each gives "" when all went well, else the reason.
  virtual std::string Put(std::string_view bytes) = 0;
  virtual std::string Flush() { return {}; }

 private:
  std::string failure_;
  bool written_ = false;
};

// A line of a text report: its bytes, then "\n".
inline void Line(Output& out, std::string_view line) {
  out.Write(line);
  out.Write("\n");
}

// An output onto any stream, a string stream among them.
class StreamOutput : public Output {
 public:
  explicit StreamOutput(std::ostream& stream) : stream_(stream) {}

 protected:
  std::string Put(std::string_view bytes) override {
    stream_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return stream_ ? std::string() : std::string("the stream refused the bytes");
  }
  std::string Flush() override {
    stream_.flush();
    return stream_ ? std::string() : std::string("the stream refused the bytes");
  }

 private:
  std::ostream& stream_;
};

// Standard output, held back in a buffer and written whole: the bytes as
// they are, but that on Windows every line ends in CR LF, as the program's
// usage text and its errors do there (and tamor's screen).
class StandardOutput : public Output {
 public:
  StandardOutput() = default;
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

 protected:
  std::string Put(std::string_view bytes) override;
  std::string Flush() override;

 private:
  std::string PutBytes(std::string_view bytes);
  static constexpr std::size_t kBufferSize = std::size_t{64} * 1024;
  std::string buffer_;
};

// The report finished: `status`, unless it did not reach the output whole
// (told on `err`, and then kReportNotWritten). A reader that stops early
// (| head) is no failure.
int Finished(Output& out, std::ostream& err, int status);

}  // namespace tamor::tamor_messages
