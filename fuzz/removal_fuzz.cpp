// tamor-messages --remove-last-run on arbitrary game directories in the
// in-memory disk (the input as run_fuzz takes it), planned and then
// applied, and once more on the queue a run of tamor left after it. After
// each: without --apply nothing changed; a refusal changed nothing; an
// applied removal took entries from the end of the queue only, each of them
// one of tamor's texts, kept every other entry and its text, cut no byte
// of MESS.EXT that no removed entry held unless it begins as a post of
// tamor's cut short, and only shortened the files; status 0 only for a
// queue whose check is consistent, as the report says; no file left open,
// created or deleted.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command_on_fuzzed_disk.h"
#include "ground/run_error.h"
#include "messages/message_queue.h"
#include "run_input.h"
#include "support/fake_disk.h"
#include "support/pointer_file.h"
#include "support/run_harness.h"
#include "tamor_messages/listed_texts.h"
#include "tamor_messages/queue_check.h"
#include "tamor_messages/queue_command.h"
#include "tamor_messages/report_output.h"

namespace {

namespace inspector = tamor::tamor_messages;
using tamor::testing::FakeDisk;
using tamor::testing::FakeFile;

const std::string kMess = "G\\MESS.EXT";
const std::string kPointers = "G\\MESSPNT.EXT";

[[noreturn]] void Fail(const std::string& why, const std::string& report = "") {
  tamor::fuzzing::FailWith("removal_fuzz", why, report);
}

using tamor::fuzzing::Report;

Report Remove(FakeDisk& disk, bool apply) {
  // --only-run: every block the removal may take, the queue's only run too.
  std::vector<std::string> args{"--remove-last-run", "--only-run"};
  if (apply) args.push_back("--apply");
  args.push_back("g");
  const Report r = tamor::fuzzing::Inspect("removal_fuzz", disk, args);
  if (disk.unopened_handle_calls != 0) Fail("a handle used after its close", r.out);
  return r;
}

bool HasLine(const std::string& out, std::string_view line) {
  return ("\n" + out).find("\n" + std::string(line) + "\n") != std::string::npos;
}

std::string BytesOf(const std::map<std::string, FakeFile>& files, const std::string& name) {
  const auto found = files.find(name);
  return found == files.end() ? std::string() : found->second.bytes;
}

// Each counted entry whose whole text MESS.EXT holds, as the host delivers
// it: its 8 bytes and its text; the host reads the others as damaged.
std::vector<std::pair<std::string, std::string>> HostView(const std::string& pointers,
                                                          const std::string& mess) {
  std::vector<std::pair<std::string, std::string>> view;
  const tamor::testing::PointerFile index = tamor::testing::ParsePointerFile(pointers);
  const std::size_t counted =
      index.count < 0 ? 0 : std::min(index.entries.size(), static_cast<std::size_t>(index.count));
  for (std::size_t k = 0; k < counted; ++k) {
    const auto& e = index.entries[k];
    std::string text = "<not whole>";
    if (e.position >= 1 && e.length >= 0 &&
        static_cast<std::uint64_t>(e.position) - 1 + static_cast<std::uint64_t>(e.length) <=
            mess.size()) {
      text =
          mess.substr(static_cast<std::size_t>(e.position - 1), static_cast<std::size_t>(e.length));
    }
    view.emplace_back(pointers.substr(2 + 8 * k, 8), std::move(text));
  }
  return view;
}

// Whether a stored text reads as one of tamor's messages begins.
bool TamorsText(const std::string& stored) {
  const std::string text = tamor::testing::Decoded(stored);
  return text.starts_with("<<< Jump Gate Visibility >>>") ||
         text.starts_with("<<< Jump Gate Details >>>");
}

// Whether stored bytes read as the start of one of tamor's messages, or
// as all of such a start that there is: what a post cut short leaves.
bool BeginsAsTamors(const std::string& stored) {
  const std::string text = tamor::testing::Decoded(stored);
  for (const std::string_view head :
       {"<<< Jump Gate Visibility >>>", "<<< Jump Gate Details >>>"}) {
    const std::size_t n = std::min(text.size(), head.size());
    if (n != 0 && text.compare(0, n, head, 0, n) == 0) return true;
  }
  return false;
}

// The queue's check on the disk as it is now.
std::vector<inspector::Finding> CheckNow(FakeDisk& disk) {
  try {
    return inspector::CheckQueue(tamor::ReadQueueFiles(disk, "G\\"));
  } catch (const tamor::RunError&) {
    Fail("the in-memory queue cannot be read");
  }
}

// The removal shown, then applied, on `disk`; the invariants checked after each.
void RemoveAndCheck(FakeDisk& disk) {
  const std::map<std::string, FakeFile> before = disk.files;
  const Report shown = Remove(disk, false);
  if (disk.files.size() != before.size()) Fail("a file created or deleted without --apply");
  for (const auto& [name, file] : before) {
    if (disk.files.at(name).bytes != file.bytes) Fail(name + " changed without --apply", shown.out);
  }
  const Report applied = Remove(disk, true);
  for (const Report* r : {&shown, &applied}) {
    if (r->status < 0 || r->status > 3) Fail("status " + std::to_string(r->status), r->out);
  }
  if (applied.status == 2) Fail("the removal failed on a disk without faults", applied.err);
  if (applied.status != shown.status)
    Fail("the applied removal's status is not the plan's",
         shown.out + "\n=== applied:\n" + applied.out);
  if (disk.files.size() != before.size()) Fail("a file created or deleted", applied.out);

  const std::string mess_before = BytesOf(before, kMess), mess_after = BytesOf(disk.files, kMess);
  const std::string pointers_before = BytesOf(before, kPointers);
  const std::string pointers_after = BytesOf(disk.files, kPointers);
  const bool refused = applied.out.find("\nNothing is removed: ") != std::string::npos;
  if (refused) {
    if (mess_after != mess_before || pointers_after != pointers_before) {
      Fail("a refused removal changed the files", applied.out);
    }
    if (applied.status != 1) Fail("a refusal with status " + std::to_string(applied.status));
    return;
  }
  // Only shortened: MESS.EXT a prefix of itself; the pointer file's entries
  // kept byte for byte, Count what is left.
  if (!mess_before.starts_with(mess_after)) Fail("MESS.EXT changed, not shortened", applied.out);
  if (pointers_after.size() > std::max<std::size_t>(pointers_before.size(), 2) ||
      (pointers_before.size() > 2 &&
       pointers_after.substr(2) != pointers_before.substr(2, pointers_after.size() - 2))) {
    Fail("MESSPNT.EXT's entries changed, not cut", applied.out);
  }
  // Every entry the host delivered before is delivered still, unless it is
  // one of the last, and one of tamor's texts.
  const auto view_before = HostView(pointers_before, mess_before);
  const auto view_after = HostView(pointers_after, mess_after);
  if (view_after.size() > view_before.size()) Fail("entries added", applied.out);
  for (std::size_t k = 0; k < view_after.size(); ++k) {
    if (view_after[k] != view_before[k]) {
      Fail("entry " + std::to_string(k + 1) + " or its text changed", applied.out);
    }
  }
  for (std::size_t k = view_after.size(); k < view_before.size(); ++k) {
    if (!TamorsText(view_before[k].second)) {
      Fail("entry " + std::to_string(k + 1) + ", not one of tamor's texts, removed", applied.out);
    }
  }
  for (const auto& [entry, text] : view_after) {
    if (text == "<not whole>") Fail("a kept entry's text cut", applied.out);
  }
  // Bytes of MESS.EXT cut that no removed entry held: each run of them
  // begins as one of tamor's texts (a post cut short), never as another
  // program's bytes.
  std::vector<bool> held(mess_before.size() - mess_after.size(), false);
  const tamor::testing::PointerFile index = tamor::testing::ParsePointerFile(pointers_before);
  for (std::size_t k = view_after.size(); k < view_before.size(); ++k) {
    const auto& e = index.entries[k];
    for (std::int64_t p = e.position - 1; p < e.position - 1 + e.length; ++p) {
      if (p >= static_cast<std::int64_t>(mess_after.size()) &&
          p < static_cast<std::int64_t>(mess_before.size())) {
        held[static_cast<std::size_t>(p) - mess_after.size()] = true;
      }
    }
  }
  for (std::size_t at = 0; at < held.size();) {
    if (held[at]) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < held.size() && !held[end]) ++end;
    if (!BeginsAsTamors(mess_before.substr(mess_after.size() + at, end - at))) {
      Fail("bytes of MESS.EXT that no tamor post left cut, from position " +
               std::to_string(mess_after.size() + at + 1),
           applied.out);
    }
    at = end;
  }
  // Status 0 only for a consistent queue, as the report says, 3 for one with findings.
  const std::vector<inspector::Finding> findings = CheckNow(disk);
  const bool consistent = findings.empty();
  if (applied.status != (consistent ? 0 : 3)) {
    Fail("status " + std::to_string(applied.status) + " over a queue with " +
             std::to_string(findings.size()) + " findings",
         applied.out);
  }
  if (HasLine(applied.out, "Check: consistent") ||
      HasLine(applied.out, "Check: consistent, nothing queued")) {
    if (!consistent) Fail("\"Check: consistent\" over findings", applied.out);
  } else if (consistent) {
    Fail("findings reported over a consistent queue", applied.out);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tamor::fuzzing::GameFiles input = tamor::fuzzing::DecodeInput(data, size);
  FakeDisk disk;
  tamor::fuzzing::PutFiles(input, disk);
  RemoveAndCheck(disk);
  // A run of tamor on what is left, and the removal of that run.
  if (tamor::testing::RunOn(disk, "g").status == 0) RemoveAndCheck(disk);
  return 0;
}
