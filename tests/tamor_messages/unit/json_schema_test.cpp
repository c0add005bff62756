// Every shape of tamor-messages' JSON document against the one schema,
// docs/tamor-messages.schema.json, through a checker of the part of JSON
// Schema it uses; and each member of one type wherever it stands.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "support/fake_disk.h"
#include "support/host_records.h"
#include "support/run_harness.h"
#include "support/tamor_messages_expected.h"
#include "support/temp_files.h"

namespace tamor::tamor_messages {
namespace {

using json = nlohmann::json;
using tamor::testing::FakeDisk;
using tamor::testing::FaultOn;
using tamor::testing::Int16Bytes;
using tamor::testing::MessagePointer;
using namespace tamor::testing::tamor_messages;

// Documents are produced by running the command on an in-memory disk, one for each shape the
// output can take, and are held against the schema file from the source tree. The checker walks
// schema and document side by side, asks for the type name given here, and collects problems with
// their path instead of stopping at the first. A second walk gathers the types seen under each
// member name across all documents, which the schema alone would not compare. Both results are
// judged in the one test at the end.
std::string TypeOf(const json& value) {
  if (value.is_null()) return "null";
  if (value.is_boolean()) return "boolean";
  // Asked before is_number, which is true for integers as well. A value written as 1.0 is parsed
  // as a floating-point number and so counts as "number".
  if (value.is_number_integer()) return "integer";
  if (value.is_number()) return "number";
  if (value.is_string()) return "string";
  if (value.is_array()) return "array";
  return "object";
}

// The keywords the schema uses: $ref (into $defs), oneOf, const, enum,
// type, properties, required, additionalProperties (false or a schema),
// items. Each problem found is added to `problems` with where it is.
class SchemaChecker {
 public:
  // The schema is kept whole, because each $ref is looked up from its root, however deep the walk
  // has come.
  explicit SchemaChecker(json schema) : root_(std::move(schema)) {}

  // An empty result means that the document fits. Paths start at "$", so a problem in the first
  // entry is reported at "$.entries[0]".
  std::vector<std::string> Check(const json& document) const {
    std::vector<std::string> problems;
    Check(root_, document, "$", problems);
    return problems;
  }

 private:
  // Turns "#/$defs/x" into the member x of the root's $defs and returns any other schema as it is.
  // One step is followed, and keywords beside a $ref are not looked at. The result refers into the
  // stored schema or the argument and is not a copy.
  const json& Resolve(const json& schema) const {
    if (!schema.contains("$ref")) return schema;
    const std::string ref = schema.at("$ref");
    const std::string prefix = "#/$defs/";
    EXPECT_TRUE(ref.starts_with(prefix)) << ref;
    return root_.at("$defs").at(ref.substr(prefix.size()));
  }

