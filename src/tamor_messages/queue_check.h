// Whether MESSPNT.EXT and MESS.EXT agree: Count against the pointer file's
// length, each entry's recipient and its text within MESS.EXT, entries whose
// texts overlap, blocks of entries queued twice, and bytes of MESS.EXT that
// no entry references (found from the entries' ranges alone).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tamor_messages/listed_texts.h"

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

// The kind by its name, as the JSON document and the summary of a game give
// it: "count-mismatch", "overlap"...
std::string_view FindingKindName(FindingKind kind);

struct Finding {
  FindingKind kind;
  std::vector<int> entries;  // the entries concerned, by number; none for a file
  std::string message;       // the line the listing shows
  // Not 0: the line stands for this many more findings of its kind, which
  // are counted but not listed.
  std::uint64_t not_listed = 0;
};

// At most this many findings of one kind are listed; one line after the
// last of them counts the rest.
inline constexpr std::size_t kFindingsListedPerKind = 100;

// In this order: a file of the pair in more than one spelling, the files,
// the pointer file, each entry in entry order,
// the overlapping pairs, the blocks queued twice, the unreferenced runs of
// MESS.EXT. None: the pair is consistent. The work is O(n log n) in the
// number of entries and the memory grows with it alone, whatever the
// entries hold: pairs of overlapping entries beyond those listed are
// counted, not found one by one.
std::vector<Finding> CheckQueue(const Queue& queue);

// How many findings the list stands for, those counted but not listed too.
std::uint64_t FindingsCount(const std::vector<Finding>& findings);

}  // namespace tamor::tamor_messages
