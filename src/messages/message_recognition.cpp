/*
 * Picks out of a decoded text the few numbers a composed message depends on, hands them to the
 * composers, and accepts the text only if the result is identical. The parsing can therefore be
 * loose, since wording it skips is judged by that last comparison. A separate, weaker check looks
 * at the opening words alone, for bytes that may be incomplete.
 */
#include "messages/message_recognition.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "hostdata/tables.h"
#include "messages/message_composition.h"
#include "messages/message_format.h"

namespace tamor {

namespace {

// A number as the messages write it (NumberText): a blank or "-", then
// digits; `pos` moves past it.
std::optional<int> TakeNumber(std::string_view text, std::size_t& pos) {
  // On failure `pos` stays where it was. At most six digits are taken, so `value` cannot overflow:
  // " 1000000" is read as 100000, which the 16-bit range then rejects.
  if (pos >= text.size() || (text[pos] != ' ' && text[pos] != '-')) return std::nullopt;
  const bool negative = text[pos] == '-';
  std::size_t p = pos + 1;
  int value = 0;
  std::size_t digits = 0;
  for (; p < text.size() && text[p] >= '0' && text[p] <= '9' && digits < 6; ++p, ++digits) {
    value = value * 10 + (text[p] - '0');
  }
  if (digits == 0) return std::nullopt;
  if (negative) value = -value;
  if (value < INT16_MIN || value > INT16_MAX) return std::nullopt;
  pos = p;
  return value;
}

// The number just after the next `marker` from `pos` on.
std::optional<int> NumberAfter(std::string_view text, std::string_view marker, std::size_t& pos) {
  // The search only goes forward, so markers must be asked for in the order the text shows them.
  const std::size_t at = text.find(marker, pos);
  if (at == std::string_view::npos) return std::nullopt;
  pos = at + marker.size();
  return TakeNumber(text, pos);
}

}  // namespace

Post Recognise(std::string_view stored, int race) {
  std::string text(stored);
  for (char& c : text) {
    const int code = DecodedCode(c);
    if (code < 0) return {};
    c = static_cast<char>(code);
  }
  std::string again;
  if (text.starts_with(kAnnouncementHead)) {
    std::size_t pos = 0;
    const std::optional<int> range = NumberAfter(text, "\rif not beyond", pos);
    if (!range) return {};
    ComposeAnnouncementInto(again, static_cast<std::int16_t>(*range));
    return again == text ? Post{PostKind::kAnnouncement, 0} : Post{};
  }
  // The race is checked here because it indexes `seen_by` below; an announcement is recognised for
  // any race.
  if (race < 1 || race > kRaces || !text.starts_with(kReportHead)) return {};
  std::size_t pos = kReportHead.size();
  const std::optional<int> ship = TakeNumber(text, pos);
  const std::optional<int> id = NumberAfter(text, ">>>  ID# ", pos);
  const std::optional<int> x = NumberAfter(text, "at (", pos);
  const std::optional<int> y = NumberAfter(text, ",", pos);
  if (!ship || !id || !x || !y || *ship == 0 || !GateTable::Holds(*id)) return {};
  // The composer works from a gate table, so an otherwise blank one is given just what the report
  // shows.
  GateTable gates;
  GateEntry& gate = gates[*id];
  gate.x = static_cast<std::int16_t>(*x);
  gate.y = static_cast<std::int16_t>(*y);
  gate.seen_by[static_cast<std::size_t>(race)] = static_cast<std::int16_t>(*ship);
  if (*id == kAncientGateId) {
    gate.owner = kAncientGateOwner;
  } else {
    const std::optional<int> owner = NumberAfter(text, "\rit was created by race: ", pos);
    if (!owner) return {};
    gate.owner = static_cast<std::int16_t>(*owner);
    if (!GateCanBeSighted(gate)) return {};  // no report is made for it
  }
  ComposeGateReportInto(again, gates, *id, race);
  return again == text ? Post{PostKind::kGateReport, *id} : Post{};
}

bool BeginsAsAPost(std::string_view stored) {
  // An empty text is a prefix of every head and would pass the test below.
  if (stored.empty()) return false;
  std::string text(stored);
  for (char& c : text) c = static_cast<char>(DecodedCode(c));
  for (std::string_view head : {kAnnouncementHead, kReportHead}) {
    // Either side may be the shorter: a text cut inside the head is a prefix of it, a longer one
    // starts with it.
    if (head.starts_with(text) || std::string_view(text).starts_with(head)) return true;
  }
  return false;
}

}  // namespace tamor
