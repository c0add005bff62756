// Every disk operation of a whole run, made to fail in turn with every error
// number that kind of operation can raise.
//
// A clean run on a rich game directory gives the run's disk calls; then each
// call, with each of its error numbers, is failed alone and the run is checked
// against the clean one: its ending, the screen and the run log up to the
// failure, and the message files (old bytes kept, completed posts kept, a
// Count that never claims an entry that is not there).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "messages/message_queue.h"
#include "run/driver.h"
#include "support/fake_disk.h"
#include "support/host_records.h"
#include "support/pointer_file.h"
#include "support/run_harness.h"
#include "support/sample_game.h"

namespace tamor::testing {
namespace {

const std::string kLog = "G\\TAMOR.LOG";
const std::string kConfig = "G\\JGCONFIG.HST";
const std::string kUfo = "G\\UFO.HST";
const std::string kShips = "G\\SHIPXY.HST";
const std::string kMess = "G\\MESS.EXT";
const std::string kPointers = "G\\MESSPNT.EXT";
// What the clean run did in each disk call, beyond what FakeDisk records.
struct TracedCall {
  DiskOp op;
  std::string name;
  OpenMode mode = OpenMode::kRead;  // opens
  std::uint64_t offset = 0;         // writes
  std::size_t size = 0;             // writes
};

// Forwards to a FakeDisk and notes the mode of each open and the place of
// each write, one entry per call, in the order of FakeDisk::calls.
class TracingDisk : public Disk {
 public:
  explicit TracingDisk(FakeDisk& disk) : disk_(disk) {}
  std::vector<TracedCall> trace;

  void LockDirectory(const std::string& name) override { disk_.LockDirectory(name); }
  Handle Open(const std::string& name, OpenMode mode) override {
    trace.push_back({DiskOp::kOpen, name, mode});
    const Handle h = disk_.Open(name, mode);
    names_[h] = name;
    return h;
  }
  std::size_t ReadAt(Handle h, std::uint64_t offset, unsigned char* buf, std::size_t n) override {
    trace.push_back({DiskOp::kRead, names_[h]});
    return disk_.ReadAt(h, offset, buf, n);
  }
  void WriteAt(Handle h, std::uint64_t offset, const unsigned char* data, std::size_t n) override {
    trace.push_back({DiskOp::kWrite, names_[h], OpenMode::kRead, offset, n});
    disk_.WriteAt(h, offset, data, n);
  }
  std::uint64_t Length(Handle h) override {
    trace.push_back({DiskOp::kLength, names_[h]});
    return disk_.Length(h);
  }
  void Remove(const std::string& name) override {
    trace.push_back({DiskOp::kRemove, name});
    disk_.Remove(name);
  }
  void Close(Handle h) override {
    trace.push_back({DiskOp::kClose, names_[h]});
    disk_.Close(h);
  }

