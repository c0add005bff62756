/*
 * Prints a queue that is already in memory: the sizes of both files, then the entries in index
 * order with their texts decoded line by line. Nothing is read from disk here, and a race filter
 * skips entries without renumbering the others.
 */
#include "tamor_messages/queue_listing.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "tamor_messages/message_decoding.h"

namespace tamor::tamor_messages {

namespace {

std::string Bytes(std::size_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// The part of MESS.EXT that an entry names and the file holds.
std::string_view EntryText(const QueueEntry& e, std::string_view text) {
  // Tested before the cast, since a position below 1 would wrap to a huge offset.
  if (e.length <= 0 || e.position < 1) return {};
  const auto offset = static_cast<std::size_t>(e.position) - 1;
  if (offset >= text.size()) return {};
  // substr stops at the end of the file's bytes, so a length that runs past it gives a shorter
  // text.
  return text.substr(offset, static_cast<std::size_t>(e.length));
}

}  // namespace

void WriteListing(std::ostream& out, const QueueFiles& files, const PointerIndex& index,
                  std::optional<std::int16_t> race) {
  out << files.pointer_name << ": " << Bytes(index.file_length) << ", Count " << index.count
      << '\n';
  out << files.text_name << ": " << Bytes(files.text_bytes.size()) << '\n';
  if (race) {
    const auto listed = std::count_if(index.entries.begin(), index.entries.end(),
                                      [&](const QueueEntry& e) { return e.recipient == *race; });
    out << "Entries for race " << *race << ": " << listed << " of " << index.entries.size()
        << '\n';
  }
  for (const QueueEntry& e : index.entries) {
    if (race && e.recipient != *race) continue;
    out << '\n'
        << "Entry " << e.number << ": race " << e.recipient << ", position " << e.position
        << ", length " << e.length << '\n';
    const std::string_view stored = EntryText(e, files.text_bytes);
    if (stored.empty()) continue;
    for (const std::string& line : DecodeMessageLines(stored)) {
      // The indent is left off an empty line, which keeps it free of trailing blanks.
      if (!line.empty()) out << kTextIndent << line;
      out << '\n';
    }
  }
}

}  // namespace tamor::tamor_messages
