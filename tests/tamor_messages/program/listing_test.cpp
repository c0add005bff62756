// tamor-messages as a program on every system: the listing of the sample
// game after a real run of tamor, and the game directory left as it was;
// reports of every size through a real pipe, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/fake_disk.h"
#include "support/host_records.h"
#include "support/process.h"
#include "support/tamor_messages_expected.h"

namespace tamor::tamor_messages {
namespace {

namespace fs = std::filesystem;
using namespace tamor::testing::tamor_messages;

TEST(TamorMessages, ListsTheSampleGameAfterARun) {
  Scratch scratch;
  const fs::path game = CopySampleGame(scratch.work() / "sample_game");
  ASSERT_EQ(scratch.Run(TAMOR_BINARY, {"sample_game"}).status, 0);
  const auto before = Snapshot(scratch.work());

  const Result r = scratch.Run(TAMOR_MESSAGES_BINARY, {"sample_game"});
  EXPECT_EQ(r.out, AsWritten(ExpectedListing(GivenDir("sample_game"), SampleGameMessages())));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(Snapshot(scratch.work()) == before) << "tamor-messages changed the game directory";
}

// A queue of `texts` (decoded), one entry each, one after another, each for
// a race that its first character chooses.
struct QueueFiles {
  std::string pointer, text;
};
QueueFiles QueueOf(const std::vector<std::string>& texts) {
  QueueFiles q;
  q.pointer = tamor::testing::Int16Bytes(static_cast<std::int16_t>(texts.size()));
  for (std::size_t k = 0; k < texts.size(); ++k) {
    const auto race = static_cast<std::int16_t>(1 + static_cast<unsigned char>(texts[k][0]) % 11);
    q.pointer += tamor::testing::MessagePointer(race, static_cast<std::int32_t>(q.text.size() + 1),
                                                static_cast<std::int16_t>(texts[k].size()));
    q.text += Stored(texts[k]);
  }
  return q;
}

// The report of `args` (the game directory last) in memory, on a FakeDisk.
std::string InMemory(const QueueFiles& q, std::vector<std::string> args) {
  tamor::testing::FakeDisk disk;
  disk.files["GAME\\MESSPNT.EXT"].bytes = q.pointer;
  disk.files["GAME\\MESS.EXT"].bytes = q.text;
  args.push_back("game");
  return Inspect(disk, args).out;
}

TEST(TamorMessages, ReportsOfEverySizeReachAPipeByteForByte) {
  struct Case {
    std::string what;
    QueueFiles queue;
    std::vector<std::string> options;
  };
  std::vector<Case> cases;
  // Reports of 32 KiB and 64 KiB and a byte either side, where the output's
  // buffer fills: texts of 30,000 bytes and one whose length makes the size.
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"--json"}}) {
    for (const std::size_t size : {std::size_t{32768}, std::size_t{65536}}) {
      std::vector<std::string> texts(size / 30000, std::string(30000, 'a'));
      texts.push_back("b");
      const std::size_t base = InMemory(QueueOf(texts), options).size();
      ASSERT_LT(base, size - 1);
      for (const std::size_t wanted : {size - 1, size, size + 1}) {
        // The last text's length, found in a few steps (its digits count too).
        std::size_t got = base;
        for (int step = 0; step < 5 && got != wanted; ++step) {
          texts.back().resize(texts.back().size() + wanted - got, 'b');
          got = InMemory(QueueOf(texts), options).size();
        }
        cases.push_back({std::to_string(wanted) + " bytes" + (options.empty() ? "" : ", JSON"),
                         QueueOf(texts), options});
        ASSERT_EQ(got, wanted) << cases.back().what;
      }
    }
  }
  // 8,000 messages queued twice: a listing of 800 KB, and one write of the
  // JSON's check beyond the whole buffer (16,000 entry numbers).
  std::vector<std::string> twice;
  for (int k = 0; k < 8000; ++k) {
    twice.push_back(std::string{static_cast<char>('a' + k % 26),
                                static_cast<char>('a' + k / 26 % 26),
                                static_cast<char>('a' + k / 676)});
  }
  const std::vector<std::string> once = twice;
  twice.insert(twice.end(), once.begin(), once.end());
  ASSERT_NE(InMemory(QueueOf(twice), {}).find("\nentries 8001-16000 repeat entries 1-8000: "),
            std::string::npos);
  cases.push_back({"16,000 entries", QueueOf(twice), {}});
  cases.push_back({"16,000 entries, JSON", QueueOf(twice), {"--json"}});

  for (const Case& c : cases) {
    Scratch scratch;
    fs::create_directory(scratch.work() / "game");
    tamor::testing::WriteFile((scratch.work() / "game" / "messpnt.ext").string(), c.queue.pointer);
    tamor::testing::WriteFile((scratch.work() / "game" / "mess.ext").string(), c.queue.text);
    std::vector<std::string> args = c.options;
    args.push_back("game");
    const tamor::testing::ProcessResult r =
        tamor::testing::RunProgram(TAMOR_MESSAGES_BINARY, args, scratch.work().string());
    EXPECT_FALSE(r.timed_out) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
    const std::string expected = AsWritten(InMemory(c.queue, c.options));
    EXPECT_EQ(r.out.size(), expected.size()) << c.what;
    EXPECT_TRUE(r.out == expected) << c.what << ": the bytes differ";
    if (!c.options.empty()) {
      EXPECT_TRUE(nlohmann::json::accept(r.out)) << c.what << ": not valid JSON";
    }
  }
}

// The real program's options as the system's getopt_long reads them: the
// problems in GNU's words, byte for byte, and abbreviations taken.
TEST(TamorMessages, OptionsAreReadAsGnuToolsReadThem) {
  Scratch scratch;
  CopySampleGame(scratch.work() / "sample_game");
  const std::string try_help = "Try 'tamor-messages --help' for more information.\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"--ra"}, 2, "tamor-messages: option '--race' requires an argument\n" + try_help},
      {{"--lis", "sample_game"}, 2, "tamor-messages: unrecognized option '--lis'\n" + try_help},
      {{"--r", "3", "sample_game"},
       2,
       "tamor-messages: option '--r' is ambiguous; possibilities: '--remove-last-run' "
       "'--race'\n" +
           try_help},
      {{"--json=1", "sample_game"},
       2,
       "tamor-messages: option '--json' doesn't allow an argument\n" + try_help},
      {{"-x", "sample_game"}, 2, "tamor-messages: invalid option -- 'x'\n" + try_help},
      {{"sample_game", "--race", "12"},
       2,
       "tamor-messages: --race needs a race number from 1 to 11, not \"12\"\n" + try_help},
      {{"--ra", "3", "sample_game"}, 0, ""},
      {{"sample_game", "--rac=3", "--js"}, 0, ""},
      {{"--", "sample_game"}, 0, ""},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& a : c.args) label += "[" + a + "]";
    SCOPED_TRACE(label);
    const Result r = scratch.Run(TAMOR_MESSAGES_BINARY, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, AsWritten(c.err));
    if (c.status == 2) {
      EXPECT_EQ(r.out, "");
    }
  }
  // An abbreviation is the option itself: the same report.
  EXPECT_EQ(scratch.Run(TAMOR_MESSAGES_BINARY, {"--ra", "3", "--js", "sample_game"}).out,
            scratch.Run(TAMOR_MESSAGES_BINARY, {"--race=3", "--json", "sample_game"}).out);
}

}  // namespace
}  // namespace tamor::tamor_messages
