// The console: lines shown in order, each followed by a line break.
#pragma once

#include <string_view>

namespace tamor {

class Screen {
 public:
  virtual ~Screen() = default;
  virtual void Show(std::string_view line) = 0;
};

// Standard output, written line by line with no conversion of any byte.
class StdoutScreen : public Screen {
 public:
  void Show(std::string_view line) override;
};

}  // namespace tamor
