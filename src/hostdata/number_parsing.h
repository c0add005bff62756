// Numbers read out of the fixed-width text fields of host records.
#pragma once

#include <cstdint>

#include "ground/text.h"

namespace tamor {

// The value of the number at the start of t; the rest of t is ignored.
// Raises 13 for a type mark that does not fit, 6 for a magnitude beyond a double.
double ParseNumber(const Text& t);
// The nearest integer, halves to even; outside -32768 to 32767 raises 6.
std::int16_t RoundToInteger(double x);

}  // namespace tamor
