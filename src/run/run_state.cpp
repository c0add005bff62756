/*
 * Builds a run's state around a platform that must outlive it.
 */
#include "run/run_state.h"

#include "run/report_line.h"

namespace tamor {

RunState::RunState(Disk& d, Screen& sc, Clock& cl, std::string line)
    : disk(d), screen(sc), clock(cl), command_line(std::move(line)) {}

// Defined here, where RunLog is complete, because unique_ptr must delete it.
RunState::~RunState() = default;

}  // namespace tamor
