#include "tablestore/file/block_cache.h"

#include <gtest/gtest.h>

#include <numeric>

namespace dlr::store {
namespace {

// Bytes in memory behind a stream that counts the reads reaching it.
class CountingStream final : public TStoreStream {
 public:
  explicit CountingStream(std::vector<std::uint8_t> bytes) : memory_(std::move(bytes)) {}
  std::int64_t Size() const override { return memory_.Size(); }
  bool ReadAt(std::int64_t pos, std::span<std::uint8_t> out) const override {
    ++reads;
    return memory_.ReadAt(pos, out);
  }
  bool WriteAt(std::int64_t pos, std::span<const std::uint8_t> data) override {
    return memory_.WriteAt(pos, data);
  }
  bool Flush() override { return true; }
  bool Truncate(std::int64_t size) override { return memory_.Truncate(size); }
  TStreamStamp Stamp() const override { return memory_.Stamp(); }
  bool MarkChanged() override { return true; }
  std::vector<std::uint8_t>& Bytes() { return memory_.Bytes(); }

  mutable int reads = 0;

 private:
  TMemoryStream memory_;
};

constexpr std::size_t kBlock = TBlockCache::kBlockSize;

std::vector<std::uint8_t> Pattern(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return v;
}

std::vector<std::uint8_t> Read(TBlockCache& cache, const TStoreStream& s, std::int64_t pos,
                               std::size_t n, bool* ok = nullptr) {
  std::vector<std::uint8_t> out(n);
  const bool read = cache.Read(s, s.Size(), pos, out);
  if (ok) *ok = read;
  return out;
}

TEST(BlockCacheTest, ReadsGiveTheStreamsBytesAndRepeatReadsStayInMemory) {
  CountingStream s(Pattern(2 * kBlock + 100));
  const auto& bytes = s.Bytes();
  TBlockCache cache;
  struct Case {
    std::int64_t pos;
    std::size_t n;
  };
  // Within a block, across a boundary, the short last block, a whole block (read directly).
  const Case cases[] = {{5, 10}, {kBlock - 3, 9}, {2 * kBlock + 90, 10}, {0, kBlock}, {1, 0}};
  for (const auto& c : cases) {
    const auto got = Read(cache, s, c.pos, c.n);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + c.pos)) << c.pos;
  }
  const int reads = s.reads;
  Read(cache, s, 40, 100);
  Read(cache, s, kBlock + 1, 8);
  EXPECT_EQ(s.reads, reads);
  bool ok = true;
  Read(cache, s, 2 * kBlock + 95, 10, &ok);  // beyond the end
  EXPECT_FALSE(ok);
  Read(cache, s, -1, 1, &ok);
  EXPECT_FALSE(ok);
}

TEST(BlockCacheTest, OwnWritesUpdateTheCachedBlocksAndGrowTheCachedEnd) {
  CountingStream s(Pattern(kBlock + 10));
  TBlockCache cache;
  Read(cache, s, 0, 4);
  Read(cache, s, kBlock, 4);  // the 10-byte end block
  const auto write = [&](std::int64_t pos, std::vector<std::uint8_t> data) {
    ASSERT_TRUE(s.WriteAt(pos, data));
    cache.Write(pos, data);
  };
  write(kBlock - 2, {1, 2, 3, 4});  // across the boundary
  write(kBlock + 10, {5, 6, 7});    // continues the end of the file
  const int reads = s.reads;
  EXPECT_EQ(Read(cache, s, kBlock - 2, 15),
            (std::vector<std::uint8_t>{1, 2, 3, 4, s.Bytes()[kBlock + 2], s.Bytes()[kBlock + 3],
                                       s.Bytes()[kBlock + 4], s.Bytes()[kBlock + 5],
                                       s.Bytes()[kBlock + 6], s.Bytes()[kBlock + 7],
                                       s.Bytes()[kBlock + 8], s.Bytes()[kBlock + 9], 5, 6, 7}));
  EXPECT_EQ(s.reads, reads);
  // A write beyond the cached end leaves a gap: the block is read again.
  write(kBlock + 20, {9});
  EXPECT_EQ(Read(cache, s, kBlock + 13, 8), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 9}));
  EXPECT_EQ(s.reads, reads + 1);
  // A change that the cache is not told of stays unseen until the cache is dropped.
  s.Bytes()[0] ^= 0xFF;
  EXPECT_NE(Read(cache, s, 0, 1)[0], s.Bytes()[0]);
  cache.Clear();
  EXPECT_EQ(Read(cache, s, 0, 1)[0], s.Bytes()[0]);
}

TEST(BlockCacheTest, TheLeastRecentlyUsedBlocksGoWhenTheBudgetIsReached) {
  CountingStream s(Pattern(4 * kBlock));
  TBlockCache cache(2 * kBlock);
  Read(cache, s, 0, 1);
  Read(cache, s, kBlock, 1);
  Read(cache, s, 0, 1);           // block 0 used again: block 1 is the oldest now
  Read(cache, s, 2 * kBlock, 1);  // pushes block 1 out
  EXPECT_EQ(cache.CachedBytes(), 2 * kBlock);
  int reads = s.reads;
  Read(cache, s, 0, 1);
  EXPECT_EQ(s.reads, reads);
  Read(cache, s, kBlock, 1);
  EXPECT_EQ(s.reads, reads + 1);
}

}  // namespace
}  // namespace dlr::store
