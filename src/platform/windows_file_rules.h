// What the run's rules make of a file on a Windows system, from what the
// system reports of the entry itself (a link not followed): its
// attributes, its number of hard links and its reparse tag. Pure
// decisions, so that every kind of entry a real Windows reports can be
// judged in a test, also those that Wine cannot make.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tamor {

struct FileFacts {
  unsigned long attributes = 0;   // FILE_ATTRIBUTE_*
  unsigned long links = 1;        // hard links
  bool tag_known = false;         // the reparse tag could be read
  unsigned long reparse_tag = 0;  // IO_REPARSE_TAG_*, where the attributes say it is one
};

// Whether the entry is a reparse point that stands for another name: a
// symbolic link, a junction, a mount point, a link of the Linux subsystem.
// One whose tag cannot be read is taken for one. Other reparse points
// (deduplicated, cloud-synced, tiered or compressed files) are files.
bool IsLink(const FileFacts& facts);

// The rules of a disk file to be written (`created`: made by this open).
struct WriteCheck {
  bool known = true;              // false: the handle told nothing (GetLastError says why)
  const char* refusal = nullptr;  // refused, whatever the mode
  const char* link = nullptr;     // a link: refused unless a file made anew replaces it
  bool directory = false;         // refused as not regular, being a directory
  bool reparse = false;           // a reparse point that is no link: opened as the file it is
};
WriteCheck JudgeForWriting(const FileFacts& facts, bool created);

// Why a file may not be deleted; none where it may.
const char* RemovalRefusal(const FileFacts& facts);

// Whether a directory tells names apart by case, from its entries' names
// (`entries`, "." and ".." among them or not) and the system's lookup of a
// name in it (`found`): an entry whose name no other entry spells in
// another case, asked for with the case of its every ASCII letter turned,
// is not found. A share served case-sensitively (a Linux server) says so in
// no flag. A directory with no such entry gives no sign: false.
bool TellsCaseApart(const std::vector<std::wstring>& entries,
                    const std::function<bool(const std::wstring&)>& found);

}  // namespace tamor
