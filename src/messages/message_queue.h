// Posting to MESS.EXT and MESSPNT.EXT, the host's external message files
// (their layout and encoding: message_format.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ground/text.h"
#include "platform/disk.h"

namespace tamor {

// The names of the two files, GameDir followed by each file's own name.
struct MessageFiles {
  Text mess_path;
  Text messpnt_path;
};
MessageFiles MessageFilesIn(const Text& game_dir);

// Before the first post: where the game directory holds a file of the pair
// in more than one spelling ("MESS.EXT" beside "mess.ext"), the host reads
// one of them and a post could pair a text file with another's index, so
// the run posts nothing: run error 75, naming the spellings.
void RequireOneSpellingEach(Disk& disk, const MessageFiles& files);
// The spellings' own names (no directory), joined by ", ": "MESS.EXT, mess.ext".
std::string SpellingNames(const std::vector<std::string>& spellings);

// Appends one encoded text for one race to both files.
void PostMessage(Disk& disk, const MessageFiles& files, int race, const Text& encoded);
// The same for the encoded text's bytes (at most Text::kMaxLength of them).
void PostMessageBytes(Disk& disk, const MessageFiles& files, int race, std::string_view encoded);

}  // namespace tamor