 private:
  FakeDisk& disk_;
  std::map<Handle, std::string> names_;
};

// One game directory to run on.
struct Scenario {
  const char* label;
  std::map<std::string, std::string> files;
  // MESS.EXT is empty at the start: the first post discards the old pointer
  // file, so its old bytes are not kept.
  bool pointers_restart = false;
};

void PrintTo(const Scenario& scenario, std::ostream* os) { *os << scenario.label; }

// The sweep's game in directory "G\\".
std::map<std::string, std::string> HostFiles() {
  std::map<std::string, std::string> files;
  for (const auto& [name, bytes] : SweepGameHostFiles()) files["G\\" + name] = bytes;
  return files;
}

std::vector<Scenario> Scenarios() {
  Scenario rich{"existing_messages", HostFiles(), false};
  rich.files[kMess] = SweepQueuedTexts();
  rich.files[kPointers] = SweepQueuedPointers();
  rich.files[kLog] = "an old run log\r\n";

  Scenario fresh{"empty_text_file_stale_pointers", HostFiles(), true};
  fresh.files[kMess] = "";
  fresh.files[kPointers] = SweepQueuedPointers() + MessagePointer(1, 151, 20);
  return {rich, fresh};
}

void Load(FakeDisk& disk, const Scenario& scenario) {
  for (const auto& [name, bytes] : scenario.files) disk.files[name].bytes = bytes;
}

std::string JoinLines(const std::vector<std::string>& lines, std::size_t count,
                      const std::string& end) {
  std::string out;
  for (std::size_t i = 0; i < count && i < lines.size(); ++i) out += lines[i] + end;
  return out;
}

// The first `count` lines, then the given lines; screen lines end in "\n".
std::string ScreenPrefix(const std::vector<std::string>& lines, std::size_t count,
                         std::initializer_list<std::string> then) {
  std::string out = JoinLines(lines, count, "\n");
  for (const std::string& line : then) out += line + "\n";
  return out;
}

// Lines up to and including the first line equal to `last`.
std::size_t LinesThrough(const std::vector<std::string>& lines, const std::string& last) {
  auto it = std::find(lines.begin(), lines.end(), last);
  return it == lines.end() ? lines.size() + 1000 : static_cast<std::size_t>(it - lines.begin()) + 1;
}

std::int16_t CountOf(const std::string& pointers) { return ParsePointerFile(pointers).count; }

// The error numbers an operation of this kind can raise.
std::vector<int> ErrorsFor(const TracedCall& call) {
  switch (call.op) {
    case DiskOp::kOpen: {
      std::vector<int> errors = {64, 67, 68, 70, 71, 72, 75, 76};
      const bool existing_only = call.mode == OpenMode::kRead || call.mode == OpenMode::kReadWrite;
      if (existing_only) errors.insert(errors.begin(), 53);
      return errors;
    }
    case DiskOp::kRead:
      return {57, 70, 71, 72, 75};
    case DiskOp::kWrite:
      return {57, 61, 70, 71, 72, 75};
    case DiskOp::kLength:
      return {63};
    case DiskOp::kRemove:
      return {53, 64, 68, 70, 71, 72, 75, 76};
    case DiskOp::kClose:
      return {57, 61, 70, 75};
  }
  return {};
}

const char* OpName(DiskOp op) {
  switch (op) {
    case DiskOp::kOpen:
      return "open";
    case DiskOp::kRead:
      return "read";
    case DiskOp::kWrite:
      return "write";
    case DiskOp::kLength:
      return "length";
    case DiskOp::kRemove:
      return "remove";
    case DiskOp::kClose:
      return "close";
  }
  return "?";
}

struct Outcome {
  RunResult result;
  std::map<std::string, FakeFile> files;
  std::size_t open_after = 0;
};

Outcome RunScenario(const Scenario& scenario, const std::vector<Fault>& faults) {
  FakeDisk disk;
  Load(disk, scenario);
  disk.faults = faults;
  Outcome outcome;
  outcome.result = RunOn(disk, "G");
  outcome.files = disk.files;
  outcome.open_after = disk.OpenCount();
  return outcome;
}

class FaultInjection : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    const Scenario& scenario = GetParam();
    clean_ = RunScenario(scenario, {});
    ASSERT_EQ(clean_.result.status, 0) << clean_.result.screen;
    clean_screen_ = SplitLines(clean_.result.screen, "\n");
    clean_log_ = SplitLines(Bytes(clean_, kLog), "\r\n");
    ASSERT_FALSE(clean_log_.empty()) << clean_.result.screen;
    ASSERT_EQ(clean_log_.back(), " Total sent messages: 16");  // 11 of them on the ancient gate

    // The same run once more through the tracer, for modes and write places.
    FakeDisk disk;
    Load(disk, scenario);
    TracingDisk tracer(disk);
    CaptureScreen screen;
    FixedClock clock;
    CaptureDiagnostics diagnostics;
    ASSERT_EQ(RunTamor(tracer, screen, clock, "G", diagnostics), 0);
    ASSERT_EQ(diagnostics.text, "");
    ASSERT_EQ(screen.text, clean_.result.screen);
    trace_ = tracer.trace;
    ASSERT_EQ(trace_.size(), disk.calls.size());
    for (std::size_t i = 0; i < trace_.size(); ++i) {
      ASSERT_EQ(trace_[i].op, disk.calls[i].op);
      ASSERT_EQ(trace_[i].name, disk.calls[i].name);
    }
  }

  static std::string Bytes(const Outcome& o, const std::string& name) {
    auto it = o.files.find(name);
    return it == o.files.end() ? std::string() : it->second.bytes;
  }
  static bool Exists(const Outcome& o, const std::string& name) { return o.files.count(name) != 0; }

