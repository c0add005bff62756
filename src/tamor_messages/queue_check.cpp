#include "tamor_messages/queue_check.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>

#include "messages/message_queue.h"

namespace tamor::tamor_messages {

namespace {

using std::to_string;

// The positions (from 1) of an entry's text, first and last.
struct Span {
  int entry;
  std::int64_t first, last;
};

// The findings as they are made, at most kFindingsListedPerKind of each
// kind kept; the others only counted.
class Findings {
 public:
  void Add(FindingKind kind, std::vector<int> entries, std::string message) {
    // A kind not seen before starts at 0, since operator[] of the map creates the counter. The
    // finding over the limit is dropped and only raises the count.
    if (listed_[kind] == kFindingsListedPerKind) {
      ++not_listed_[kind];
      return;
    }
    ++listed_[kind];
    list_.push_back({kind, std::move(entries), std::move(message), 0});
  }
  // Findings of this kind that are counted without being made.
  void Count(FindingKind kind, std::uint64_t n) { not_listed_[kind] += n; }
  // The list, with a line after the last listed finding of each kind that
  // counts those not listed.
  std::vector<Finding> Take() {
    std::vector<Finding> out;
    for (std::size_t i = 0; i < list_.size(); ++i) {
      const FindingKind kind = list_[i].kind;
      out.push_back(std::move(list_[i]));
      const std::uint64_t rest = not_listed_[kind];
      // listed_ is counted down here, so reaching 0 marks the last listed finding of the kind,
      // where the counting line belongs. With 103 findings of one kind, the line follows the 100th
      // and stands for 3. The counters are used up by this, so the list can be taken once.
      if (rest == 0 || --listed_[kind] != 0) continue;
      out.push_back(
          {kind, {}, "and " + to_string(rest) + " more findings of this kind, not listed", rest});
    }
    list_.clear();
    return out;
  }

 private:
  std::vector<Finding> list_;
  std::map<FindingKind, std::size_t> listed_;
  std::map<FindingKind, std::uint64_t> not_listed_;
};

std::vector<int> AllEntries(const QueueIndex& index) {
  std::vector<int> numbers;
  for (const QueueEntry& e : index.entries) numbers.push_back(e.number);
  return numbers;
}

void CheckPointerFile(const QueueIndex& index, Findings& findings) {
  const std::uint64_t length = index.file_length;
  if (!index.HoldsCount()) {
    findings.Add(FindingKind::kCountUnreadable, {},
                 "MESSPNT.EXT is " + BytesText(length) + " long, too short to hold Count");
    return;
  }
  if (index.count < 0) {
    findings.Add(FindingKind::kCountNegative, {},
                 "MESSPNT.EXT has Count " + to_string(index.count) + ", below 0");
    return;
  }
  const std::uint64_t needed = index.CountedLength();
  if (length == needed) return;
  std::string finding = "MESSPNT.EXT is " + BytesText(length) + " long, Count " +
                        to_string(index.count) + " needs " + to_string(needed);
  std::vector<int> missing;
  if (length < needed) {
    const std::size_t first_missing = index.entries.size() + 1;
    const auto last = static_cast<std::size_t>(index.count);
    for (std::size_t k = first_missing; k <= last; ++k) missing.push_back(static_cast<int>(k));
    finding += first_missing == last ? ": entry " + to_string(last) + " is missing"
                                     : ": entries " + to_string(first_missing) + " to " +
                                           to_string(last) + " are missing";
  } else {
    const std::uint64_t extra = length - needed;
    finding += ": " + BytesText(extra) + (extra == 1 ? " lies" : " lie") + " beyond entry " +
               to_string(index.count);
  }
  findings.Add(FindingKind::kCountMismatch, std::move(missing), finding);
}

void CheckRecipient(const QueueEntry& e, Findings& findings) {
  if (e.recipient >= 1 && e.recipient <= kRaces) return;
  findings.Add(FindingKind::kNoSuchRace, {e.number},
               "entry " + to_string(e.number) + ": recipient " + to_string(e.recipient) +
                   " is not a race from 1 to 11");
}

void CheckText(const QueueEntry& e, std::uint64_t text_length, Findings& findings,
               std::vector<Span>& spans) {
  const std::string who = "entry " + to_string(e.number) + ": ";
  // An entry without a length or with a position below 1 covers no usable range, so it returns
  // without a span and takes no part in the overlap and coverage checks.
  if (e.length <= 0) {
    findings.Add(FindingKind::kNoText, {e.number},
                 who + "length " + to_string(e.length) + ", no text");
    return;
  }
  if (e.position < 1) {
    findings.Add(
        FindingKind::kBeforeStart, {e.number},
        who + "position " + to_string(e.position) + " lies before the first byte of MESS.EXT");
    return;
  }
  // Position is widened before the addition, so the sum cannot overflow the narrower type. Both
  // ends are inclusive, hence the 1 taken off: position 101 with length 50 ends at 150.
  const Span span{e.number, e.position, std::int64_t{e.position} + e.length - 1};
  const auto end = static_cast<std::int64_t>(text_length);
  // In a file of 100 bytes, position 101 lies beyond the end, while position 96 with length 10
  // begins inside and runs past it to 105.
  if (span.first > end) {
    findings.Add(FindingKind::kBeyondEnd, {e.number},
                 who + "position " + to_string(span.first) + " lies beyond the end of MESS.EXT (" +
                     BytesText(text_length) + ")");
  } else if (span.last > end) {
    findings.Add(FindingKind::kPastEnd, {e.number},
                 who + "positions " + to_string(span.first) + " to " + to_string(span.last) +
                     " run past the end of MESS.EXT (" + BytesText(text_length) + ")");
  }
  // Spans outside the file are kept as well: two of them can still overlap each other, and
  // CheckCoverage stops at the end of the file by itself.
  spans.push_back(span);
}

// The pairs of entries whose texts share a byte, by the lower entry number.
// All of them are counted; those listed are the first found going through
// the texts by position.
void CheckOverlaps(std::vector<Span> spans, Findings& findings) {
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
    return std::pair{a.first, a.entry} < std::pair{b.first, b.entry};
  });
  // Two texts share no byte when one ends before the other begins: every
  // other pair overlaps.
  std::vector<std::int64_t> lasts;
  lasts.reserve(spans.size());
  for (const Span& s : spans) lasts.push_back(s.last);
  std::sort(lasts.begin(), lasts.end());
  const auto n = static_cast<std::uint64_t>(spans.size());
  std::uint64_t apart = 0;
  // For each text this counts those that end before it begins, so a pair that lies apart is
  // counted once, from its later text. For 1-10, 5-15 and 20-30 the counts are 0, 0 and 2; of 3
  // pairs 1 overlaps. This gives the total without going through the pairs.
  for (const Span& s : spans) {
    apart += static_cast<std::uint64_t>(std::lower_bound(lasts.begin(), lasts.end(), s.first) -
                                        lasts.begin());
  }
  std::uint64_t overlapping = (n == 0 ? 0 : n * (n - 1) / 2) - apart;

