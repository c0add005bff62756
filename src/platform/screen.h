// The console: lines shown in order, each followed by a line break.
#pragma once

#include <string_view>

namespace tamor {

class Screen {
 public:
  virtual ~Screen() = default;
  virtual void Show(std::string_view line) = 0;
};

}  // namespace tamor
