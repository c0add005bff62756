// What tamor-messages' command line asks for, as the command hands it to
// the pieces that do the work.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tamor::tamor_messages {

// kSummaries: the check of two game directories or more, a line each.
enum class Action { kList, kSummaries, kPreview, kRemoveLastRun, kHelp, kVersion };

struct Options {
  Action action = Action::kList;
  std::optional<std::int16_t> race;
  std::string game_dir;                 // the first argument that is no option
  std::vector<std::string> game_dirs;   // every argument that is no option, in order
  bool json = false;                    // one JSON document in place of the text
  std::optional<std::string> map_file;  // the preview's SVG map, a path of this system
  bool force = false;                   // the map may replace an existing file
  bool apply = false;                   // --remove-last-run removes, not only shows
  bool only_run = false;                // it may remove a run the queue holds once
};

}  // namespace tamor::tamor_messages
