// Whether MESSPNT.EXT and MESS.EXT agree: Count against the pointer file's
// length, each entry's position and length within MESS.EXT, entries whose
// texts overlap, and bytes of MESS.EXT that no entry references.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tamor_messages/pointer_index.h"

namespace tamor::tamor_messages {

// One line per finding, in this order: the pointer file, each entry in
// entry order, the overlapping pairs, the unreferenced runs of MESS.EXT.
// No finding: the pair is consistent.
std::vector<std::string> CheckQueue(const PointerIndex& index, std::size_t text_length);

}  // namespace tamor::tamor_messages
