// The number of the RunError an operation raises, for tests.
#pragma once

#include "run/run_error.h"

namespace tamor::testing {

// Runs `operation`; the number of the RunError it raised, 0 when it raised none.
template <typename Operation>
int RunErrorOf(Operation&& operation) {
  try {
    operation();
  } catch (const RunError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace tamor::testing
