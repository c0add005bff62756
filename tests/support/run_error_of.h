// The number of the RunError an operation raises, for tests.
#pragma once

#include <exception>

#include "ground/run_error.h"

namespace tamor::testing {

// Runs `operation`; the number of the RunError it raised, 0 when it raised
// none, -1 when it threw anything else (so that a test fails, not crashes).
template <typename Operation>
int RunErrorOf(Operation&& operation) {
  try {
    operation();
  } catch (const RunError& e) {
    return e.number();
  } catch (const std::exception&) {
    return -1;
  }
  return 0;
}

}  // namespace tamor::testing