  void Check(const json& schema_or_ref, const json& value, const std::string& at,
             std::vector<std::string>& problems) const {
    const json& schema = Resolve(schema_or_ref);
    if (schema.contains("oneOf")) {
      // Exactly one option has to match. Each is tried with a list of its own, so the complaints
      // of options that were not meant do not count against the document. They are passed on only
      // when none matched, to show why; with two matches the count alone is reported.
      int matched = 0;
      std::vector<std::string> each;
      for (const json& option : schema.at("oneOf")) {
        std::vector<std::string> found;
        Check(option, value, at, found);
        if (found.empty()) ++matched;
        each.insert(each.end(), found.begin(), found.end());
      }
      if (matched != 1) {
        problems.push_back(at + ": " + std::to_string(matched) + " of oneOf match");
        if (matched == 0) problems.insert(problems.end(), each.begin(), each.end());
      }
    }
    if (schema.contains("const") && value != schema.at("const")) {
      problems.push_back(at + ": not " + schema.at("const").dump());
    }
    if (schema.contains("enum")) {
      bool any = false;
      for (const json& v : schema.at("enum")) any = any || v == value;
      if (!any) problems.push_back(at + ": " + value.dump() + " not in the enum");
    }
    if (schema.contains("type")) {
      // The keyword may hold one name or a list such as ["string", "null"]; both become a list,
      // and one fitting name is enough.
      const json& type = schema.at("type");
      const std::vector<std::string> types =
          type.is_array() ? type.get<std::vector<std::string>>()
                          : std::vector<std::string>{type.get<std::string>()};
      const std::string actual = TypeOf(value);
      bool fits = false;
      for (const std::string& t : types) {
        // An integer satisfies "number", but a number with a fraction does not satisfy "integer".
        fits = fits || t == actual || (t == "number" && actual == "integer");
      }
      if (!fits) {
        problems.push_back(at + ": a " + actual + ", not " + type.dump());
        // With the wrong type, the checks of members and items would only add problems that follow
        // from this one.
        return;
      }
    }
    if (value.is_object()) {
      // A schema without the keyword gives an empty object, so each member then falls to
      // additionalProperties.
      const json properties = schema.value("properties", json::object());
      for (const std::string& name : schema.value("required", std::vector<std::string>{})) {
        if (!value.contains(name)) problems.push_back(at + ": no \"" + name + "\"");
      }
      for (const auto& [name, member] : value.items()) {
        const std::string where = at + "." + name;
        if (properties.contains(name)) {
          Check(properties.at(name), member, where, problems);
        } else if (schema.contains("additionalProperties")) {
          // False forbids members that are not listed, true allows them, and a schema is applied
          // to each of them. Without the keyword they pass unchecked.
          const json& extra = schema.at("additionalProperties");
          if (extra.is_boolean()) {
            if (!extra.get<bool>()) problems.push_back(where + ": a member the schema has not");
          } else {
            Check(extra, member, where, problems);
          }
        }
      }
    }
    if (value.is_array() && schema.contains("items")) {
      for (std::size_t k = 0; k < value.size(); ++k) {
        Check(schema.at("items"), value[k], at + "[" + std::to_string(k) + "]", problems);
      }
    }
  }

