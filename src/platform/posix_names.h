// The run's names on a POSIX system, as names alone: case folding, the
// components of a name, the spelling of a file like its partner's, and the
// choice of an entry among a directory's names. Nothing here asks the
// system anything.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamor::posix {

// Whether the two are the same letters regardless of case (ASCII only).
bool SameLetters(const std::string& a, const std::string& b);

// `name` spelled as `model` is: the letters the two share at their start and
// at their end take the model's case, each letter between them the case of
// the letter before it. "MESSPNT.EXT" after "Mess.Ext" is "Messpnt.Ext".
std::string SpellLike(const std::string& name, const std::string& model);

// The components of a name, each of `separators` separating ("\" and "/"
// for a run's name, "/" alone for a path of this system); empty ones dropped.
std::vector<std::string> Components(const std::string& name, std::string_view separators = "\\/");

// Whether a name starts at the root.
bool Rooted(const std::string& name);

// Whether a name starts with a drive letter ("C:").
bool HasDriveLetter(const std::string& name);

// The directory part of a path with its closing "/"; empty for a bare name.
std::string Parent(const std::string& path);

// The game directory's components as typed (`typed_game_dir`), where the
// run's name, of components `components`, lies in it; none otherwise.
std::vector<std::string> TypedComponentsFor(const std::string& typed_game_dir,
                                            const std::string& name,
                                            const std::vector<std::string>& components);

// Whether `name` is among `names`, spelled exactly so.
bool HasName(const std::vector<std::string>& names, const std::string& name);

// The entry among a directory's `names` for `component`: the first of the
// `preferred` spellings that is there, else the first case-insensitive
// match in byte order.
std::optional<std::string> MatchAmong(const std::vector<std::string>& names,
                                      const std::vector<std::string>& preferred,
                                      const std::string& component);

}  // namespace tamor::posix