  // The texts begun and not yet ended, the one that ends first on top.
  auto ends_later = [](const Span& a, const Span& b) { return a.last > b.last; };
  std::vector<Span> open;
  std::vector<std::tuple<int, int, std::string>> pairs;
  for (const Span& s : spans) {
    // Stops as soon as the list is full or every overlapping pair has been found, which keeps the
    // sweep from pairing off huge numbers of texts.
    if (pairs.size() == kFindingsListedPerKind || pairs.size() == overlapping) break;
    // Once the ended texts are gone, each one left began at or before s and ends at or after its
    // first position. So each makes a pair with s, and the shared bytes begin at s.first.
    while (!open.empty() && open.front().last < s.first) {
      std::pop_heap(open.begin(), open.end(), ends_later);
      open.pop_back();
    }
    for (const Span& o : open) {
      if (pairs.size() == kFindingsListedPerKind) break;
      const std::int64_t last = std::min(o.last, s.last);
      const auto [low, high] = std::minmax(o.entry, s.entry);
      pairs.emplace_back(low, high,
                         "entries " + to_string(low) + " and " + to_string(high) +
                             " overlap at positions " + to_string(s.first) + " to " +
                             to_string(last));
    }
    open.push_back(s);
    std::push_heap(open.begin(), open.end(), ends_later);
  }
  // The pairs were found by position; they are listed by entry numbers.
  std::sort(pairs.begin(), pairs.end());
  for (auto& [low, high, line] : pairs) {
    findings.Add(FindingKind::kOverlap, {low, high}, std::move(line));
  }
  // Pairs beyond the listed ones go in as a bare number. Some are left only when the list is full,
  // so the counting line always has a listed finding to follow.
  findings.Count(FindingKind::kOverlap, overlapping - pairs.size());
}

// What makes two entries the same message: recipient, length and text.
using MessageKey = std::tuple<std::int16_t, std::int16_t, std::uint64_t>;

// Texts are compared by their hash and length, not byte by byte.
MessageKey KeyOf(const QueueEntry& e) { return {e.recipient, e.length, e.text_hash}; }

std::string EntryRange(int first, int last) {
  return first == last ? "entry " + to_string(first)
                       : "entries " + to_string(first) + "-" + to_string(last);
}

