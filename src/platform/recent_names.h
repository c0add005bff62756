// A fast path of the POSIX disk: the last two names looked up, found
// without a search of all the run's names. The posts name the two message
// files in turn. Switched off, it holds nothing.
#pragma once

#include <string>

namespace tamor::posix {

// `Entry` is a map's element: a name (`first`) and what it resolved to.
template <typename Entry>
class RecentNames {
 public:
  explicit RecentNames(bool enabled = true) : enabled_(enabled) {}

  // The entry of `name`, if it is one of the last two.
  Entry* Find(const std::string& name) const {
    for (Entry* recent : recent_) {
      if (recent != nullptr && recent->first == name) return recent;
    }
    return nullptr;
  }
  // `entry` was looked up last.
  void Put(Entry& entry) {
    if (!enabled_) return;
    recent_[1] = recent_[0];
    recent_[0] = &entry;
  }

 private:
  bool enabled_;
  Entry* recent_[2] = {nullptr, nullptr};
};

}  // namespace tamor::posix
