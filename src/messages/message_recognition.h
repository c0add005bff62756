// The inverse of composing: whether a stored text is one of tamor's messages,
// and which. A message is recognised by reading the numbers it shows, making
// it again from them and comparing byte for byte, so that a new kind of
// message changes this folder alone.
#pragma once

#include <string_view>

namespace tamor {

enum class PostKind { kOther, kAnnouncement, kGateReport };

struct Post {
  PostKind kind = PostKind::kOther;
  int gate_id = 0;  // of a gate report
};

// What the stored (encoded) text for `race` is.
Post Recognise(std::string_view stored, int race);

// Whether stored bytes that no entry references begin as one of tamor's
// texts does: what a post cut short leaves.
bool BeginsAsAPost(std::string_view stored);

}  // namespace tamor