// A block of entries that copies an earlier one: `length` entries from
// index `copy` repeat those from index `origin`, which copy nothing.
struct CopiedBlock {
  std::size_t copy, length, origin;
};

// "entries 27-52 repeat entries 1-26: ..." for one copy; "entries 27-156 are
// 5 copies of entries 1-26: ..." for copies one after another.
void AddCopies(const std::vector<QueueEntry>& entries, const CopiedBlock& block, std::size_t copies,
               Findings& findings) {
  std::vector<int> concerned;
  for (std::size_t k = 0; k < block.length; ++k) {
    concerned.push_back(entries[block.origin + k].number);
  }
  const std::size_t end = block.copy + copies * block.length;
  for (std::size_t k = block.copy; k < end; ++k) concerned.push_back(entries[k].number);
  const std::string copy_range = EntryRange(entries[block.copy].number, entries[end - 1].number);
  const std::string origin_range =
      EntryRange(entries[block.origin].number, entries[block.origin + block.length - 1].number);
  const bool one = block.length == 1;
  std::string line;
  if (copies == 1) {
    line = copy_range + (one ? " repeats " : " repeat ") + origin_range +
           (one ? ": the same message queued twice" : ": the same messages queued twice") +
           " (a second run in one turn?)";
  } else {
    const std::string times = to_string(copies + 1);
    line = copy_range + " are " + to_string(copies) + " copies of " + origin_range + ": the same " +
           (one ? "message" : "messages") + " queued " + times + " times (tamor run " + times +
           " times in one turn?)";
  }
  findings.Add(FindingKind::kQueuedTwice, std::move(concerned), std::move(line));
}

// Blocks of entries that repeat an earlier block, text for text and
// recipient for recipient: for each entry, the longest such block that
// starts there and repeats entries that all lie before it. Entries without
// a whole text break a block. Each entry is matched against at most
// kCandidates earlier entries of the same message, which bounds the work.
// A block is told as a copy of the first of its kind, never of a copy:
// six runs' identical blocks are five copies of the first, told once.
void CheckQueuedTwice(const std::vector<QueueEntry>& entries, Findings& findings) {
  constexpr std::size_t kCandidates = 256;
  const std::size_t n = entries.size();
  auto same = [&](std::size_t a, std::size_t b) {
    return entries[a].text_whole && entries[b].text_whole && KeyOf(entries[a]) == KeyOf(entries[b]);
  };
  // For each entry, the first entry of its kind that it copies (itself
  // where it copies none).
  std::vector<std::size_t> origin(n);
  for (std::size_t k = 0; k < n; ++k) origin[k] = k;
  std::vector<CopiedBlock> blocks;
  std::map<MessageKey, std::vector<std::size_t>> earlier;
  for (std::size_t j = 0; j < n;) {
    if (!entries[j].text_whole) {
      ++j;
      continue;
    }
    std::vector<std::size_t>& candidates = earlier[KeyOf(entries[j])];
    std::size_t best_length = 0, best_start = 0;
    for (std::size_t c = 0; c < candidates.size() && c < kCandidates; ++c) {
      const std::size_t i = candidates[c];
      std::size_t length = 0;
      while (i + length < j && j + length < n && same(i + length, j + length)) ++length;
      if (length > best_length) {
        best_length = length;
        best_start = i;
      }
    }
    if (best_length == 0) {
      candidates.push_back(j);
      ++j;
      continue;
    }
    // The block as pieces, each a copy of one stretch of first entries.
    for (std::size_t k = 0; k < best_length; ++k) {
      origin[j + k] = origin[best_start + k];
      if (k > 0 && origin[j + k] == origin[j + k - 1] + 1) {
        ++blocks.back().length;
      } else {
        blocks.push_back({j + k, 1, origin[j + k]});
      }
      earlier[KeyOf(entries[j + k])].push_back(j + k);
    }
    j += best_length;
  }
  // Copies of one block one after another are told together.
  for (std::size_t b = 0; b < blocks.size();) {
    std::size_t copies = 1;
    while (b + copies < blocks.size() && blocks[b + copies].origin == blocks[b].origin &&
           blocks[b + copies].length == blocks[b].length &&
           blocks[b + copies].copy == blocks[b].copy + copies * blocks[b].length) {
      ++copies;
    }
    AddCopies(entries, blocks[b], copies, findings);
    b += copies;
  }
}

