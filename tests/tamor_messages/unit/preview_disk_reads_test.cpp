// The preview's in-memory view of a file: a read anywhere gives the bytes
// underneath where nothing was written, the written bytes where something
// was, and nothing past the end, whatever runs lie before or after it.
#include <gtest/gtest.h>

#include <string>

#include "support/fake_disk.h"
#include "tamor_messages/preview_disk.h"

namespace tamor::tamor_messages {
namespace {

using tamor::testing::FakeDisk;

TEST(PreviewDiskReads, EveryRangeReadsAsTheFileWouldRead) {
  FakeDisk under;
  std::string base(100, '.');
  for (std::size_t k = 0; k < base.size(); ++k) base[k] = static_cast<char>('a' + k % 26);
  under.files["G\\MESSPNT.EXT"].bytes = base;
  PreviewDisk view(under);
  const Disk::Handle h = view.Open("G\\MESSPNT.EXT", OpenMode::kReadWrite);
  // Two runs written apart, as a post writes Count and then an entry.
  const unsigned char count[] = {'C', 'C'};
  const unsigned char entry[] = {'E', 'E', 'E', 'E', 'E', 'E', 'E', 'E'};
  view.WriteAt(h, 0, count, sizeof count);
  view.WriteAt(h, 100, entry, sizeof entry);
  std::string expected = "CC" + base.substr(2) + "EEEEEEEE";
  for (std::size_t offset = 0; offset <= expected.size() + 1; ++offset) {
    for (const std::size_t n : {std::size_t{1}, std::size_t{7}, std::size_t{200}}) {
      std::string got(n, '?');
      const std::size_t read =
          view.ReadAt(h, offset, reinterpret_cast<unsigned char*>(got.data()), n);
      got.resize(read);
      EXPECT_EQ(got, offset < expected.size() ? expected.substr(offset, n) : std::string())
          << "offset " << offset << ", " << n << " bytes";
    }
  }
  view.Close(h);
  EXPECT_EQ(under.Bytes("G\\MESSPNT.EXT"), base);
}

}  // namespace
}  // namespace tamor::tamor_messages
