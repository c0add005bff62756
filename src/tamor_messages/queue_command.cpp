#include "tamor_messages/queue_command.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include "tamor_messages/error_meaning.h"
#include "tamor_messages/pointer_index.h"
#include "tamor_messages/queue_check.h"
#include "tamor_messages/queue_files.h"
#include "tamor_messages/queue_listing.h"
#include "run/game_dir.h"
#include "run/run_error.h"

namespace tamor::tamor_messages {

namespace {

constexpr std::string_view kHelp =
    "Usage: tamor-messages [--race N] GAMEDIR\n"
    "       tamor-messages --help\n"
    "\n"
    "Lists the messages queued for the VGAP host in the game directory GAMEDIR:\n"
    "each entry of MESSPNT.EXT with its number, recipient race, position and\n"
    "length in MESS.EXT, and its text decoded beneath it (CR as a line break;\n"
    "a code that is no printable ASCII character shown as <code>). Then checks\n"
    "the two files against each other: Count against the length of MESSPNT.EXT,\n"
    "every entry's text within MESS.EXT, no two entries sharing a byte, and no\n"
    "byte of MESS.EXT outside every entry. Each finding is a line of its own.\n"
    "\n"
    "GAMEDIR is found as tamor finds it: the arguments joined by blanks, in\n"
    "capitals, each component matched to a directory entry regardless of case.\n"
    "The files are only read; nothing is created, changed or deleted.\n"
    "\n"
    "  --race N   list only the entries for race N; the check still covers all\n"
    "  --help     show this text\n"
    "  --         the arguments after it are the directory, even if they begin\n"
    "             with --\n"
    "\n"
    "Exit status: 0 the files are consistent, 1 they are not, 2 a file cannot\n"
    "be read or the command line is wrong.\n";

struct Options {
  bool help = false;
  std::optional<std::int16_t> race;
  std::string command_line;  // the directory arguments joined by blanks
};

std::optional<std::int16_t> ParseRace(std::string_view text) {
  std::int16_t race = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), race);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return race;
}

// Gives an error message for a command line that makes no sense.
std::optional<std::string> ParseOptions(const std::vector<std::string>& args, Options& options) {
  bool directory_only = false;
  bool first_word = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!directory_only && arg.starts_with("--")) {
      if (arg == "--") {
        directory_only = true;
        continue;
      }
      if (arg == "--help") {
        options.help = true;
        continue;
      }
      if (arg == "--race" || arg.starts_with("--race=")) {
        std::string value;
        if (arg == "--race") {
          if (i + 1 == args.size()) return "--race needs a race number";
          value = args[++i];
        } else {
          value = arg.substr(7);
        }
        options.race = ParseRace(value);
        if (!options.race) return "--race needs a race number, not \"" + value + "\"";
        continue;
      }
      return "unknown option " + arg;
    }
    if (!first_word) options.command_line += ' ';
    options.command_line += arg;
    first_word = false;
  }
  if (first_word && !options.help) return "no game directory given";
  return std::nullopt;
}

}  // namespace

int RunTamorMessages(Disk& disk, const std::vector<std::string>& args, std::ostream& out,
                 std::ostream& err) {
  Options options;
  if (auto problem = ParseOptions(args, options)) {
    err << "tamor-messages: " << *problem << " (try --help)\n";
    return kUnreadable;
  }
  if (options.help) {
    out << kHelp;
    return kConsistent;
  }

  QueueFiles files;
  try {
    files = ReadQueueFiles(disk, FormGameDir(options.command_line));
  } catch (const QueueReadFailure& failure) {
    err << "tamor-messages: cannot read " << failure.name << ": " << ErrorMeaning(failure.error)
        << " (error " << failure.error << ")\n";
    return kUnreadable;
  } catch (const RunError& e) {
    // A command line too long to be a game directory.
    err << "tamor-messages: cannot read the game directory: " << ErrorMeaning(e.number())
        << " (error " << e.number() << ")\n";
    return kUnreadable;
  }

  const PointerIndex index = ReadPointerIndex(files.pointer_bytes);
  WriteListing(out, files, index, options.race);
  const std::vector<std::string> findings = CheckQueue(index, files.text_bytes.size());
  out << '\n';
  if (findings.empty()) {
    out << "Check: consistent\n";
    return kConsistent;
  }
  out << "Check: " << findings.size() << (findings.size() == 1 ? " finding" : " findings")
      << '\n';
  for (const std::string& finding : findings) out << finding << '\n';
  return kInconsistent;
}

}  // namespace tamor::tamor_messages
