#include "messages/message_files.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ground/run_error.h"
#include "hostdata/host_file.h"
#include "hostdata/le_bytes.h"
#include "messages/message_format.h"
#include "report/handlers.h"

namespace tamor {

namespace {

const unsigned char* Bytes(std::string_view t) {
  return reinterpret_cast<const unsigned char*>(t.data());
}

}  // namespace

MessageFiles MessageFilesIn(const Text& game_dir) {
  return {game_dir + "MESS.EXT", game_dir + "MESSPNT.EXT"};
}

std::string SpellingNames(const std::vector<std::string>& spellings) {
  std::string names;
  for (const std::string& path : spellings) {
    if (!names.empty()) names += ", ";
    names += path.substr(path.find_last_of("/\\") + 1);
  }
  return names;
}

void RequireOneSpellingEach(Disk& disk, const MessageFiles& files) {
  for (const Text* name : {&files.mess_path, &files.messpnt_path}) {
    const std::vector<std::string> spellings = disk.Spellings(name->bytes());
    if (spellings.size() < 2) continue;
    throw RunError(err::kPathFileAccess,
                   ErrorContext{spellings.front(), 0, "post",
                                "more than one spelling: " + SpellingNames(spellings)});
  }
}

void PostMessage(Disk& disk, const MessageFiles& files, int race, const Text& encoded) {
  PostMessageBytes(disk, files, race, encoded.view());
}

void PostMessageBytes(Disk& disk, const MessageFiles& files, int race, std::string_view encoded) {
  if (encoded.size() > Text::kMaxLength) throw RunError(err::kIllegalFunctionCall);
  // The text, at the end of MESS.EXT.
  HostFile text_file = OpenHostFile(disk, files.mess_path, 0);
  const std::uint64_t length = FileLength(text_file);
  // Position counts from 1 and is stored in 32 signed bits.
  if (length >= static_cast<std::uint64_t>(INT32_MAX)) {
    throw RunError(err::kOverflow,
                   ErrorContext{files.mess_path.bytes(), 0, "post", "the file has reached 2 GiB"});
  }
  WriteAt(text_file, length, Bytes(encoded), encoded.size());
  CloseHostFile(text_file);

  // An empty text file references nothing: the old index is stale.
  if (length == 0) WithIgnoreHandler([&] { disk.RemoveIfExists(files.messpnt_path.bytes()); });

  HostFile pointer_file = OpenHostFile(disk, files.messpnt_path, 0);
  std::int16_t count = 0;
  if (length != 0) {
    unsigned char count_bytes[kCountSize];
    ReadRecord(pointer_file, count_bytes, sizeof count_bytes);
    count = GetInt16(count_bytes);
  }
  if (count > kMaxCountBeforePost) {
    throw RunError(err::kOverflow,
                   ErrorContext{files.messpnt_path.bytes(), 0, "post", "Count is 4,096 or more"});
  }
  if (count < 0) {
    throw RunError(err::kBadRecordNumber,
                   ErrorContext{files.messpnt_path.bytes(), 0, "post", "Count is negative"});
  }
  const std::uint64_t entry_offset = EntryOffset(count);

  unsigned char entry[kMessagePointerSize];
  PutMessagePointer(entry, {static_cast<std::int16_t>(race), static_cast<std::int32_t>(length + 1),
                            static_cast<std::int16_t>(encoded.size())});
  // The entry before the Count that claims it: a failure between the two
  // leaves a Count that matches the complete entries.
  WriteAt(pointer_file, entry_offset, entry, sizeof entry);
  unsigned char new_count[kCountSize];
  PutInt16(new_count, static_cast<std::int16_t>(count + 1));
  WriteAt(pointer_file, 0, new_count, sizeof new_count);
  CloseHostFile(pointer_file);
}

}  // namespace tamor
