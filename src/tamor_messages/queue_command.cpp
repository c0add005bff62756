#include "tamor_messages/queue_command.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ground/run_error.h"
#include "ground/version.h"
#include "messages/message_format.h"
#include "platform/code_page.h"
#include "platform/map_file.h"
#include "platform/standard_streams.h"
#include "report/diagnostic_line.h"
#include "run/game_dir.h"
#include "tamor_messages/game_summary.h"
#include "tamor_messages/json_rendering.h"
#include "tamor_messages/last_run_removal.h"
#include "tamor_messages/listed_texts.h"
#include "tamor_messages/preview.h"
#include "tamor_messages/preview_disk.h"
#include "tamor_messages/queue_check.h"
#include "tamor_messages/sighting_map.h"
#include "tamor_messages/text_rendering.h"

namespace tamor::tamor_messages {

namespace {

// The usage, which a wrong command line gets; the help begins with it.
constexpr std::string_view kUsage =
    "Usage: tamor-messages [--race N] [--json] GAMEDIR...\n"
    "       tamor-messages --preview [--race N] [--json]\n"
    "                      [--map FILE.svg [--force]] GAMEDIR\n"
    "       tamor-messages --remove-last-run [--apply] [--only-run] [--json] GAMEDIR\n";

constexpr std::string_view kHelpAfterUsage =
    "       tamor-messages --help | --version\n"
    "\n"
    "Lists the messages queued for the VGAP host in the game directory GAMEDIR:\n"
    "each entry of MESSPNT.EXT with its number, recipient race, position and\n"
    "length in MESS.EXT, and its text decoded beneath it (CR as a line break;\n"
    "a code that is no printable ASCII character shown as <code>). Then checks\n"
    "the two files against each other and prints each finding on a line:\n"
    "  - Count against the length of MESSPNT.EXT\n"
    "  - a recipient that is not a race from 1 to 11\n"
    "  - an entry without a text, or whose text lies outside MESS.EXT\n"
    "  - entries whose texts share bytes\n"
    "  - a block of entries that repeats an earlier block message for message\n"
    "    (tamor run twice in one turn)\n"
    "  - bytes of MESS.EXT that no entry references\n"
    "  - one file of the pair missing while the other holds something\n"
    "  - a file of the pair in more than one spelling (MESS.EXT beside\n"
    "    mess.ext), into which tamor posts nothing\n"
    "Both files missing, or no MESSPNT.EXT beside an empty MESS.EXT, is an\n"
    "empty queue: nothing queued yet.\n"
    "\n"
    "GAMEDIR is found as tamor finds it: each component as typed, else in\n"
    "capitals, else regardless of case. Quote a name with blanks.\n"
    "Nothing in it is created, changed or deleted, except by --apply.\n"
    "\n"
    "Given two game directories or more, checks each (its own directory, read\n"
    "as one game alone would be) and prints one line per game: the directory\n"
    "as given, Count, the entries for races 1 to 11 (with --race N: for race\n"
    "N), and \"consistent\" or the number of findings and their kinds; or\n"
    "\"cannot be read:\" and why. --json gives one JSON document with an object\n"
    "per game. --preview, --map and --remove-last-run take one game directory.\n"
    "\n"
    "  --race N    list only the entries for race N (1 to 11); the check\n"
    "              still covers all\n"
    "  --preview   show what `tamor GAMEDIR` would do now, without doing it:\n"
    "              its screen, its sighting table, each message it would\n"
    "              queue (numbered as it would be queued) and its ending\n"
    "  --map FILE.svg\n"
    "              with --preview: also write an SVG map of the run to FILE.svg:\n"
    "              every gate, the box in which the run looks for ships around\n"
    "              it, every ship by race, and a line from each gate to each\n"
    "              ship that sights it, over a numbered grid; with --race N only\n"
    "              race N's ships and the gates it is told of. Only FILE.svg is\n"
    "              written; an existing file is left alone\n"
    "  --force     let --map replace an existing FILE.svg (never through a link)\n"
    "  --remove-last-run\n"
    "              show the posts of the last run of tamor at the end of the\n"
    "              queue (from its announcement to race 1 on) and the bytes of\n"
    "              MESS.EXT that go with them, and the check as it would be\n"
    "              without them; nothing is changed. Refused, with status 1,\n"
    "              when the queue has other findings, a file has a second\n"
    "              spelling, or anything after the run is not tamor's, and\n"
    "              when the run holds every announcement and is queued once\n"
    "              (the queue is not doubled: taking it would leave the turn\n"
    "              without a run's messages)\n"
    "  --apply     with --remove-last-run: remove them (Count first, then\n"
    "              MESS.EXT, then MESSPNT.EXT shortened), then check again\n"
    "  --only-run  with --remove-last-run: take the run even when the queue\n"
    "              holds it once (a run that failed or was killed, with no\n"
    "              good run in this turn)\n"
    "  --json      print one JSON document instead of the text: the listing and\n"
    "              the check, the preview, or the removal; texts are Latin-1\n"
    "              taken to UTF-8\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n"
    "  --          the arguments after it are no options\n"
    "Options may follow the game directories; a long option may be shortened\n"
    "to any beginning that names no other (--ra 3).\n"
    "\n"
    "Exit status: 0 the files are consistent (with --preview: the run would\n"
    "complete or find no configuration), 1 they are not (the run would end\n"
    "fatally), 2 a file cannot be read, the output or the map cannot be\n"
    "written, or the command line is wrong. With --remove-last-run: 0 removed\n"
    "(or would be) and the queue consistent afterwards, 1 nothing is removed\n"
    "(the reason is shown), 3 removed (or would be) but the queue still not\n"
    "consistent (still doubled: run it again), 2 as above or a step of the\n"
    "removal failed. Over several games: the worst of theirs (2\n"
    "if one cannot be read, else 1 if one has findings, else 0), or 2 as\n"
    "above. A reader that stops early (| head) is no failure: the output\n"
    "ends quietly.\n"
    "\n";

// A race from 1 to 11, written in decimal digits only.
std::optional<std::int16_t> ParseRace(std::string_view text) {
  // Two characters at most keep the value at 99 or below, so the arithmetic cannot overflow. A
  // leading zero is fine, "05" gives 5, but "005", signs and blanks are refused.
  if (text.empty() || text.size() > 2) return std::nullopt;
  int race = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    race = race * 10 + (c - '0');
  }
  if (race < 1 || race > kRaces) return std::nullopt;
  return static_cast<std::int16_t>(race);
}

// The long options, each with a value of its own above every character, so
// that the value getopt_long leaves in `optopt` names the option whose
// argument is wrong, never a short option.
enum LongOption : int {
  kOptionHelp = 'h',
  kOptionVersion = 256,
  kOptionPreview,
  kOptionJson,
  kOptionRemoveLastRun,
  kOptionApply,
  kOptionOnlyRun,
  kOptionForce,
  kOptionMap,
  kOptionRace,
};

constexpr std::array<option, 11> kLongOptions{{
    {"help", no_argument, nullptr, kOptionHelp},
    {"version", no_argument, nullptr, kOptionVersion},
    {"preview", no_argument, nullptr, kOptionPreview},
    {"json", no_argument, nullptr, kOptionJson},
    {"remove-last-run", no_argument, nullptr, kOptionRemoveLastRun},
    {"apply", no_argument, nullptr, kOptionApply},
    {"only-run", no_argument, nullptr, kOptionOnlyRun},
    {"force", no_argument, nullptr, kOptionForce},
    {"map", required_argument, nullptr, kOptionMap},
    {"race", required_argument, nullptr, kOptionRace},
    {nullptr, 0, nullptr, 0},
}};

// "-" first: the arguments in order, a non-option handed back as 1 (so that
// options may follow the game directories, whatever POSIXLY_CORRECT says);
// ":" then: getopt_long itself says nothing, and this parser says it in
// the words of GNU's getopt on every system.
constexpr const char* kShortOptions = "-:h";

// The problem getopt_long met at `element` (the argument it was reading),
// with `value` what it left in optopt, in GNU getopt's words.
std::string OptionProblem(std::string_view element, int value) {
  for (const option& o : kLongOptions) {
    if (o.name == nullptr || o.val != value || value < 256) continue;
    return std::string("option '--") + o.name +
           (o.has_arg == required_argument ? "' requires an argument"
                                           : "' doesn't allow an argument");
  }
  if (value > 0) {
    if (value == kOptionHelp) return "option '--help' doesn't allow an argument";
    return std::string("invalid option -- '") + static_cast<char>(value) + "'";
  }
  // An unknown or ambiguous long option: the options it begins.
  const std::string_view name = element.substr(2, element.find('=') - 2);
  std::string possibilities;
  int matches = 0;
  for (const option& o : kLongOptions) {
    if (o.name == nullptr || !std::string_view(o.name).starts_with(name)) continue;
    possibilities += std::string(" '--") + o.name + "'";
    ++matches;
  }
  if (matches > 1) {
    return "option '--" + std::string(name) + "' is ambiguous; possibilities:" + possibilities;
  }
  return "unrecognized option '" + std::string(element) + "'";
}

// What the command line names, each option as it came; not yet checked
// against each other.
struct ParsedOptions {
  Options options;
  std::vector<std::string> operands;
  bool help = false, version = false, preview = false, remove = false;
};

// The arguments through the system's getopt_long: long options as GNU tools
// take them (--race N, --race=N, any unambiguous abbreviation), -h, and
// "--" before arguments that are no options.
std::variant<ParsedOptions, std::string> ReadOptions(const std::vector<std::string>& args) {
  ParsedOptions p;
  std::vector<std::string> copies{std::string(kProgram)};
  copies.insert(copies.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(copies.size() + 1);
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());
  // 0: getopt_long starts afresh (glibc and the BSD getopt of MinGW-w64 alike).
  optind = 0;
  opterr = 0;
  for (;;) {
    optopt = 0;
    const int c = getopt_long(argc, argv.data(), kShortOptions, kLongOptions.data(), nullptr);
    if (c == -1) break;
    switch (c) {
      case 1:
        p.operands.emplace_back(optarg);
        break;
      case kOptionHelp:
        p.help = true;
        break;
      case kOptionVersion:
        p.version = true;
        break;
      case kOptionPreview:
        p.preview = true;
        break;
      case kOptionJson:
        p.options.json = true;
        break;
      case kOptionRemoveLastRun:
        p.remove = true;
        break;
      case kOptionApply:
        p.options.apply = true;
        break;
      case kOptionOnlyRun:
        p.options.only_run = true;
        break;
      case kOptionForce:
        p.options.force = true;
        break;
      case kOptionMap:
        if (*optarg == '\0') return std::string("--map needs a file name");
        p.options.map_file = optarg;
        break;
      case kOptionRace:
        p.options.race = ParseRace(optarg);
        if (!p.options.race) {
          return "--race needs a race number from 1 to 11, not \"" + std::string(optarg) + "\"";
        }
        break;
      default: {
        const int at = std::min(std::max(optind - 1, 1), argc - 1);
        return OptionProblem(argv[static_cast<std::size_t>(at)], optopt);
      }
    }
  }
  for (int k = optind; k < argc; ++k) p.operands.emplace_back(argv[static_cast<std::size_t>(k)]);
  return p;
}

// The options checked against each other, or what does not go together.
CommandLine CheckOptions(ParsedOptions p) {
  Options& options = p.options;
  if (p.help) {
    options.action = Action::kHelp;
    return options;
  }
  if (p.version) {
    options.action = Action::kVersion;
    return options;
  }
  if (p.operands.empty()) return std::string("no game directory given");
  if (options.map_file && !p.preview) return std::string("--map goes with --preview");
  if (options.force && !options.map_file) return std::string("--force goes with --map");
  if (options.apply && !p.remove) return std::string("--apply goes with --remove-last-run");
  if (options.only_run && !p.remove) {
    return std::string("--only-run goes with --remove-last-run");
  }
  if (p.remove && (p.preview || options.map_file || options.race)) {
    return std::string("--remove-last-run goes with --apply, --only-run and --json only");
  }
  if (p.operands.size() > 1) {
    const char* single = p.preview ? "--preview" : p.remove ? "--remove-last-run" : nullptr;
    if (single != nullptr) {
      return std::string(single) + " takes one game directory, not " +
             std::to_string(p.operands.size()) + " (quote a name with blanks)";
    }
  }
  options.game_dir = p.operands.front();
  options.game_dirs = std::move(p.operands);
  if (options.game_dirs.size() > 1) options.action = Action::kSummaries;
  if (p.preview) options.action = Action::kPreview;
  if (p.remove) options.action = Action::kRemoveLastRun;
  return options;
}

int List(Disk& disk, const Options& options, Output& out, std::ostream& err) {
  const Text game_dir = FormGameDir(options.game_dir);
  const Queue queue = ReadQueueFiles(disk, game_dir);
  StoredTexts texts(disk, queue.text_file);
  if (options.json) {
    const std::vector<Finding> findings = CheckQueue(queue);
    const int status = findings.empty() ? kConsistent : kInconsistent;
    WriteListingJson(out, options.game_dir, queue, texts, options.race, findings, status);
    return Finished(out, err, status);
  }
  PrintListing(out, queue, DirectoryAsGiven(options.game_dir), texts, options.race);
  const std::vector<Finding> findings = CheckQueue(queue);
  PrintCheck(out, queue, findings);
  return Finished(out, err, findings.empty() ? kConsistent : kInconsistent);
}

// Each game read through its own disk and summed up on a line, or as an
// object of one JSON document; one game at a time, so that memory does not
// grow with the number of games.
int Summaries(const DiskForGame& disk_for_game, const Options& options, Output& out,
              std::ostream& err) {
  int status = kConsistent;
  if (options.json) {
    out.Write("{\n\"format_version\": " + std::to_string(kJsonFormatVersion) + ",\n\"games\": [");
  }
  for (std::size_t k = 0; k < options.game_dirs.size() && !out.failed(); ++k) {
    const std::string& game_dir = options.game_dirs[k];
    const GameSummary summary = SummarizeGame(disk_for_game(game_dir), game_dir);
    status = WorstStatus(status, summary.status);
    if (options.json) {
      out.Write(k == 0 ? "\n" : ",\n");
      out.Write(SummaryJson(summary, options.race));
    } else {
      PrintSummary(out, summary, options.race);
    }
  }
  if (options.json) out.Write("\n],\n\"exit_status\": " + std::to_string(status) + "\n}\n");
  return Finished(out, err, status);
}

// The game directory's files, which the map is never written over.
GameDirFiles GameFilesOf(Disk& disk, const std::string& game_dir) {
  GameDirFiles files;
  files.names = {"TAMOR.LOG", "JGCONFIG.HST", "UFO.HST", "SHIPXY.HST", "MESS.EXT", "MESSPNT.EXT"};
  // A name the disk cannot look up is no file of the directory.
  for (const std::string& name : files.names) {
    WithIgnoreHandler([&] {
      for (std::string& path : disk.Spellings(game_dir + name))
        files.paths.push_back(std::move(path));
    });
  }
  return files;
}

void MapNotWritten(const std::string& path, const MapFileFailure& failure, std::ostream& err) {
  err << "tamor-messages: cannot write the map " << ControlCodesShown(path) << ": "
      << failure.reason << (failure.exists ? " (give --force to replace it)" : "") << '\n';
}

// The preview's map, to the file the command line names and nowhere else.
bool WriteMap(Disk& disk, const PreviewResult& preview, const Options& options, std::ostream& err) {
  const std::string& path = *options.map_file;
  if (!preview.run.tables) {
    err << "tamor-messages: no map written to " << ControlCodesShown(path)
        << ": the run would end before it computes its sightings\n";
    return false;
  }
  const std::string svg = SightingMapSvg(preview.game_dir, *preview.run.tables, options.race);
  if (auto failure = WriteMapFile(path, svg, options.force, GameFilesOf(disk, preview.game_dir))) {
    MapNotWritten(path, *failure, err);
    return false;
  }
  return true;
}

int Preview(Disk& disk, Clock& clock, const Options& options, Output& out, std::ostream& err) {
  // A map that would be refused (a file there without --force, one of the
  // game directory's files) is refused before the preview is printed:
  // nothing of a report that ends in a refusal.
  if (options.map_file) {
    const std::string game_dir = FormGameDir(options.game_dir).bytes();
    if (auto refusal =
            MapFileRefusal(*options.map_file, options.force, GameFilesOf(disk, game_dir))) {
      MapNotWritten(*options.map_file, *refusal, err);
      return kReportNotWritten;
    }
  }
  PreviewDisk view(disk);
  const PreviewResult preview = RunPreview(view, disk, clock, options.game_dir);
  StoredTexts texts(view, preview.queue_after.text_file);
  int status = preview.run.ending == Ending::kFatal ? kRunWouldBeFatal : kConsistent;
  // The run would have waited too long for the lock: it may pass later.
  if (preview.run.failure && preview.run.failure->temporary()) status = kLockNotHad;
  // The map first, so that the report, the JSON's exit status among it,
  // tells how the whole command ended.
  if (options.map_file && !WriteMap(disk, preview, options, err)) status = kReportNotWritten;
  if (options.json) {
    WritePreviewJson(out, preview, options.game_dir, texts, options.race, status);
  } else {
    PrintPreview(out, preview, options.game_dir, texts, options.race);
  }
  return Finished(out, err, status);
}

}  // namespace

