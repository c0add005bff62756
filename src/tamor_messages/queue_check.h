// Whether MESSPNT.EXT and MESS.EXT agree: Count against the pointer file's
// length, each entry's recipient and its text within MESS.EXT, entries whose
// texts overlap, blocks of entries queued twice, and bytes of MESS.EXT that
// no entry references (found from the entries' ranges alone).
#pragma once

#include <string>
#include <vector>

#include "tamor_messages/queue_files.h"

namespace tamor::tamor_messages {

enum class FindingKind {
  kTextFileMissing,     // MESSPNT.EXT holds something, MESS.EXT is missing
  kPointerFileMissing,  // MESS.EXT holds texts, MESSPNT.EXT is missing
  kCountUnreadable,     // the pointer file is too short to hold Count
  kCountNegative,
  kCountMismatch,   // Count against the pointer file's length
  kNoSuchRace,      // a recipient that is not a race 1 to 11
  kNoText,          // a length of 0 or less
  kBeforeStart,     // a position before the first byte of MESS.EXT
  kBeyondEnd,       // a text that begins after the end of MESS.EXT
  kPastEnd,         // a text that runs past the end of MESS.EXT
  kOverlap,         // two entries share bytes
  kQueuedTwice,     // a block of entries repeats an earlier block
  kUnreferenced,    // bytes of MESS.EXT that no entry references
  kSecondSpelling,  // a file of the pair in more than one spelling
};

struct Finding {
  FindingKind kind;
  std::vector<int> entries;  // the entries concerned, by number; none for a file
  std::string message;       // the line the listing shows
};

// In this order: a file of the pair in more than one spelling, the files,
// the pointer file, each entry in entry order,
// the overlapping pairs, the blocks queued twice, the unreferenced runs of
// MESS.EXT. None: the pair is consistent.
std::vector<Finding> CheckQueue(const Queue& queue);

}  // namespace tamor::tamor_messages