  // Not changed after construction; the references used during a check point into it.
  json root_;
};

// The JSON type of every member, by name, over all documents (null, a value
// that is not there, apart).
void CollectTypes(const json& value, std::map<std::string, std::set<std::string>>& types) {
  if (value.is_object()) {
    for (const auto& [name, member] : value.items()) {
      // entries_for_race is keyed by race: its keys are data, not members.
      if (!member.is_null()) types[name].insert(TypeOf(member));
      // The type of entries_for_race itself is recorded, but the walk does not go into it.
      if (name != "entries_for_race") CollectTypes(member, types);
    }
  } else if (value.is_array()) {
    // Elements have no name and so no type is recorded for them; the walk goes on to the members
    // inside them.
    for (const json& element : value) CollectTypes(element, types);
  }
}

// The preparation is a plain function pointer, so a lambda in the table must not capture anything.
struct Document {
  const char* what;
  std::vector<std::string> args;
  void (*prepare)(FakeDisk& disk);
};

// Two runs on the same game queue the same messages twice, which gives the listing something to
// find and the removal a last run to take away.
void SampleAfterTwoRuns(FakeDisk& disk) {
  PutSampleGame(disk);
  ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
  ASSERT_EQ(tamor::testing::RunOn(disk, "g").status, 0);
}

TEST(JsonSchema, EveryDocumentShapeFitsTheSchemaAndEachMemberHasOneType) {
  const json schema = json::parse(tamor::testing::ReadFile(
      (std::filesystem::path(TAMOR_SOURCE_DIR) / "docs" / "tamor-messages.schema.json").string()));
  const SchemaChecker checker(schema);
  const Document documents[] = {
      {"a listing with findings", {"--json", "g"}, &SampleAfterTwoRuns},
      {"a listing for a race", {"--json", "--race", "3", "g"}, &SampleAfterTwoRuns},
      {"a listing of entries that name one text, and no race",
       {"--json", "g"},
       [](FakeDisk& d) {
         // The first two entries both name position 1, length 3, the text "abc"; the third is for
         // race 0 and has length 0.
         d.files["G\\MESSPNT.EXT"].bytes = Int16Bytes(3) + MessagePointer(2, 1, 3) +
                                           MessagePointer(2, 1, 3) + MessagePointer(0, 1, 0);
         d.files["G\\MESS.EXT"].bytes = "abc";
       }},
      {"a listing without files", {"--json", "g"}, [](FakeDisk&) {}},
      {"one game that cannot be read",
       {"--json", "g"},
       [](FakeDisk& d) {
         PutSampleGame(d);
         // The file is there with a count of 0, so the failure comes from the fault set next and
         // not from a missing file.
         d.files["G\\MESSPNT.EXT"].bytes = Int16Bytes(0);
         d.faults.push_back(FaultOn(DiskOp::kOpen, "MESSPNT.EXT", 70));
       }},
      {"several games, one that cannot be read",
       {"--json", "g", "h", "e"},
       [](FakeDisk& d) {
         SampleAfterTwoRuns(d);
         d.files["H\\MESSPNT.EXT"].bytes = Int16Bytes(0);
         // The fault names the directory too, so g is still read while h fails; e has no files at
         // all. One document thus holds all three outcomes.
         d.faults.push_back(FaultOn(DiskOp::kOpen, "H\\MESSPNT.EXT", 70));
       }},
      {"several games for a race", {"--json", "--race", "2", "g", "e"}, &SampleAfterTwoRuns},
      {"a preview", {"--preview", "--json", "g"}, &SampleAfterTwoRuns},
      {"a preview for a race", {"--preview", "--json", "--race", "7", "g"}, &SampleAfterTwoRuns},
      {"a preview of a fatal run",
       {"--preview", "--json", "g"},
       [](FakeDisk& d) {
         PutSampleGame(d);
         d.faults.push_back(FaultOn(DiskOp::kRead, "UFO.HST", 57));
       }},
      {"a preview without configuration",
       {"--preview", "--json", "g"},
       [](FakeDisk& d) { PutSampleGame(d); }},
      {"a removal shown", {"--remove-last-run", "--json", "g"}, &SampleAfterTwoRuns},
      {"a removal applied", {"--remove-last-run", "--apply", "--json", "g"}, &SampleAfterTwoRuns},
      {"a removal refused",
       {"--remove-last-run", "--apply", "--json", "g"},
       [](FakeDisk& d) {
         // One run only, where the other removals have two, and with --apply this has to give the
         // refusal's shape.
         PutSampleGame(d);
         ASSERT_EQ(tamor::testing::RunOn(d, "g").status, 0);
       }},
      {"a removal of nothing", {"--remove-last-run", "--json", "g"}, [](FakeDisk&) {}},
  };
  // Stands outside the loop so that a member that is a string in one document and an integer in
  // another is noticed.
  std::map<std::string, std::set<std::string>> types;
  for (const Document& d : documents) {
    SCOPED_TRACE(d.what);
    FakeDisk disk;
    d.prepare(disk);
    // The configuration can be taken away only after the preparation has filled the disk.
    if (std::string(d.what) == "a preview without configuration")
      disk.files.erase("G\\JGCONFIG.HST");
    const Result r = Inspect(disk, d.args);
    // Parsing throws on invalid text, so it is tested first and the output is shown instead.
    ASSERT_TRUE(json::accept(r.out)) << r.out << r.err;
    const json document = json::parse(r.out);
    // Compared with an empty list, and not merely tested for emptiness, so that a failure prints
    // each problem with its path.
    EXPECT_EQ(checker.Check(document), std::vector<std::string>{}) << r.out;
    EXPECT_EQ(document.at("format_version"), 1);
    // The document repeats the status of the process, also where the command failed.
    EXPECT_EQ(document.at("exit_status"), r.status);
    CollectTypes(document, types);
  }
  for (const auto& [name, kinds] : types) {
    EXPECT_EQ(kinds.size(), 1U) << "\"" << name << "\" is of more than one type";
  }
  // The schema is no blind yes: a document of another shape fails it.
  EXPECT_FALSE(checker.Check(json{{"format_version", 1}, {"game_dir", "g"}}).empty());
  // The root must be an object; an empty array has no members that could be found wrong, so it is
  // its type that has to be refused.
  EXPECT_FALSE(checker.Check(json::array()).empty());
}

}  // namespace
}  // namespace tamor::tamor_messages
