// The ignoring handler: a run error dropped, as if the operation had done
// nothing. Every layer that may try an operation and do without it (delete
// a file that may be missing) uses it.
#pragma once

#include "ground/run_error.h"

namespace tamor {

// Runs one operation with the ignoring handler in force: its run error is dropped,
// as if the operation had done nothing. FatalHandler is back in force after.
template <typename Operation>
void WithIgnoreHandler(Operation&& operation) {
  try {
    operation();
  } catch (const RunError&) {
  }
}

}  // namespace tamor
