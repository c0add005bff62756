// tamor-messages on queues made to exhaust it: a sparse pointer file whose
// bytes beyond Count run to 2 GiB, an index whose every entry names one long
// text, and entries naming every part of a sparse MESS.EXT. The removal
// reads a bounded part of the file, and the listing's output is bounded.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/host_records.h"
#include "support/process.h"
#include "support/tamor_messages_expected.h"

namespace tamor::tamor_messages {
namespace {

namespace fs = std::filesystem;
using tamor::testing::Int16Bytes;
using tamor::testing::MessagePointer;
using tamor::testing::ProcessResult;
using tamor::testing::ReadFile;
using tamor::testing::RunProgram;
using tamor::testing::WriteFile;
using namespace tamor::testing::tamor_messages;

ProcessResult RunIn(const Scratch& scratch, const std::vector<std::string>& args) {
  return RunProgram(TAMOR_MESSAGES_BINARY, args, scratch.work().string());
}

// A game directory with these two files, MESS.EXT grown to `text_length`
// with a hole when that is longer than `text`.
fs::path MakeQueue(const Scratch& scratch, const std::string& pointers, const std::string& text,
                   std::uint64_t text_length = 0) {
  const fs::path game = scratch.work() / "game";
  fs::create_directory(game);
  WriteFile((game / "messpnt.ext").string(), pointers);
  WriteFile((game / "mess.ext").string(), text);
  if (text_length > text.size()) fs::resize_file(game / "mess.ext", text_length);
  return game;
}

TEST(BoundedQueue, ARemovalRefusesASparsePointerFileWithoutReadingItsHole) {
  Scratch scratch;
  const std::string text = Stored("another program's message");
  const fs::path game = MakeQueue(scratch, Int16Bytes(0), text);
  // Count 0, then 2 GiB that the file system holds as a hole.
  const std::uint64_t hole = std::uint64_t{1} << 31;
  fs::resize_file(game / "messpnt.ext", 2 + hole);
  for (const bool apply : {false, true}) {
    std::vector<std::string> args{"--remove-last-run"};
    if (apply) args.push_back("--apply");
    args.push_back("game");
    const ProcessResult r = RunIn(scratch, args);
    ASSERT_FALSE(r.timed_out) << apply;
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("\nNothing is removed: MESSPNT.EXT holds 2147483648 bytes beyond the "
                         "entries Count claims, more than a post leaves, and they are not what a "
                         "removal cut short leaves\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(fs::file_size(game / "messpnt.ext"), 2 + hole);
    EXPECT_EQ(ReadFile((game / "mess.ext").string()), text);
  }
}

// What a listing of the queue shows, in text and in JSON.
struct Listing {
  ProcessResult text, json;
  nlohmann::json doc;
};

Listing List(const Scratch& scratch) {
  Listing l{RunIn(scratch, {"game"}), RunIn(scratch, {"--json", "game"}), {}};
  EXPECT_FALSE(l.text.timed_out);
  EXPECT_FALSE(l.json.timed_out);
  if (nlohmann::json::accept(l.json.out)) l.doc = nlohmann::json::parse(l.json.out);
  return l;
}

TEST(BoundedQueue, AListingShowsATextOnceHoweverManyEntriesNameIt) {
  // 8,191 entries, a pointer file of 64 KiB, each naming one text of 32,767 bytes.
  Scratch scratch;
  constexpr int kEntries = 8191;
  std::string pointers = Int16Bytes(kEntries);
  for (int k = 0; k < kEntries; ++k) pointers += MessagePointer(1, 1, 32767);
  MakeQueue(scratch, pointers, Stored(std::string(32767, 'x')));
  const Listing l = List(scratch);

  EXPECT_EQ(l.text.status, 1) << l.text.err;  // the texts share bytes
  EXPECT_LT(l.text.out.size(), std::size_t{1} << 20);
  const std::string first = "\nEntry 1: race 1, position 1, length 32767\n    " +
                            std::string(32767, 'x') +
                            "\n\nEntry 2: race 1, position 1, length "
                            "32767: the text of entry 1\n\nEntry 3:";
  EXPECT_NE(l.text.out.find(first), std::string::npos);
  EXPECT_NE(l.text.out.find("\nEntry 8191: race 1, position 1, length 32767: the text of entry "
                            "1\n\nCheck: "),
            std::string::npos);

  EXPECT_EQ(l.json.status, 1) << l.json.err;
  EXPECT_LT(l.json.out.size(), std::size_t{2} << 20);
  ASSERT_EQ(l.doc["entries"].size(), std::size_t{kEntries}) << l.json.out.substr(0, 200);
  EXPECT_EQ(l.doc["entries"][0]["lines"], nlohmann::json::array({std::string(32767, 'x')}));
  for (const std::size_t k : {std::size_t{1}, std::size_t{kEntries - 1}}) {
    EXPECT_EQ(l.doc["entries"][k]["lines"], nullptr) << k;
    EXPECT_EQ(l.doc["entries"][k]["text_of_entry"], 1) << k;
  }
  EXPECT_FALSE(l.doc.contains("entries_texts_left_out"));
}

TEST(BoundedQueue, AListingOfASparseTextFileShowsTextsUpToItsLimitAndCountsTheRest) {
  // 8,191 entries naming the parts of a MESS.EXT of 268 MB that is mostly a hole.
  Scratch scratch;
  constexpr int kEntries = 8191;
  constexpr std::int16_t kLength = 32767;
  std::string pointers = Int16Bytes(kEntries);
  for (int k = 0; k < kEntries; ++k) pointers += MessagePointer(1, 1 + k * kLength, kLength);
  MakeQueue(scratch, pointers, Stored("a"), std::uint64_t{kEntries} * kLength);
  const Listing l = List(scratch);

  // 128 texts make 4 MiB less 128 bytes; the 129th would go beyond.
  EXPECT_EQ(l.text.status, 1) << l.text.err;  // the hole's texts repeat one another
  EXPECT_LT(l.text.out.size(), std::size_t{24} << 20);
  EXPECT_EQ(l.text.out.find(": text left out\n"),
            l.text.out.find("\nEntry 129: race 1, position 4194177, length 32767: text left "
                            "out\n") +
                std::string_view("\nEntry 129: race 1, position 4194177, length 32767").size());
  EXPECT_NE(l.text.out.find("\nEntry 8191: race 1, position 268361731, length 32767: text left "
                            "out\n\nThe texts of 8063 entries are left out: a listing shows "
                            "4194304 bytes of texts at most\n\nCheck: "),
            std::string::npos)
      << l.text.out.substr(l.text.out.size() - std::min<std::size_t>(l.text.out.size(), 400));

  EXPECT_EQ(l.json.status, 1) << l.json.err;
  EXPECT_LT(l.json.out.size(), std::size_t{32} << 20);
  ASSERT_EQ(l.doc["entries"].size(), std::size_t{kEntries});
  EXPECT_TRUE(l.doc["entries"][127]["lines"].is_array());
  EXPECT_EQ(l.doc["entries"][128]["lines"], nullptr);
  EXPECT_EQ(l.doc["entries"][128]["text_left_out"], true);
  EXPECT_EQ(l.doc["entries_texts_left_out"],
            (nlohmann::json{{"entry_count", 8063}, {"listed_text_bytes_at_most", 4194304}}));
}

}  // namespace
}  // namespace tamor::tamor_messages
