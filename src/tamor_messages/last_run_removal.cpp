#include "tamor_messages/last_run_removal.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ground/run_error.h"
#include "hostdata/tables.h"
#include "messages/message_composition.h"
#include "messages/message_queue.h"
#include "messages/message_recognition.h"
#include "platform/code_page.h"
#include "report/diagnostic_line.h"
#include "run/game_dir.h"
#include "tamor_messages/byte_text.h"
#include "tamor_messages/exit_status.h"
#include "tamor_messages/json_rendering.h"
#include "tamor_messages/last_run_log.h"
#include "tamor_messages/listed_texts.h"
#include "tamor_messages/options.h"
#include "tamor_messages/preview_disk.h"
#include "tamor_messages/queue_check.h"
#include "tamor_messages/removal_plan.h"
#include "tamor_messages/text_rendering.h"

namespace tamor::tamor_messages {

namespace {

using std::to_string;

// The most posts one run makes: 11 announcements and a report per gate and race.
constexpr std::size_t kMostRunPosts = kRaces + static_cast<std::size_t>(kGateIds) * kRaces;

using Planned = std::variant<Plan, Refusal>;

// Whether a run's trace lets Count and the pointer file's length differ:
// bytes beyond the entries that Count claims (a post whose Count was not
// written yet, or a removal cut short), never entries missing.
bool BytesBeyondCount(const Finding& f, const QueueIndex& index) {
  return f.kind == FindingKind::kCountMismatch && index.BytesBeyondCount() > 0;
}

bool HoldsCount(const Queue& queue) { return queue.HoldsCount(); }

// The block from `start` to the end in a run's order; the refusal otherwise.
std::optional<Refusal> CheckRunOrder(const std::vector<QueueEntry>& entries, std::size_t start,
                                     const std::vector<Post>& posts,
                                     const std::vector<std::string>& stored) {
  int announcements = 0;
  bool reports = false;
  std::pair<int, int> last_report{0, 0};
  for (std::size_t k = 0; k < posts.size(); ++k) {
    const QueueEntry& e = entries[start + k];
    std::string why;
    if (posts[k].kind == PostKind::kAnnouncement) {
      if (reports) {
        why = "an announcement after the gate reports";
      } else if (announcements == kRaces) {
        why = "a 12th announcement";
      } else if (e.recipient != announcements + 1) {
        why = "the announcement to race " + to_string(e.recipient) + " where race " +
              to_string(announcements + 1) + " comes next";
      } else if (stored[k] != stored[0]) {
        why = "an announcement other than the run's first";
      }
      ++announcements;
    } else {
      const std::pair<int, int> report{posts[k].gate_id, e.recipient};
      if (announcements < kRaces) {
        why = "a gate report before the announcement to race " + to_string(announcements + 1);
      } else if (reports && report <= last_report) {
        why = "a gate report out of the order of gate id and race";
      }
      reports = true;
      last_report = report;
    }
    if (!why.empty()) {
      return Refusal{"entry " + to_string(e.number) + " does not follow the order of a run that " +
                         "begins at entry " + to_string(entries[start].number) + ": " + why,
                     {}};
    }
  }
  return std::nullopt;
}

// The end of the last byte of MESS.EXT that an entry references.
std::uint64_t ReferencedEnd(const Queue& queue) {
  std::uint64_t end = 0;
  for (const QueueEntry& e : queue.index.entries) {
    if (e.length <= 0 || e.position < 1) continue;
    end = std::max(
        end, static_cast<std::uint64_t>(e.position) - 1 + static_cast<std::uint64_t>(e.length));
  }
  return std::min(end, queue.text_file.length);
}

// The plan that removes no entry, only what lies behind the entries: the
// bytes of MESS.EXT behind the last referenced one and the pointer file's
// bytes beyond Count. A pointer file too short to hold Count gets Count 0,
// never the zero-padded reading of its bytes.
Plan TracesOnly(const Queue& queue, std::uint64_t referenced_end) {
  Plan plan;
  plan.count_after = HoldsCount(queue) ? queue.index.count : std::int16_t{0};
  plan.cut_text = true;
  plan.text_length_after = referenced_end;
  plan.unreferenced_cut = queue.text_file.length - referenced_end;
  return plan;
}

// One spelling of each file, or the host may read another one.
std::optional<Refusal> SpellingRefusal(const Queue& queue) {
  for (const QueueFileInfo* file : {&queue.pointer_file, &queue.text_file}) {
    if (file->spellings.empty()) continue;
    // The file's own name: the directory is the one the command names.
    const std::string own_name = file->name.substr(file->name.rfind('\\') + 1);
    return Refusal{own_name + " is in the game directory in " + to_string(file->spellings.size()) +
                       " spellings: the host reads one of them",
                   {}};
  }
  return std::nullopt;
}

// What lies behind the entries' texts in MESS.EXT.
struct TextTail {
  std::uint64_t referenced_end = 0;  // the end of the last byte an entry references
  bool post_cut_short = false;       // the bytes behind it begin as a post does
};

// The bytes behind the last referenced one, as far as they tell.
TextTail TailOf(StoredTexts& texts, const Queue& queue) {
  TextTail tail;
  tail.referenced_end = ReferencedEnd(queue);
  std::string bytes;
  if (tail.referenced_end < queue.text_file.length) {
    QueueEntry behind;
    behind.position = static_cast<std::int32_t>(tail.referenced_end + 1);
    behind.length = static_cast<std::int16_t>(
        std::min<std::uint64_t>(queue.text_file.length - tail.referenced_end, 64));
    texts.Read(behind, bytes);
  }
  tail.post_cut_short = BeginsAsAPost(bytes);
  return tail;
}

// The messages of the findings that are no trace of a run: all but blocks
// queued twice, bytes no entry references, and bytes beyond Count.
std::vector<std::string> UntracedFindings(const std::vector<Finding>& findings,
                                          const QueueIndex& index) {
  std::vector<std::string> untraced;
  for (const Finding& f : findings) {
    if (f.kind == FindingKind::kQueuedTwice || f.kind == FindingKind::kUnreferenced) continue;
    if (BytesBeyondCount(f, index)) continue;
    untraced.push_back(f.message);
  }
  return untraced;
}

bool AnyBytesBeyondCount(const std::vector<Finding>& findings, const QueueIndex& index) {
  return std::any_of(findings.begin(), findings.end(),
                     [&](const Finding& f) { return BytesBeyondCount(f, index); });
}

// More than one entry beyond Count: no post leaves that, but a removal cut
// short after its new Count does. Every one of them must lie where no
// counted entry's text does; then only they and their texts go.
Planned PlanBeyondCount(Disk& disk, const Queue& queue, const TextTail& tail) {
  const QueueIndex& index = queue.index;
  const Refusal refusal{"MESSPNT.EXT holds " + BytesText(index.BytesBeyondCount()) +
                            " beyond the entries Count claims, more than a post leaves, and "
                            "they are not what a removal cut short leaves",
                        {}};
  // No removal leaves more there than one run's block and the entry of a
  // post cut short after it.
  const std::optional<std::vector<QueueEntry>> beyond =
      ReadEntriesBeyondCount(disk, queue, kMostRunPosts + 1);
  if (!beyond || !index.WholeEntriesBeyondCount()) return refusal;
  for (const QueueEntry& e : *beyond) {
    if (e.position < 1 || static_cast<std::uint64_t>(e.position) - 1 < tail.referenced_end) {
      return refusal;
    }
  }
  // The texts that go begin as the block's first post did; bytes of
  // another program's there are not a removal's traces.
  if (tail.referenced_end < queue.text_file.length && !tail.post_cut_short) return refusal;
  return TracesOnly(queue, tail.referenced_end);
}

// The run's block, from the last entry back to the last announcement to
// race 1, or why the end of the queue is none.
struct RunBlock {
  std::optional<std::size_t> start;  // the index of its first entry
  std::vector<std::string> stored;   // its texts, in the queue's order
  std::optional<Refusal> refusal;
  bool ends_with_other = false;  // no tamor message ends the counted entries
};

RunBlock FindRunBlock(StoredTexts& texts, const std::vector<QueueEntry>& entries) {
  RunBlock block;
  block.ends_with_other = entries.empty();
  std::vector<Post> posts;
  std::string bytes;
  for (std::size_t k = entries.size(); k-- > 0 && posts.size() < kMostRunPosts;) {
    const QueueEntry& e = entries[k];
    texts.Read(e, bytes);
    const Post post = Recognise(bytes, e.recipient);
    if (post.kind == PostKind::kOther) {
      if (k + 1 == entries.size()) {
        block.ends_with_other = true;
        block.refusal = Refusal{"entry " + to_string(e.number) +
                                    ", the last of the queue, is not one of tamor's messages: "
                                    "another program posted after the last run of tamor",
                                {}};
      } else {
        block.refusal = Refusal{"entry " + to_string(e.number) +
                                    " is not one of tamor's messages, and no announcement to "
                                    "race 1 follows it: " +
                                    EntriesText(e.number + 1, entries.back().number) +
                                    " are no whole run's posts",
                                {}};
      }
      return block;
    }
    posts.push_back(post);
    block.stored.push_back(bytes);
    if (post.kind == PostKind::kAnnouncement && e.recipient == 1) {
      block.start = k;
      break;
    }
  }
  if (!block.start) {
    block.refusal = Refusal{entries.empty() ? std::string("no entry is queued")
                                            : std::string("no announcement to race 1 opens the "
                                                          "tamor messages at the end of the queue"),
                            {}};
    return block;
  }
  std::reverse(posts.begin(), posts.end());
  std::reverse(block.stored.begin(), block.stored.end());
  block.refusal = CheckRunOrder(entries, *block.start, posts, block.stored);
  return block;
}

// The plan that takes away the block from entry index `start` on, whose
// texts are `stored`.
Plan BlockPlan(const Queue& queue, std::size_t start, std::vector<std::string> stored) {
  const std::vector<QueueEntry>& entries = queue.index.entries;
  Plan plan;
  plan.entries.assign(entries.begin() + static_cast<std::ptrdiff_t>(start), entries.end());
  plan.stored = std::move(stored);
  plan.count_after = static_cast<std::int16_t>(start);
  // MESS.EXT is cut where the block's first text begins, when no entry
  // before the block references a byte behind that point.
  std::uint64_t cut = queue.text_file.length;
  for (const QueueEntry& e : plan.entries) {
    cut = std::min(cut, static_cast<std::uint64_t>(e.position) - 1);
  }
  plan.cut_text = true;
  for (std::size_t k = 0; k < start; ++k) {
    const QueueEntry& e = entries[k];
    if (e.length > 0 && e.position >= 1 &&
        static_cast<std::uint64_t>(e.position) - 1 + static_cast<std::uint64_t>(e.length) > cut) {
      plan.cut_text = false;
      plan.text_kept_for = e.number;
      break;
    }
  }
  plan.text_length_after = plan.cut_text ? cut : queue.text_file.length;
  if (plan.cut_text) {
    std::uint64_t referenced = 0;
    for (const QueueEntry& e : plan.entries) referenced += static_cast<std::uint64_t>(e.length);
    plan.unreferenced_cut = queue.text_file.length - cut - referenced;
  }
  return plan;
}

// The last run's block and what goes with it, or why nothing is removed;
// `findings` are the queue's check.
Planned PlanRemoval(Disk& disk, const Queue& queue, const std::vector<Finding>& findings) {
  if (auto refusal = SpellingRefusal(queue)) return *refusal;
  if (queue.NothingQueued()) return Refusal{"nothing is queued", {}};
  StoredTexts texts(disk, queue.text_file);
  const TextTail tail = TailOf(texts, queue);

  // MESS.EXT without its index, or with one too short to hold Count: a
  // first post cut short before its entry was written.
  if (!HoldsCount(queue)) {
    if (tail.referenced_end == 0 && tail.post_cut_short) return TracesOnly(queue, 0);
    return Refusal{"the queue has findings that are not the traces of a run",
                   {findings.front().message}};
  }
  const Refusal untraced{"the queue has findings that are not the traces of a run",
                         UntracedFindings(findings, queue.index)};
  if (!untraced.details.empty()) return untraced;
  const bool beyond_count = AnyBytesBeyondCount(findings, queue.index);
  if (beyond_count && queue.index.MoreThanAnEntryBeyondCount()) {
    return PlanBeyondCount(disk, queue, tail);
  }

  RunBlock block = FindRunBlock(texts, queue.index.entries);
  texts.Finish();
  if (block.refusal) {
    // A run cut short in its first post, after another program's messages:
    // only what it left behind goes.
    if (block.ends_with_other &&
        (tail.post_cut_short || (beyond_count && tail.referenced_end == queue.text_file.length))) {
      return TracesOnly(queue, tail.referenced_end);
    }
    return *block.refusal;
  }
  return BlockPlan(queue, *block.start, std::move(block.stored));
}

// Whether the entries from `start` to the end repeat, message for message,
// as many entries before them: the run is queued twice (or more), and
// taking it back leaves its messages queued once.
bool QueuedBefore(const std::vector<QueueEntry>& entries, std::size_t start) {
  const std::size_t length = entries.size() - start;
  auto same = [&](const QueueEntry& a, const QueueEntry& b) {
    return a.text_whole && b.text_whole && a.recipient == b.recipient && a.length == b.length &&
           a.text_hash == b.text_hash;
  };
  for (std::size_t from = 0; from + length <= start; ++from) {
    std::size_t k = 0;
    while (k < length && same(entries[from + k], entries[start + k])) ++k;
    if (k == length) return true;
  }
  return false;
}

// A removal run once too often takes the turn's one good run: a block that
// holds every announcement and is queued once is taken only when asked for
// by --only-run (after a run that failed or was killed, with no good run in
// the turn). A block cut short in its announcements is a broken run's.
std::optional<Refusal> OnlyRunRefusal(const Queue& queue, const Plan& plan,
                                      const std::optional<LoggedRun>& logged) {
  if (plan.entries.size() < static_cast<std::size_t>(kRaces)) return std::nullopt;
  const std::size_t start = static_cast<std::size_t>(plan.count_after);
  if (QueuedBefore(queue.index.entries, start)) return std::nullopt;
  Refusal refusal{EntriesText(plan.entries.front().number, plan.entries.back().number) +
                      ", the last run's " + to_string(plan.entries.size()) +
                      " entries, are queued once: the queue is not doubled, and without them "
                      "this turn has no run's messages",
                  {"--only-run takes them all the same (after a run that failed or was "
                   "killed, when no good run is queued in this turn)"}};
  if (logged) refusal.details.push_back("TAMOR.LOG names the last run: " + LoggedRunText(*logged));
  return refusal;
}

}  // namespace

int RemoveLastRun(Disk& disk, const Options& options, Output& out, std::ostream& err) {
  const Text game_dir = FormGameDir(options.game_dir);
  // A run in progress finishes first, and none starts meanwhile.
  disk.LockDirectory(game_dir.bytes());
  const Queue before = ReadQueueFiles(disk, game_dir);

  const std::vector<Finding> findings_before = CheckQueue(before);

  RemovalOutcome o;
  Planned planned = PlanRemoval(disk, before, findings_before);
  if (auto* refusal = std::get_if<Refusal>(&planned)) o.refusal = std::move(*refusal);
  if (auto* plan = std::get_if<Plan>(&planned)) o.plan = std::move(*plan);
  o.logged = ReadLastRunLog(disk, game_dir);
  if (o.plan && !options.only_run) {
    if (auto refusal = OnlyRunRefusal(before, *o.plan, o.logged)) {
      o.refusal = std::move(*refusal);
      o.plan.reset();
    }
  }

  // Without --apply the steps are made on a view of the directory that keeps
  // every change in memory; the files are opened for writing all the same
  // (and written nothing), so that a file the removal would refuse is told.
  PreviewDisk view(disk);
  Disk& target = options.apply ? disk : static_cast<Disk&>(view);
  if (o.plan) {
    try {
      if (!options.apply) CheckCutBack(disk, before);
      const Plan& plan = *o.plan;
      const std::optional<CutBackFailure> failed = CutBackQueue(
          target, before, plan.count_after,
          plan.cut_text ? std::optional<std::uint64_t>(plan.text_length_after) : std::nullopt,
          plan.pointer_length_after());
      if (failed) o.failure = failed->step + ": " + WhatFailed(failed->error);
      o.applied = options.apply && !o.failure;
    } catch (const RunError& e) {
      // Refused or failed before anything was written.
      o.refusal = Refusal{WhatFailed(e), {}};
      o.plan.reset();
    }
  }
  if (o.plan) {
    o.after = ReadQueueFiles(target, game_dir);
    o.findings = CheckQueue(o.after);
  } else {
    o.after = before;
    o.findings = findings_before;
  }
  if (o.failure) {
    o.status = kRemovalFailed;
  } else if (o.refusal) {
    o.status = kRemovalRefused;
  } else {
    o.status = o.findings.empty() ? kConsistent : kRemovalLeavesFindings;
  }
  if (options.json) {
    WriteRemovalJson(out, options.game_dir, before, o);
  } else {
    PrintRemoval(out, before, DirectoryAsGiven(options.game_dir), o);
  }
  if (o.failure) err << "tamor-messages: the removal stopped: " << *o.failure << '\n';
  return Finished(out, err, o.status);
}

}  // namespace tamor::tamor_messages
