// The operator's channel for what went wrong: standard error. A run writes
// one line to it at a fatal ending, and nothing otherwise.
#pragma once

#include <string_view>

namespace tamor {

class Diagnostics {
 public:
  virtual ~Diagnostics() = default;
  // Writes one line, followed by a line break.
  virtual void Write(std::string_view line) = 0;
};

}  // namespace tamor
