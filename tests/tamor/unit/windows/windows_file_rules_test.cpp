// The rules of a file to be written or deleted on Windows, judged from the
// attributes, hard links and reparse tags that a real Windows reports of
// the entry itself: links of every kind, and the reparse points that are
// files (which Wine cannot make); and the sign of a directory that tells
// names apart by case, which Wine cannot make either.
#include "platform/windows_file_rules.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/disk.h"

namespace tamor {
namespace {

// Tags that not every SDK names.
constexpr unsigned long kTagAppExecLink = 0x8000001BUL;
constexpr unsigned long kTagLxSymlink = 0xA000001DUL;
constexpr unsigned long kTagCloud = 0x9000001AUL;
constexpr unsigned long kTagWof = 0x80000017UL;

FileFacts Reparse(unsigned long tag, unsigned long more = 0) {
  FileFacts facts;
  facts.attributes = FILE_ATTRIBUTE_REPARSE_POINT | more;
  facts.tag_known = true;
  facts.reparse_tag = tag;
  return facts;
}

std::string Text(const char* s) { return s == nullptr ? "<none>" : s; }

TEST(WindowsFileRules, WritingEveryKindOfEntry) {
  FileFacts plain;
  plain.attributes = FILE_ATTRIBUTE_ARCHIVE;
  FileFacts read_only = plain;
  read_only.attributes |= FILE_ATTRIBUTE_READONLY;
  FileFacts linked = plain;
  linked.links = 2;
  FileFacts directory;
  directory.attributes = FILE_ATTRIBUTE_DIRECTORY;
  FileFacts unknown_tag;
  unknown_tag.attributes = FILE_ATTRIBUTE_REPARSE_POINT;  // the tag could not be read
  struct Case {
    const char* what;
    FileFacts facts;
    bool created;
    const char* refusal;
    const char* link;
    bool reparse;
  };
  const char* const kSymlink = "a symbolic link";
  const char* const kHardLinks = "a file with more than one link";
  const Case cases[] = {
      {"a plain file", plain, false, nullptr, nullptr, false},
      {"a read-only file", read_only, false, "a read-only file", nullptr, false},
      {"a read-only file this open made", read_only, true, nullptr, nullptr, false},
      {"a file of two names", linked, false, nullptr, kHardLinks, false},
      {"a directory", directory, false, kNotARegularFile, nullptr, false},
      {"a symbolic link", Reparse(IO_REPARSE_TAG_SYMLINK), false, nullptr, kSymlink, false},
      {"a read-only symbolic link", Reparse(IO_REPARSE_TAG_SYMLINK, FILE_ATTRIBUTE_READONLY), false,
       nullptr, kSymlink, false},
      {"a link of the Linux subsystem", Reparse(kTagLxSymlink), false, nullptr, kSymlink, false},
      {"a junction", Reparse(IO_REPARSE_TAG_MOUNT_POINT, FILE_ATTRIBUTE_DIRECTORY), false,
       kNotARegularFile, nullptr, false},
      {"a directory's symbolic link", Reparse(IO_REPARSE_TAG_SYMLINK, FILE_ATTRIBUTE_DIRECTORY),
       false, kNotARegularFile, nullptr, false},
      {"a reparse point whose tag cannot be read", unknown_tag, false, nullptr, kSymlink, false},
      {"a deduplicated file", Reparse(IO_REPARSE_TAG_DEDUP), false, nullptr, nullptr, true},
      {"a cloud-synced file", Reparse(kTagCloud), false, nullptr, nullptr, true},
      {"a compressed (WOF) file", Reparse(kTagWof), false, nullptr, nullptr, true},
      {"an app execution alias", Reparse(kTagAppExecLink), false, nullptr, nullptr, true},
      {"a read-only deduplicated file", Reparse(IO_REPARSE_TAG_DEDUP, FILE_ATTRIBUTE_READONLY),
       false, "a read-only file", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WriteCheck check = JudgeForWriting(c.facts, c.created);
    EXPECT_TRUE(check.known);
    EXPECT_EQ(Text(check.refusal), Text(c.refusal));
    EXPECT_EQ(Text(check.link), Text(c.link));
    EXPECT_EQ(check.reparse, c.reparse);
    EXPECT_EQ(check.directory, (c.facts.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  }
}

TEST(WindowsFileRules, DeletingEveryKindOfEntry) {
  FileFacts plain;
  plain.attributes = FILE_ATTRIBUTE_NORMAL;
  FileFacts linked = plain;
  linked.links = 3;  // one name of it goes; the others keep the file
  FileFacts read_only;
  read_only.attributes = FILE_ATTRIBUTE_READONLY;
  FileFacts directory;
  directory.attributes = FILE_ATTRIBUTE_DIRECTORY;
  FileFacts unknown_tag;
  unknown_tag.attributes = FILE_ATTRIBUTE_REPARSE_POINT;
  struct Case {
    const char* what;
    FileFacts facts;
    const char* refusal;
  };
  const Case cases[] = {
      {"a plain file", plain, nullptr},
      {"one of a file's names", linked, nullptr},
      {"a read-only file", read_only, "a read-only file"},
      {"a directory", directory, kNotARegularFile},
      {"a symbolic link", Reparse(IO_REPARSE_TAG_SYMLINK), "a symbolic link"},
      {"a junction", Reparse(IO_REPARSE_TAG_MOUNT_POINT, FILE_ATTRIBUTE_DIRECTORY),
       "a symbolic link"},
      {"a reparse point whose tag cannot be read", unknown_tag, "a symbolic link"},
      {"a deduplicated file", Reparse(IO_REPARSE_TAG_DEDUP), nullptr},
      {"a cloud-synced file", Reparse(kTagCloud), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Text(RemovalRefusal(c.facts)), Text(c.refusal));
  }
}

TEST(WindowsFileRules, LinksAreTheNameSurrogatesAndTheUnknown) {
  EXPECT_TRUE(IsLink(Reparse(IO_REPARSE_TAG_SYMLINK)));
  EXPECT_TRUE(IsLink(Reparse(IO_REPARSE_TAG_MOUNT_POINT, FILE_ATTRIBUTE_DIRECTORY)));
  EXPECT_TRUE(IsLink(Reparse(kTagLxSymlink)));
  EXPECT_FALSE(IsLink(Reparse(IO_REPARSE_TAG_DEDUP)));
  EXPECT_FALSE(IsLink(Reparse(kTagCloud)));
  FileFacts unknown;
  unknown.attributes = FILE_ATTRIBUTE_REPARSE_POINT;
  EXPECT_TRUE(IsLink(unknown));
  // A tag without the attribute is no reparse point.
  FileFacts plain;
  plain.reparse_tag = IO_REPARSE_TAG_SYMLINK;
  plain.tag_known = true;
  EXPECT_FALSE(IsLink(plain));
}

}  // namespace
}  // namespace tamor

namespace tamor {
namespace {

// A directory's lookup that finds exactly the given names (`exact`), or
// any spelling of them (a case-insensitive directory).
std::function<bool(const std::wstring&)> Lookup(const std::vector<std::wstring>& names,
                                                bool exact) {
  return [names, exact](const std::wstring& name) {
    for (const std::wstring& entry : names) {
      if (entry == name) return true;
      if (!exact && CompareStringOrdinal(entry.c_str(), -1, name.c_str(), -1, TRUE) == CSTR_EQUAL)
        return true;
    }
    return false;
  };
}

TEST(CaseSensitiveDirectory, AnEntryNotFoundInTheOtherCaseTellsIt) {
  const std::vector<std::wstring> host = {L".", L"..", L"ufo.hst", L"shipxy.hst", L"jgconfig.hst"};
  const std::vector<std::wstring> two = {L"mess.ext", L"MESS.EXT"};
  const std::vector<std::wstring> two_and_one = {L"mess.ext", L"MESS.EXT", L"UFO.HST"};
  const std::vector<std::wstring> no_letters = {L".", L"..", L"1234", L"~$#"};
  const std::vector<std::wstring> mixed = {L"Ufo.Hst", L"12"};
  struct Case {
    const char* what;
    std::vector<std::wstring> entries;
    bool exact;  // the lookup tells case apart
    bool tells;
  };
  const Case cases[] = {
      {"host files in small letters, found in any case", host, false, false},
      {"host files in small letters, found as spelled only", host, true, true},
      {"mixed case, found as spelled only", mixed, true, true},
      {"mixed case, found in any case", mixed, false, false},
      // The two spellings find each other; the rule of two spellings is the run's.
      {"two spellings and nothing else", two, true, false},
      {"two spellings and one file more", two_and_one, true, true},
      {"no name with a letter", no_letters, true, false},
      {"an empty directory", {L".", L".."}, true, false},
      // Names a lookup never finds as listed: they tell nothing.
      {"names ending in a dot or a blank, no sign", {L"abc.", L"ufo.hst "}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TellsCaseApart(c.entries, Lookup(c.entries, c.exact)), c.tells);
  }
}

}  // namespace
}  // namespace tamor
