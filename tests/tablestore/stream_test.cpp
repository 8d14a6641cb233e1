/*
 * Exercises the memory and disk streams and the registry that names memory streams. It covers
 * bounds on reads and writes, growth on write, the name syntax and lookup, disk open modes, and
 * stamps that change with each change. The disk cases work in a temporary directory made for each
 * test.
 */
#include "tablestore/file/stream.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace dlr::store {
namespace {

TEST(StoreStreamTest, MemoryStreamReadsOnlyWhatItHoldsAndGrowsOnWrite) {
  TMemoryStream m;
  const std::vector<std::uint8_t> data = {1, 2, 3};
  // Writing 3 bytes at offset 2 of an empty stream fills the gap with zeros, giving size 5.
  ASSERT_TRUE(m.WriteAt(2, data));
  EXPECT_EQ(m.Bytes(), (std::vector<std::uint8_t>{0, 0, 1, 2, 3}));
  std::vector<std::uint8_t> out(3);
  EXPECT_TRUE(m.ReadAt(2, out));
  EXPECT_EQ(out, data);
  // Offset 3 plus 3 bytes needs 6 of the 5 bytes held; a short read fails rather than returning
  // part.
  EXPECT_FALSE(m.ReadAt(3, out));   // runs past the end
  EXPECT_FALSE(m.ReadAt(-1, out));  // before the start
  // The largest offset must fail too, although offset plus length does not fit in an int64 here.
  EXPECT_FALSE(m.ReadAt(std::numeric_limits<std::int64_t>::max(), out));
  EXPECT_FALSE(m.WriteAt(-1, data));
  ASSERT_TRUE(m.Truncate(1));
  EXPECT_EQ(m.Size(), 1);
  TMemoryStream empty;
  // An empty read at offset 0 of an empty stream is within bounds and succeeds.
  EXPECT_TRUE(empty.ReadAt(0, std::span<std::uint8_t>()));  // nothing to read is no fault
}

TEST(StoreStreamTest, RegistryNamesAreColonAndHexAndFindOnlyWhatIsRegistered) {
  TMemoryStreams registry;
  TMemoryStream a;
  TMemoryStream b;
  const auto name_a = registry.Register(a);
  const auto name_b = registry.Register(b);
  // Names are a colon and a counter starting at 1.
  EXPECT_EQ(name_a, ":1");
  EXPECT_EQ(name_b, ":2");
  EXPECT_EQ(registry.Find(name_a), &a);
  // Lookup reads the number after the colon as a value, so a leading zero names the same stream.
  EXPECT_EQ(registry.Find(":02"), &b);
  EXPECT_EQ(registry.Find(":3"), nullptr);
  registry.Unregister(name_a);
  EXPECT_EQ(registry.Find(name_a), nullptr);
  // The counter keeps rising after Unregister, so a re-registered stream gets a new name.
  EXPECT_EQ(registry.Register(a), ":3");  // never reused

  // Refused: empty, a bare colon, no colon, non-hex letters, a space on either side, and seventeen
  // digits.
  for (const char* bad : {"", ":", "1", ":xyz", ": 1", ":1 ", ":11111111111111111"}) {
    EXPECT_FALSE(TMemoryStreams::IsMemoryName(bad)) << bad;
    EXPECT_EQ(registry.Find(bad), nullptr) << bad;
  }
  // Hex letters of either case are accepted.
  EXPECT_TRUE(TMemoryStreams::IsMemoryName(":aBc0"));
}

TEST(StoreStreamTest, DiskStreamReportsShortReadsAndRefusesWritesWhenReadOnly) {
  const dlr::testing::TempDir temp("dlr-stream");
  const auto& dir = temp.path();
  const auto path = (dir / "f.bin").string();
  {
    // The block closes this stream before the same path is opened again below.
    auto s = TDiskStream::Open(path, TDiskStream::Access::CreateNew);
    ASSERT_TRUE(s);
    const std::vector<std::uint8_t> data = {9, 8, 7, 6};
    EXPECT_TRUE(s->WriteAt(0, data));
    EXPECT_EQ(s->Size(), 4);
    EXPECT_TRUE(s->Flush());
  }
  // CreateNew fails on an existing file instead of overwriting it.
  EXPECT_EQ(TDiskStream::Open(path, TDiskStream::Access::CreateNew), nullptr);  // exists
  auto r = TDiskStream::Open(path, TDiskStream::Access::ReadOnly);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->Writable());
  std::vector<std::uint8_t> out(4);
  EXPECT_TRUE(r->ReadAt(0, out));
  EXPECT_EQ(out, (std::vector<std::uint8_t>{9, 8, 7, 6}));
  EXPECT_FALSE(r->ReadAt(1, out));
  EXPECT_FALSE(r->WriteAt(0, out));
  // A directory cannot be opened as a stream, and ReadWrite does not create a missing file.
  EXPECT_EQ(TDiskStream::Open(dir.string(), TDiskStream::Access::ReadOnly), nullptr);
  EXPECT_EQ(TDiskStream::Open((dir / "missing").string(), TDiskStream::Access::ReadWrite), nullptr);
}

TEST(StoreStreamTest, StampsChangeWithEveryMarkedChange) {
  TMemoryStream m;
  const auto before = m.Stamp();
  ASSERT_TRUE(m.WriteAt(0, std::vector<std::uint8_t>{1}));
  const auto after_write = m.Stamp();
  EXPECT_NE(after_write, before);
  EXPECT_EQ(m.Stamp(), after_write);                        // looking changes nothing
  ASSERT_TRUE(m.WriteAt(0, std::vector<std::uint8_t>{2}));  // same size, still a new stamp
  EXPECT_NE(m.Stamp(), after_write);

  const dlr::testing::TempDir temp("dlr-stamp");
  const auto& dir = temp.path();
  auto d = TDiskStream::Open((dir / "f.bin").string(), TDiskStream::Access::CreateNew);
  ASSERT_TRUE(d);
  // Writes in quick succession that keep the size: only the marked time tells them apart.
  std::vector<TStreamStamp> seen;
  for (std::uint8_t i = 0; i < 20; ++i) {
    ASSERT_TRUE(d->WriteAt(0, std::vector<std::uint8_t>{i}));
    // Every write keeps the size at 1, so each stamp is taken after MarkChanged.
    ASSERT_TRUE(d->MarkChanged());
    seen.push_back(d->Stamp());
    EXPECT_EQ(seen.back().Size, 1);
  }
  // Each stamp must differ from the one before it.
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_NE(seen[i], seen[i - 1]) << i;
}

}  // namespace
}  // namespace dlr::store
