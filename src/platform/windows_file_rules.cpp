/*
 * Turns the facts gathered about a directory entry into a refusal text or none, with no system
 * call of its own. JudgeForWriting and RemovalRefusal share IsLink, so that writing and deleting
 * agree on what a link is. TellsCaseApart stands apart: it picks one listed name, turns its case
 * and lets the caller's lookup answer.
 */
#include "platform/windows_file_rules.h"

#include <windows.h>

#include <algorithm>

#include "platform/disk.h"

namespace tamor {

bool IsLink(const FileFacts& facts) {
  if ((facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  // The macro tests bit 0x20000000 of the tag: a symbolic link's 0xA000000C has it, a deduplicated
  // file's 0x80000013 does not.
  return !facts.tag_known || IsReparseTagNameSurrogate(facts.reparse_tag);
}

WriteCheck JudgeForWriting(const FileFacts& facts, bool created) {
  WriteCheck check;
  // Tested before the link, so that a junction, which has both attributes, is refused as a
  // directory whatever the mode. RemovalRefusal asks in the other order and calls it a link.
  if ((facts.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    check.refusal = kNotARegularFile;
    check.directory = true;
  } else if (IsLink(facts)) {
    check.link = "a symbolic link";
  } else if (facts.links > 1) {
    check.link = "a file with more than one link";
  } else if (!created && (facts.attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    // The read-only attribute holds for every user, as on DOS.
    check.refusal = "a read-only file";
  } else {
    check.reparse = (facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  }
  return check;
}

const char* RemovalRefusal(const FileFacts& facts) {
  return IsLink(facts)                                        ? "a symbolic link"
         : (facts.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? kNotARegularFile
         : (facts.attributes & FILE_ATTRIBUTE_READONLY) != 0  ? "a read-only file"
                                                              : nullptr;
}

namespace {

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

wchar_t TurnCase(wchar_t c) {
  if (c >= L'a' && c <= L'z') return static_cast<wchar_t>(c - L'a' + L'A');
  if (c >= L'A' && c <= L'Z') return static_cast<wchar_t>(c - L'A' + L'a');
  return c;
}

std::wstring Folded(std::wstring name) {
  for (wchar_t& c : name) {
    if (c >= L'a' && c <= L'z') c = TurnCase(c);
  }
  return name;
}

}  // namespace

bool TellsCaseApart(const std::vector<std::wstring>& entries,
                    const std::function<bool(const std::wstring&)>& found) {
  std::vector<std::wstring> folded;
  folded.reserve(entries.size());
  // folded[i] belongs to entries[i]. With "log" and "LOG" both listed, "LOG" is counted twice and
  // both are skipped: turning one would find the other even where case matters.
  for (const std::wstring& entry : entries) folded.push_back(Folded(entry));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::wstring& entry = entries[i];
    // A name that ends in a dot or a blank (made from another system) is
    // not found as it is listed: the system drops those in a lookup.
    if (entry.empty() || entry.back() == L'.' || entry.back() == L' ' ||
        std::none_of(entry.begin(), entry.end(), IsAsciiLetter) ||
        std::count(folded.begin(), folded.end(), folded[i]) != 1) {
      continue;
    }
    std::wstring turned = entry;
    std::transform(turned.begin(), turned.end(), turned.begin(), TurnCase);
    // The first usable entry decides, with a single lookup: "Readme.TXT" is asked for as
    // "rEADME.txt".
    return !found(turned);
  }
  return false;
}

}  // namespace tamor