  // Posts whose last call (the pointer file's close) comes before call i.
  std::size_t PostsBefore(std::size_t i) const {
    std::size_t posts = 0;
    for (std::size_t k = 0; k < i; ++k) {
      posts += trace_[k].op == DiskOp::kClose && trace_[k].name == kPointers;
    }
    return posts;
  }

  // The end of the p-th text of this run in the clean MESS.EXT.
  std::size_t TextEnd(std::size_t p) const {
    if (p == 0) return GetParam().files.at(kMess).size();
    const std::size_t first =
        GetParam().pointers_restart ? 0 : CountOf(GetParam().files.at(kPointers));
    const PointerEntry entry = ParsePointerFile(Bytes(clean_, kPointers)).entries.at(first + p - 1);
    return static_cast<std::size_t>(entry.position) - 1 + static_cast<std::size_t>(entry.length);
  }

  // Checks the message files after a run that failed at call i; "" when right.
  std::string CheckMessageFiles(const Outcome& o, std::size_t i) const {
    std::ostringstream why;
    const Scenario& scenario = GetParam();
    const std::string old_mess = scenario.files.at(kMess);
    const std::string old_pointers = scenario.files.at(kPointers);
    const std::string clean_mess = Bytes(clean_, kMess);
    const std::string clean_pointers = Bytes(clean_, kPointers);
    const std::string mess = Bytes(o, kMess);
    const std::size_t posts = PostsBefore(i);

    // MESS.EXT: the old bytes, every completed text, at most the text in hand.
    if (clean_mess.compare(0, mess.size(), mess) != 0)
      why << "MESS.EXT is no prefix of the clean one; ";
    if (mess.size() < TextEnd(posts))
      why << "MESS.EXT lost bytes (" << mess.size() << " < " << TextEnd(posts) << "); ";
    const std::size_t all_posts = PostsBefore(trace_.size());
    if (mess.size() > TextEnd(std::min(posts + 1, all_posts)))
      why << "MESS.EXT holds more than the post in hand; ";

    // MESSPNT.EXT.
    const bool before_any_post = std::none_of(trace_.begin(), trace_.begin() + static_cast<long>(i),
                                              [](const TracedCall& c) { return c.name == kMess; });
    if (before_any_post) {
      if (!Exists(o, kPointers) || Bytes(o, kPointers) != old_pointers)
        why << "MESSPNT.EXT changed before any post; ";
      if (mess != old_mess) why << "MESS.EXT changed before any post; ";
      return why.str();
    }
    // An empty MESS.EXT makes the first post discard the old pointer file.
    const bool may_be_old = scenario.pointers_restart && posts == 0;
    if (!Exists(o, kPointers)) {
      if (!may_be_old) why << "MESSPNT.EXT is gone; ";
      return why.str();
    }
    const std::string pointers = Bytes(o, kPointers);
    if (may_be_old && pointers == old_pointers) return why.str();
    const std::size_t count = static_cast<std::size_t>(std::max<int>(0, CountOf(pointers)));
    const std::size_t first = scenario.pointers_restart ? 0 : CountOf(old_pointers);
    if (count < first + posts || count > first + posts + 1) {
      why << "Count " << count << " for " << posts << " completed posts; ";
    }
    // A pointer file shorter than its Count field reads as Count 0.
    if (count > 0 && pointers.size() < 2 + 8 * count) {
      why << "Count " << count << " exceeds the entries present; ";
    }
    // Every entry (old or new) and every byte written so far matches the clean file.
    const std::string entries = pointers.size() > 2 ? pointers.substr(2) : std::string();
    if (clean_pointers.compare(2, entries.size(), entries) != 0) {
      why << "MESSPNT.EXT entries differ from the clean run; ";
    }
    if (!scenario.pointers_restart &&
        pointers.compare(2, old_pointers.size() - 2, old_pointers, 2) != 0) {
      why << "old MESSPNT.EXT entries changed; ";
    }
    // Each entry counted points at a text that is there.
    for (std::size_t k = first; k < count && 2 + 8 * (k + 1) <= pointers.size(); ++k) {
      const std::size_t p = k - first + 1;
      if (TextEnd(p) > mess.size()) why << "entry " << k + 1 << " points past MESS.EXT; ";
    }
    return why.str();
  }