// The runs of MESS.EXT that lie in no entry's text.
void CheckCoverage(std::vector<Span> spans, std::uint64_t text_length, Findings& findings) {
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.first < b.first; });
  const auto end = static_cast<std::int64_t>(text_length);
  std::int64_t next = 1;  // the first position not yet known to be referenced
  auto gap = [&](std::int64_t first, std::int64_t last) {
    findings.Add(FindingKind::kUnreferenced, {},
                 "MESS.EXT positions " + to_string(first) + " to " + to_string(last) + " (" +
                     BytesText(static_cast<std::uint64_t>(last - first + 1)) +
                     ") belong to no entry");
  };
  for (const Span& s : spans) {
    // The spans are sorted by their first position, so all that follow begin beyond the end too;
    // what remains uncovered is reported after the loop.
    if (s.first > end) break;
    if (s.first > next) gap(next, s.first - 1);
    // A text may lie inside an earlier one, so next must not move back: after 1-50, the span 10-20
    // leaves it at 51.
    next = std::max(next, s.last + 1);
  }
  // Covers the tail, and the whole file when there are no spans. An empty file has end 0 and next
  // 1, so it makes no finding.
  if (next <= end) gap(next, end);
}

}  // namespace

std::vector<Finding> CheckQueue(const Queue& queue) {
  Findings findings;
  // Comes before the test for an empty queue, so a second spelling is reported even when nothing
  // is queued.
  for (const QueueFileInfo* file : {&queue.text_file, &queue.pointer_file}) {
    if (file->spellings.empty()) continue;
    findings.Add(FindingKind::kSecondSpelling, {},
                 (file == &queue.text_file ? "MESS.EXT" : "MESSPNT.EXT") +
                     std::string(" is there in ") + to_string(file->spellings.size()) +
                     " spellings: " + SpellingNames(file->spellings) +
                     "; tamor posts nothing (error 75)");
  }
  if (queue.NothingQueued()) return findings.Take();
  const QueueIndex& index = queue.index;
  if (!queue.pointer_file.present) {
    findings.Add(FindingKind::kPointerFileMissing, {},
                 "MESSPNT.EXT is missing beside MESS.EXT of " + BytesText(queue.text_file.length) +
                     ": no entry references its texts");
    return findings.Take();
  }
  // A finding here does not end the check: the entries that the index does hold are still
  // examined.
  CheckPointerFile(index, findings);
  if (!queue.text_file.present) {
    // An index of no entries needs no texts.
    if (!index.entries.empty()) {
      findings.Add(FindingKind::kTextFileMissing, AllEntries(index),
                   "MESS.EXT is missing beside MESSPNT.EXT of " + BytesText(index.file_length) +
                       ": no entry has its text");
    }
    // Without the text file there is nothing to measure positions against, so the recipients are
    // the one thing left to check in the entries.
    for (const QueueEntry& e : index.entries) CheckRecipient(e, findings);
    return findings.Take();
  }
  std::vector<Span> spans;
  for (const QueueEntry& e : index.entries) {
    CheckRecipient(e, findings);
    CheckText(e, queue.text_file.length, findings, spans);
  }
  // Takes a copy of the spans, because CheckCoverage still needs them; that last use can then move
  // them.
  CheckOverlaps(spans, findings);
  CheckQueuedTwice(index.entries, findings);
  CheckCoverage(std::move(spans), queue.text_file.length, findings);
  return findings.Take();
}

std::uint64_t FindingsCount(const std::vector<Finding>& findings) {
  std::uint64_t count = 0;
  // A counting line stands for the findings it counts and not for itself: 100 listed and a line
  // for 3 more make 103.
  for (const Finding& f : findings) count += f.not_listed != 0 ? f.not_listed : 1;
  return count;
}

std::string_view FindingKindName(FindingKind kind) {
  switch (kind) {
    case FindingKind::kTextFileMissing:
      return "text-file-missing";
    case FindingKind::kPointerFileMissing:
      return "pointer-file-missing";
    case FindingKind::kCountUnreadable:
      return "count-unreadable";
    case FindingKind::kCountNegative:
      return "count-negative";
    case FindingKind::kCountMismatch:
      return "count-mismatch";
    case FindingKind::kNoSuchRace:
      return "no-such-race";
    case FindingKind::kNoText:
      return "no-text";
    case FindingKind::kBeforeStart:
      return "before-start";
    case FindingKind::kBeyondEnd:
      return "beyond-end";
    case FindingKind::kPastEnd:
      return "past-end";
    case FindingKind::kOverlap:
      return "overlap";
    case FindingKind::kQueuedTwice:
      return "queued-twice";
    case FindingKind::kUnreferenced:
      return "unreferenced";
    case FindingKind::kSecondSpelling:
      return "second-spelling";
  }
  return "unknown";
}

}  // namespace tamor::tamor_messages
