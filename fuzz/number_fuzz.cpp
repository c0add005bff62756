// ParseNumber and RoundToInteger on arbitrary texts: a value or run error 6
// or 13 from the parse, and from the rounding an integer within half a unit
// of the value, or run error 6 exactly when that integer leaves -32768..32767.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "ground/run_error.h"
#include "hostdata/number_parsing.h"

namespace {

[[noreturn]] void Fail(const char* why, double x) {
  std::fprintf(stderr, "number_fuzz: %s (value %.17g)\n", why, x);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > tamor::Text::kMaxLength) return 0;
  const tamor::Text text(std::string_view(reinterpret_cast<const char*>(data), size));
  double x = 0.0;
  try {
    x = tamor::ParseNumber(text);
  } catch (const tamor::RunError& e) {
    if (e.number() != tamor::err::kOverflow && e.number() != tamor::err::kTypeMismatch) {
      Fail("ParseNumber raised a run error other than 6 or 13", 0.0);
    }
    return 0;
  }
  if (!std::isfinite(x)) Fail("ParseNumber gave a value that is not finite", x);

  // Halves go to the even neighbour: -32768.5 still fits, 32767.5 does not.
  const bool fits = x >= -32768.5 && x < 32767.5;
  try {
    const int r = tamor::RoundToInteger(x);
    if (!fits) Fail("RoundToInteger gave a result for a value beyond 16 bits", x);
    if (r < -32768 || r > 32767) Fail("result outside -32768..32767", x);
    if (std::fabs(r - x) > 0.5) Fail("result more than half a unit from the value", x);
    if (std::fabs(r - x) == 0.5 && r % 2 != 0) Fail("a half rounded to an odd integer", x);
  } catch (const tamor::RunError& e) {
    if (e.number() != tamor::err::kOverflow)
      Fail("RoundToInteger raised a run error other than 6", x);
    if (fits) Fail("RoundToInteger raised 6 for a value that fits", x);
  }
  return 0;
}
