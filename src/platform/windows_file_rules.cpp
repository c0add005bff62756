#include "platform/windows_file_rules.h"

#include <windows.h>

#include "platform/disk.h"

namespace tamor {

bool IsLink(const FileFacts& facts) {
  if ((facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  return !facts.tag_known || IsReparseTagNameSurrogate(facts.reparse_tag);
}

WriteCheck JudgeForWriting(const FileFacts& facts, bool created) {
  WriteCheck check;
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

}  // namespace tamor