CommandLine ParseOptions(const std::vector<std::string>& args) {
  const std::variant<ParsedOptions, std::string> parsed = ReadOptions(args);
  if (const auto* problem = std::get_if<std::string>(&parsed)) return *problem;
  return CheckOptions(std::get<ParsedOptions>(parsed));
}

int RunTamorMessages(Disk& disk, Clock& clock, const CommandLine& command_line, Output& out,
                     std::ostream& err) {
  return RunTamorMessages(
      disk, [&disk](const std::string&) -> Disk& { return disk; }, clock, command_line, out, err);
}

int RunTamorMessages(Disk& disk, const DiskForGame& disk_for_game, Clock& clock,
                     const CommandLine& command_line, Output& out, std::ostream& err) {
  if (const auto* problem = std::get_if<std::string>(&command_line)) {
    err << "tamor-messages: " << ControlCodesShown(*problem) << '\n'
        << "Try 'tamor-messages --help' for more information.\n";
    return kBadCommandLine;
  }
  const Options& options = std::get<Options>(command_line);
  try {
    switch (options.action) {
      case Action::kHelp:
        out.Write(kUsage);
        out.Write(kHelpAfterUsage);
        out.Write(kReportProblemsText);
        return Finished(out, err, kConsistent);
      case Action::kVersion:
        out.Write(VersionLines(kProgram));
        return Finished(out, err, kConsistent);
      case Action::kPreview:
        return Preview(disk, clock, options, out, err);
      case Action::kRemoveLastRun:
        return RemoveLastRun(disk, options, out, err);
      case Action::kSummaries:
        return Summaries(disk_for_game, options, out, err);
      case Action::kList:
        break;
    }
    return List(disk, options, out, err);
  } catch (const std::bad_alloc&) {
    err << kOutOfMemory;
    return kNoMemory;
  } catch (const RunError& e) {
    // A file that cannot be read (or the game directory locked), or a name
    // too long to be a game directory: what the report holds so far (a JSON
    // document that has not begun is the unreadable game's), then the
    // diagnostic line.
    // A lock that another run held too long may be had later: its status
    // tells a scheduler so.
    const int status = e.temporary() ? kLockNotHad : kUnreadable;
    if (options.json && !out.written()) {
      WriteUnreadableJson(out, options.game_dir, WhatFailed(e), status);
    }
    out.Finish();
    err << DiagnosticLine(e, kProgram) << '\n';
    return status;
  }
}

}  // namespace tamor::tamor_messages
