// The sample game shipped in examples/sample_game, made from the record helpers.
#pragma once

#include <map>
#include <string>

namespace tamor::testing {

// File name (lower case, as on a POSIX host) to contents.
std::map<std::string, std::string> SampleGameFiles();

// The game of the fault-injection sweep, by the names the run forms (upper
// case, no directory): the ancient gate, gates of five owners, ships of seven
// races, some at their own gate, one far from every gate.
std::map<std::string, std::string> SweepGameHostFiles();
// 150 bytes of texts already queued in MESS.EXT, and the MESSPNT.EXT of their
// three entries (races 4, 9 and 11).
std::string SweepQueuedTexts();
std::string SweepQueuedPointers();

}  // namespace tamor::testing
