// MESS.EXT and MESSPNT.EXT: the host's external message files.
//
// MESS.EXT is a plain run of encoded texts. MESSPNT.EXT holds a 2-byte Count
// and then Count entries of 8 bytes: Recipient (2), Position counted from 1
// (4) and Length (2), all little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/disk.h"
#include "run/text.h"

namespace tamor {

inline constexpr std::size_t kMessagePointerSize = 8;
inline constexpr std::int16_t kMaxCountBeforePost = 4095;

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

// +13 on every code; a code above 242 raises run error 5 and changes nothing.
Text EncodeMessage(const Text& message);
// The same, on the bytes in place: on a code above 242 nothing is changed.
void EncodeMessageInPlace(std::string& message);
// Appends one encoded text for one race to both files.
void PostMessage(Disk& disk, const MessageFiles& files, int race, const Text& encoded);
// The same for the encoded text's bytes (at most Text::kMaxLength of them).
void PostMessageBytes(Disk& disk, const MessageFiles& files, int race, std::string_view encoded);

}  // namespace tamor
