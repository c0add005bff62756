#include "tamor_messages/queue_check.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace tamor::tamor_messages {

namespace {

using std::to_string;

std::string Bytes(std::uint64_t n) { return to_string(n) + (n == 1 ? " byte" : " bytes"); }

// The positions (from 1) of an entry's text, first and last; none when the
// entry names no text at all.
struct Span {
  int entry;
  std::int64_t first, last;
};

void CheckPointerFile(const PointerIndex& index, std::vector<std::string>& findings) {
  const std::size_t length = index.file_length;
  if (length < kCountSize) {
    findings.push_back("MESSPNT.EXT is " + Bytes(length) + " long, too short to hold Count");
    return;
  }
  if (index.count < 0) {
    findings.push_back("MESSPNT.EXT has Count " + to_string(index.count) + ", below 0");
    return;
  }
  const std::size_t needed = kCountSize + kEntrySize * static_cast<std::size_t>(index.count);
  if (length == needed) return;
  std::string finding = "MESSPNT.EXT is " + Bytes(length) + " long, Count " +
                        to_string(index.count) + " needs " + to_string(needed);
  if (length < needed) {
    const std::size_t first_missing = index.entries.size() + 1;
    const auto last = static_cast<std::size_t>(index.count);
    finding += first_missing == last ? ": entry " + to_string(last) + " is missing"
                                     : ": entries " + to_string(first_missing) + " to " +
                                           to_string(last) + " are missing";
  } else {
    const std::size_t extra = length - needed;
    finding += ": " + Bytes(extra) + (extra == 1 ? " lies" : " lie") + " beyond entry " +
               to_string(index.count);
  }
  findings.push_back(finding);
}

void CheckEntry(const QueueEntry& e, std::size_t text_length, std::vector<std::string>& findings,
                std::vector<Span>& spans) {
  const std::string who = "entry " + to_string(e.number) + ": ";
  if (e.length <= 0) {
    findings.push_back(who + "length " + to_string(e.length) + ", no text");
    return;
  }
  if (e.position < 1) {
    findings.push_back(who + "position " + to_string(e.position) +
                       " lies before the first byte of MESS.EXT");
    return;
  }
  const Span span{e.number, e.position, std::int64_t{e.position} + e.length - 1};
  const auto end = static_cast<std::int64_t>(text_length);
  if (span.first > end) {
    findings.push_back(who + "position " + to_string(span.first) +
                       " lies beyond the end of MESS.EXT (" + Bytes(text_length) + ")");
  } else if (span.last > end) {
    findings.push_back(who + "positions " + to_string(span.first) + " to " +
                       to_string(span.last) + " run past the end of MESS.EXT (" +
                       Bytes(text_length) + ")");
  }
  spans.push_back(span);
}

// Every pair of entries whose texts share a byte, by the lower entry number.
void CheckOverlaps(std::vector<Span> spans, std::vector<std::string>& findings) {
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
    return std::pair{a.first, a.entry} < std::pair{b.first, b.entry};
  });
  std::vector<std::pair<std::pair<int, int>, std::string>> pairs;
  std::vector<Span> open;  // earlier spans that may still reach the next one
  for (const Span& s : spans) {
    std::erase_if(open, [&](const Span& o) { return o.last < s.first; });
    for (const Span& o : open) {
      const std::int64_t last = std::min(o.last, s.last);
      const auto [low, high] = std::minmax(o.entry, s.entry);
      pairs.push_back({{low, high}, "entries " + to_string(low) + " and " + to_string(high) +
                                        " overlap at positions " + to_string(s.first) + " to " +
                                        to_string(last)});
    }
    open.push_back(s);
  }
  std::sort(pairs.begin(), pairs.end());
  for (auto& [key, line] : pairs) findings.push_back(std::move(line));
}

// The runs of MESS.EXT that lie in no entry's text.
void CheckCoverage(std::vector<Span> spans, std::size_t text_length,
                   std::vector<std::string>& findings) {
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.first < b.first; });
  const auto end = static_cast<std::int64_t>(text_length);
  std::int64_t next = 1;  // the first position not yet known to be referenced
  auto gap = [&](std::int64_t first, std::int64_t last) {
    findings.push_back("MESS.EXT positions " + to_string(first) + " to " + to_string(last) +
                       " (" + Bytes(static_cast<std::uint64_t>(last - first + 1)) +
                       ") belong to no entry");
  };
  for (const Span& s : spans) {
    if (s.first > end) break;
    if (s.first > next) gap(next, s.first - 1);
    next = std::max(next, s.last + 1);
  }
  if (next <= end) gap(next, end);
}

}  // namespace

std::vector<std::string> CheckQueue(const PointerIndex& index, std::size_t text_length) {
  std::vector<std::string> findings;
  CheckPointerFile(index, findings);
  std::vector<Span> spans;
  for (const QueueEntry& e : index.entries) CheckEntry(e, text_length, findings, spans);
  CheckOverlaps(spans, findings);
  CheckCoverage(std::move(spans), text_length, findings);
  return findings;
}

}  // namespace tamor::tamor_messages