  Outcome clean_;
  std::vector<std::string> clean_screen_;
  std::vector<std::string> clean_log_;
  std::vector<TracedCall> trace_;
};

TEST_P(FaultInjection, EveryFailureReachesItsEndingAndKeepsWhatWasWritten) {
  const Scenario& scenario = GetParam();
  const std::string fatal_prefix = "*** Unrecoverable Error: ";

  // The lines each file's phase follows: screen and log up to there are kept.
  auto phase_lines = [&](const std::string& name, std::size_t& screen, std::size_t& log) {
    if (name == kConfig) {
      screen = 8;  // the banner and " "
      log = 9;     // the banner, the date line and " "
    } else if (name == kUfo || name == kShips) {
      screen = LinesThrough(clean_screen_, " Digesting " + name);
      log = LinesThrough(clean_log_, " Digesting " + name);
    } else {
      screen = LinesThrough(clean_screen_, " Processing messages in MESS/MESSPNT.EXT");
      log = LinesThrough(clean_log_, " Processing messages in MESS/MESSPNT.EXT");
    }
  };
  const std::string clean_log_bytes = Bytes(clean_, kLog);
  std::size_t last_log_write = 0;
  for (std::size_t i = 0; i < trace_.size(); ++i) {
    if (trace_[i].op == DiskOp::kWrite && trace_[i].name == kLog) last_log_write = i;
  }
  const bool probe_is_first_config_open =
      trace_[2].name == kConfig && trace_[2].mode == OpenMode::kRead;
  ASSERT_TRUE(probe_is_first_config_open);

  std::size_t cases = 0;
  std::map<std::string, std::size_t> by_ending;
  std::vector<std::string> failures;
  for (std::size_t i = 0; i < trace_.size(); ++i) {
    const TracedCall& call = trace_[i];
    std::vector<Fault> variants;
    for (int error : ErrorsFor(call)) {
      variants.push_back(Fault{i, std::nullopt, "", error, 0});
      if (call.op == DiskOp::kWrite && error == 61) {
        variants.push_back(Fault{i, std::nullopt, "", 61, 1});  // one byte stored
        if (call.size > 2) variants.push_back(Fault{i, std::nullopt, "", 61, call.size - 1});
      }
    }
    for (const Fault& fault : variants) {
      ++cases;
      const int e = fault.error;
      std::ostringstream label;
      label << scenario.label << ": call " << i << " " << OpName(call.op) << " " << call.name
            << " error " << e << " kept " << fault.bytes_kept;
      const Outcome o = RunScenario(scenario, {fault});

      // The expected ending.
      enum class Expect { kSame, kMissingConfig, kFatal } expect = Expect::kFatal;
      int number = e;
      const bool probe = call.name == kConfig && (i == 2 || i == 3);
      const bool host_file = call.name == kConfig || call.name == kUfo || call.name == kShips;
      if (call.op == DiskOp::kRemove) {
        expect = Expect::kSame;  // both deletes are ignored
      } else if (probe) {
        // Only a configuration that is not there is the missing-configuration
        // ending; any other failure of its probe is a failure.
        if (call.op == DiskOp::kOpen && e == 53) expect = Expect::kMissingConfig;
      } else if (call.op == DiskOp::kOpen && call.mode == OpenMode::kReadWrite) {
        // Missing: created empty (it exists here, so nothing changes).
        // Refused read-write: opened for reading only.
        if (e == 53 || ((e == 70 || e == 75) && host_file)) {
          expect = Expect::kSame;
        } else if (e == 70 || e == 75) {
          // A message file opened for reading only: its write fails for the
          // reason read-write was refused. A file that is missing as well
          // (the clean run went on to create it) cannot be opened at all:
          // the refusal is reported then too.
          number = e;
        }
      }

      std::string why;
      const std::string& screen = o.result.screen;
      const std::string log = Bytes(o, kLog);
      if (o.open_after != 0) why += "files left open; ";
      for (const std::string& host : {kConfig, kUfo, kShips}) {
        if (Bytes(o, host) != scenario.files.at(host)) why += host + " changed; ";
      }
      if (expect == Expect::kSame) {
        if (o.result.status != 0) why += "status; ";
        if (screen != clean_.result.screen) why += "screen differs from the clean run; ";
        if (log != clean_log_bytes) why += "log differs from the clean run; ";
        if (Bytes(o, kMess) != Bytes(clean_, kMess)) why += "MESS.EXT differs; ";
        const std::string pointers = Bytes(o, kPointers);
        const std::string clean_pointers = Bytes(clean_, kPointers);
        if (CountOf(pointers) != CountOf(clean_pointers) ||
            pointers.compare(0, clean_pointers.size(), clean_pointers) != 0) {
          why += "MESSPNT.EXT differs; ";
        }
        if (call.op == DiskOp::kRemove)
          ++by_ending["ignored"];
        else
          ++by_ending["recovered"];
      } else if (expect == Expect::kMissingConfig) {
        ++by_ending["missing configuration"];
        const std::string want_screen = ScreenPrefix(clean_screen_, 8,
                                                     {" Jump Gate configuration does not exist,",
                                                      " no reasons to run TAMOR", " ", Dashes()});
        const std::string want_log =
            JoinLines(clean_log_, 9, "\r\n") +
            " Jump Gate configuration does not exist,\r\n no reasons to run TAMOR\r\n";
        if (o.result.status != 0) why += "status; ";
        if (screen != want_screen) why += "screen is not the missing-configuration ending; ";
        if (log != want_log) why += "log is not the missing-configuration log; ";
        if (Bytes(o, kMess) != scenario.files.at(kMess) ||
            Bytes(o, kPointers) != scenario.files.at(kPointers)) {
          why += "message files touched; ";
        }
      } else {
        ++by_ending["fatal"];
        const std::string fatal = ExpectedFatalLine(number);
        if (o.result.status != 1) why += "status " + std::to_string(o.result.status) + "; ";
        std::string want_screen;
        std::string want_log;
        if (call.name == kLog && call.op == DiskOp::kOpen) {
          want_screen = ScreenPrefix(clean_screen_, 0, {fatal, " ", Dashes()});
          if (Exists(o, kLog)) why += "a log exists; ";
        } else if (call.name == kLog && (call.op == DiskOp::kClose || i == last_log_write)) {
          // EndRun completing the log: the closing lines come first.
          want_screen = clean_.result.screen + fatal + "\n";
          want_log =
              call.op == DiskOp::kClose
                  ? clean_log_bytes
                  : clean_log_bytes.substr(0, call.offset + std::min(fault.bytes_kept, call.size));
        } else if (call.name == kLog) {
          // The log's lines go to the disk before the posts.
          std::size_t screen_lines = 0, log_lines = 0;
          phase_lines(kMess, screen_lines, log_lines);
          want_screen = ScreenPrefix(clean_screen_, screen_lines, {fatal, " ", Dashes()});
          want_log = clean_log_bytes.substr(0, call.offset + std::min(fault.bytes_kept, call.size));
        } else {
          std::size_t screen_lines = 0, log_lines = 0;
          phase_lines(call.name, screen_lines, log_lines);
          want_screen = ScreenPrefix(clean_screen_, screen_lines, {fatal, " ", Dashes()});
          want_log = JoinLines(clean_log_, log_lines, "\r\n");
        }
        if (screen != want_screen) why += "screen; ";
        if (call.name != kLog || call.op != DiskOp::kOpen) {
          if (log != want_log) why += "log holds other lines than those before the failure; ";
        }
        why += CheckMessageFiles(o, i);
      }
      if (!why.empty()) failures.push_back(label.str() + ": " + why);
    }
  }

  std::cout << "[ fault cases ] " << scenario.label << ": " << trace_.size() << " disk calls, "
            << cases << " injected-fault runs;";
  for (const auto& [ending, n] : by_ending) std::cout << " " << ending << " " << n << ",";
  std::cout << " failed checks " << failures.size() << "\n";
  RecordProperty("injected_fault_cases", static_cast<int>(cases));
  for (std::size_t k = 0; k < failures.size() && k < 25; ++k) ADD_FAILURE() << failures[k];
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << cases << " cases failed";
}

INSTANTIATE_TEST_SUITE_P(GameDirectories, FaultInjection, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& param) {
                           return std::string(param.param.label);
                         });

}  // namespace
}  // namespace tamor::testing
