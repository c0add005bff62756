/*
 * Works on names as plain strings, with case folded for ASCII letters alone. Components cuts a
 * name into the parts that TypedComponentsFor compares with the game directory's, and MatchAmong
 * picks a directory entry for one such part, using HasName for exact spellings and SameLetters for
 * the rest. SpellLike gives a name the case pattern of another.
 */
#include "platform/posix_names.h"

#include <algorithm>
#include <cstddef>

#include "ground/ascii_case.h"

namespace tamor::posix {

namespace {

bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }
bool IsSmall(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

bool SameLetters(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// For "MESSPNT.EXT" after "Mess.Ext", front is 4 ("MESS") and back is 4 (".EXT"); "PNT" between
// them has no guide and stays small after the small "s".
std::string SpellLike(const std::string& name, const std::string& model) {
  const std::size_t shortest = std::min(name.size(), model.size());
  std::size_t front = 0;
  while (front < shortest && AsciiLower(name[front]) == AsciiLower(model[front])) ++front;
  std::size_t back = 0;
  // Bounded by what front left over, so no letter of the shorter name counts in both runs: "AA"
  // after "A" gives front 1 and back 0.
  while (back < shortest - front &&
         AsciiLower(name[name.size() - 1 - back]) == AsciiLower(model[model.size() - 1 - back])) {
    ++back;
  }
  std::string out = name;
  bool capital = false;  // the case of the last letter written
  for (std::size_t i = 0; i < out.size(); ++i) {
    char guide = 0;
    if (i < front) guide = model[i];
    // Counted from the end, as the lengths may differ: the "E" at 8 of 11 letters is guided by
    // model[8 - 3], the "E" of "Ext".
    if (i >= out.size() - back) guide = model[model.size() - (out.size() - i)];
    // A guide that is no letter, such as "." or the 0 of the middle part, leaves the case as it
    // was.
    if (IsCapital(guide)) capital = true;
    if (IsSmall(guide)) capital = false;
    const bool letter = IsCapital(out[i]) || IsSmall(out[i]);
    if (letter) out[i] = capital ? AsciiUpper(out[i]) : AsciiLower(out[i]);
  }
  return out;
}

std::vector<std::string> Components(const std::string& name, std::string_view separators) {
  std::vector<std::string> components;
  std::string current;
  for (char c : name) {
    if (separators.find(c) != std::string_view::npos) {
      if (!current.empty()) components.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  // The last component has no separator after it to push it.
  if (!current.empty()) components.push_back(current);
  return components;
}

bool Rooted(const std::string& name) {
  return !name.empty() && (name[0] == '\\' || name[0] == '/');
}

bool HasDriveLetter(const std::string& name) {
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

std::string Parent(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::vector<std::string> TypedComponentsFor(const std::string& typed_game_dir,
                                            const std::string& name,
                                            const std::vector<std::string>& components) {
  std::vector<std::string> typed = Components(typed_game_dir);
  // Both must be rooted or both not, and the name must be at least as deep as the directory.
  bool in_game_dir = Rooted(typed_game_dir) == Rooted(name) && typed.size() <= components.size();
  for (std::size_t i = 0; in_game_dir && i < typed.size(); ++i) {
    // Only the typed side is folded, so `components` must already be in capitals to match.
    in_game_dir = AsciiUpperCase(typed[i]) == components[i];
  }
  if (!in_game_dir) typed.clear();
  return typed;
}

bool HasName(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& e : names) {
    if (e == name) return true;
  }
  return false;
}

namespace {

// Whether `entry` matches `component` regardless of case and comes before
// `best` in byte order (any match comes before none).
bool IsEarlierMatch(const std::string& entry, const std::string& component,
                    const std::optional<std::string>& best) {
  return SameLetters(entry, component) && (!best || entry < *best);
}

}  // namespace

std::optional<std::string> MatchAmong(const std::vector<std::string>& names,
                                      const std::vector<std::string>& preferred,
                                      const std::string& component) {
  // A preferred spelling is taken on exact presence alone; it is not compared with `component`.
  for (const std::string& spelling : preferred) {
    if (HasName(names, spelling)) return spelling;
  }
  std::optional<std::string> best;
  for (const std::string& entry : names) {
    // Taking the least in byte order makes the choice independent of the order the system lists
    // entries in: for "readme", "README" wins over "Readme".
    if (IsEarlierMatch(entry, component, best)) best = entry;
  }
  return best;
}

}  // namespace tamor::posix
