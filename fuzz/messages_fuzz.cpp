// tamor-messages on arbitrary game directories in the in-memory disk (the
// input as run_fuzz takes it): the queue reader and the check, the text
// listing and the JSON document, the preview in both forms and the map of
// its run, all in memory. Each ends with its status, the JSON document is
// valid and says what the text says, the findings stay within their
// bounds, the map is a whole SVG document, and no file is changed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "command_on_fuzzed_disk.h"
#include "run_input.h"
#include "support/fake_disk.h"
#include "support/run_harness.h"
#include "tamor_messages/json_rendering.h"
#include "tamor_messages/listed_texts.h"
#include "tamor_messages/preview.h"
#include "tamor_messages/preview_disk.h"
#include "tamor_messages/queue_check.h"
#include "tamor_messages/queue_command.h"
#include "tamor_messages/report_output.h"
#include "tamor_messages/sighting_map.h"
#include "tamor_messages/text_rendering.h"

namespace {

namespace inspector = tamor::tamor_messages;
using tamor::testing::FakeDisk;

[[noreturn]] void Fail(const std::string& why, const std::string& report = "") {
  tamor::fuzzing::FailWith("messages_fuzz", why, report);
}

using tamor::fuzzing::Report;

Report Inspect(FakeDisk& disk, const std::vector<std::string>& args) {
  return tamor::fuzzing::Inspect("messages_fuzz", disk, args);
}

// The document, or a failure when it is no valid JSON.
nlohmann::json Document(const Report& r) {
  nlohmann::json doc = nlohmann::json::parse(r.out, nullptr, false);
  if (doc.is_discarded()) Fail("not valid JSON", r.out);
  if (!doc.is_object() || !doc.contains("exit_status") || doc["exit_status"] != r.status) {
    Fail("the document's exit_status is not the status " + std::to_string(r.status), r.out);
  }
  return doc;
}

void CheckFindings(const std::vector<inspector::Finding>& findings) {
  std::map<inspector::FindingKind, std::size_t> listed;
  for (const inspector::Finding& f : findings) {
    if (f.not_listed == 0 && ++listed[f.kind] > inspector::kFindingsListedPerKind) {
      Fail("more findings of a kind listed than the bound: " + f.message);
    }
    for (const int e : f.entries) {
      if (e < 1 || static_cast<std::size_t>(e) > 32767) Fail("a finding names entry " + f.message);
    }
    if (f.message.empty()) Fail("a finding without its line");
  }
}

// A whole SVG document of printable text.
void CheckMap(const std::string& svg) {
  if (svg.rfind("<?xml", 0) != 0 || svg.size() < 7 || svg.compare(svg.size() - 7, 7, "</svg>\n")) {
    Fail("the map is no whole SVG document", svg);
  }
  for (const char c : svg) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 32 && b != '\n' && b != '\t') || b > 126)
      Fail("a raw control or 8-bit byte in the map", svg);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tamor::fuzzing::GameFiles input = tamor::fuzzing::DecodeInput(data, size);
  FakeDisk disk;
  tamor::fuzzing::PutFiles(input, disk);
  const std::map<std::string, tamor::testing::FakeFile> before = disk.files;

  // The reader and the check.
  inspector::Queue queue;
  try {
    queue = tamor::ReadQueueFiles(disk, "G\\");
  } catch (const tamor::RunError&) {
    Fail("the in-memory queue cannot be read");
  }
  const std::vector<inspector::Finding> findings = inspector::CheckQueue(queue);
  CheckFindings(findings);

  // The listing as text and as JSON: the same status, the same findings.
  const Report text = Inspect(disk, {"g"});
  const int expected = findings.empty() ? 0 : 1;
  if (text.status != expected || !text.err.empty())
    Fail("the listing's status", text.out + text.err);
  const Report js = Inspect(disk, {"--json", "g"});
  if (js.status != expected) Fail("the JSON listing's status", js.out);
  const nlohmann::json doc = Document(js);
  if (doc["check"]["findings"].size() != findings.size() ||
      doc["check"]["consistent"] != findings.empty()) {
    Fail("the document's findings are not the check's", js.out);
  }
  const Report race = Inspect(disk, {"--race", "3", "g"});
  if (race.status != expected) Fail("the status with --race", race.out);

  // The preview once, its map in memory, and its two reports of that run.
  {
    inspector::PreviewDisk view(disk);
    tamor::testing::FixedClock clock;
    inspector::PreviewResult p;
    try {
      p = inspector::RunPreview(view, disk, clock, "g");
    } catch (const tamor::RunError&) {
      Fail("the preview cannot read the queue");
    }
    if (p.run.tables) CheckMap(inspector::SightingMapSvg(p.game_dir, *p.run.tables));
    const int status = p.run.ending == tamor::Ending::kFatal ? 1 : 0;
    for (const bool json : {false, true}) {
      std::ostringstream out;
      inspector::StreamOutput output(out);
      tamor::StoredTexts texts(view, p.queue_after.text_file);
      try {
        if (json) {
          inspector::WritePreviewJson(output, p, "g", texts, std::nullopt, status);
        } else {
          inspector::PrintPreview(output, p, "g", texts, std::nullopt);
        }
      } catch (const tamor::RunError&) {
        Fail("the preview's report failed", out.str());
      }
      if (!output.Finish()) Fail("the preview's report failed", out.str());
      if (json) Document({out.str(), "", status});
    }
  }

  if (disk.files.size() != before.size()) Fail("a file created or deleted");
  for (const auto& [name, file] : before) {
    if (disk.files.at(name).bytes != file.bytes) Fail(name + " changed");
  }
  return 0;
}
