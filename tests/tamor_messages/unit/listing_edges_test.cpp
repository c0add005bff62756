// The listing at the edges of what it shows: the codes on either side of
// the printable ones in one line (a blank is itself, a control code its
// number), and a text that ends exactly at the bound of the texts a
// listing shows, with one more byte beyond it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/host_records.h"
#include "support/tamor_messages_expected.h"
#include "tamor_messages/listed_texts.h"

namespace tamor::tamor_messages {
namespace {

using tamor::testing::FakeDisk;
using tamor::testing::Int16Bytes;
using tamor::testing::MessagePointer;
using namespace tamor::testing::tamor_messages;

TEST(ListingEdges, ABlankAndAControlCodeInOneLine) {
  struct Case {
    std::string text;   // as decoded
    std::string shown;  // the listing's line
  };
  const Case cases[] = {
      {" a b ", "     a b "},  // printable codes only
      {std::string("a b\x1f~\x7f", 6), "    a b<31>~<127>"},
      {std::string("\x01 \x00 ", 4) + "!", "    <1> <0> !"},
      {std::string(" \t ~", 4), "     <9> ~"},
      {"~ \x7f", "    ~ <127>"},  // the first code past the printable ones alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    const std::string stored = Stored(c.text);
    FakeDisk disk = QueueOfTexts({c.text});
    const Result r = Inspect(disk, {"g"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nEntry 1: race 1, position 1, length " + std::to_string(stored.size()) +
                         "\n" + c.shown + "\n\nCheck: "),
              std::string::npos)
        << r.out;
  }
}

TEST(ListingEdges, ATextEndingAtTheBoundIsShownAndTheNextByteIsNot) {
  // 128 texts of 32767 bytes, one of 127: a byte short of the bound; then a
  // text of one byte that reaches it, and one more.
  std::string pointers = Int16Bytes(131);
  std::int32_t position = 1;
  const auto add = [&](std::int16_t length) {
    pointers += MessagePointer(1, position, length);
    position += length;
  };
  for (int k = 0; k < 128; ++k) add(32767);
  add(127);
  add(1);
  add(1);
  ASSERT_EQ(static_cast<std::uint64_t>(position - 1), kListedTextBytes + 1);
  FakeDisk disk;
  disk.files["G\\MESS.EXT"].bytes = std::string(kListedTextBytes - 1, 'N') + "NO";
  disk.files["G\\MESSPNT.EXT"].bytes = pointers;
  const Result r = Inspect(disk, {"g"});
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("\nEntry 130: race 1, position 4194304, length 1\n    A\n"
                       "\nEntry 131: race 1, position 4194305, length 1: text left out\n"
                       "\nThe texts of 1 entry are left out: a listing shows 4194304 bytes of "
                       "texts at most\n"),
            std::string::npos)
      << r.out.substr(r.out.size() - std::min<std::size_t>(r.out.size(), 600));
}

}  // namespace
}  // namespace tamor::tamor_messages
