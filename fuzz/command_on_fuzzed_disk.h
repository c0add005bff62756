// What the fuzz targets of tamor-messages share: a failure that stops the
// target with the report that shows it, and a command run on the fuzzed
// in-memory disk, whose files must all be closed once it ends.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/fake_disk.h"
#include "support/run_harness.h"
#include "tamor_messages/queue_command.h"
#include "tamor_messages/report_output.h"

namespace tamor::fuzzing {

// Stops the fuzz target `target`, saying why, with the start of the report.
[[noreturn]] inline void FailWith(const char* target, const std::string& why,
                                  const std::string& report) {
  std::fprintf(stderr, "%s: %s\n--- report:\n%s\n---\n", target, why.c_str(),
               report.substr(0, 6000).c_str());
  std::abort();
}

struct Report {
  std::string out, err;
  int status = -1;
};

// tamor-messages with `args` on `disk`; stops `target` where a file is left
// open.
inline Report Inspect(const char* target, testing::FakeDisk& disk,
                      const std::vector<std::string>& args) {
  std::ostringstream out, err;
  tamor_messages::StreamOutput output(out);
  testing::FixedClock clock;
  Report r;
  r.status = tamor_messages::RunTamorMessages(disk, clock, tamor_messages::ParseOptions(args),
                                              output, err);
  r.out = out.str();
  r.err = err.str();
  if (disk.OpenCount() != 0) FailWith(target, "files left open", r.out);
  return r;
}

}  // namespace tamor::fuzzing
