// What a listing of the queue shows of each entry's text, read through the
// queue unit (messages/message_queue): each text once, and at most
// kListedTextBytes of texts in all. A file that cannot be read raises its
// run error, which the command that read it reports where it ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ground/run_error.h"
#include "ground/text.h"
#include "messages/message_queue.h"
#include "platform/disk.h"

namespace tamor::tamor_messages {

// The queue's own types, for code that names only the inspector's namespace.
using tamor::Queue;
using tamor::QueueEntry;
using tamor::QueueFileInfo;
using tamor::QueueIndex;

// The most bytes of texts that one listing shows: far more than a turn's
// queue holds, and a bound on what a queue made to flood the screen gets.
inline constexpr std::uint64_t kListedTextBytes = std::uint64_t{4} * 1024 * 1024;

// How a listing shows an entry's text: its bytes, or a mention of the
// earlier entry that names the same text (the same position and length),
// or nothing once the listing has shown kListedTextBytes of texts.
struct ShownText {
  std::string_view stored;  // the bytes the file holds, when shown
  int same_as = 0;          // the earlier entry whose text this is
  bool left_out = false;
};

// Hands each entry from index `first` on (those for `race` only, when one
// is given) to `take(entry, shown)` with its text read as ShownText tells,
// and `take` gives whether to go on.
template <typename Take>
void ForEachEntryText(StoredTexts& texts, const std::vector<QueueEntry>& entries, std::size_t first,
                      std::optional<std::int16_t> race, Take&& take) {
  std::string stored;
  std::map<std::pair<std::int32_t, std::int16_t>, int> shown_texts;  // the first entry of each
  std::uint64_t shown_bytes = 0;
  for (std::size_t k = first; k < entries.size(); ++k) {
    const QueueEntry& e = entries[k];
    if (race && e.recipient != *race) continue;
    ShownText shown;
    const std::pair<std::int32_t, std::int16_t> where{e.position, e.length};
    if (const auto it = shown_texts.find(where); it != shown_texts.end()) {
      shown.same_as = it->second;
    } else if (e.length > 0 &&
               shown_bytes + static_cast<std::uint64_t>(e.length) > kListedTextBytes) {
      shown.left_out = true;
    } else {
      texts.Read(e, stored);
      if (!stored.empty()) shown_texts.emplace(where, e.number);
      shown_bytes += stored.size();
      shown.stored = stored;
    }
    if (!take(e, shown)) break;
  }
}

// "1 byte", "5416 bytes".
inline std::string BytesText(std::uint64_t n) {
  return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

}  // namespace tamor::tamor_messages
