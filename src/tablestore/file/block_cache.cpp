/*
 * Serves small reads of a stream from 64 KiB blocks kept in memory, up to a byte budget. Read
 * splits a request at block boundaries and asks Load for each block. Load reads a block that is
 * missing or too short, taking the memory of the least recently used block once the budget is
 * reached. Write and Invalidate keep the blocks in step with the owner's writes. The block map and
 * the recency list hold the same block numbers, and bytes_ counts one full block per entry.
 */
#include "tablestore/file/block_cache.h"

#include <algorithm>
#include <cstring>

namespace dlr::store {

// The budget is at least one block, so evicting one block always leaves room for the next.
TBlockCache::TBlockCache(std::size_t budget_bytes) : budget_(std::max(budget_bytes, kBlockSize)) {}

void TBlockCache::Erase(std::unordered_map<std::int64_t, Block>::iterator it) {
  bytes_ -= kBlockSize;
  lru_.erase(it->second.lru);
  blocks_.erase(it);
}

const TBlockCache::Block* TBlockCache::Load(const TStoreStream& stream, std::int64_t stream_size,
                                            std::int64_t number, std::size_t need) {
  const auto block_size = static_cast<std::int64_t>(kBlockSize);
  auto it = blocks_.find(number);
  if (it != blocks_.end() && it->second.size >= need) {
    if (it->second.lru != lru_.begin()) lru_.splice(lru_.begin(), lru_, it->second.lru);
    return &it->second;
  }
  const std::int64_t start = number * block_size;
  // The last block is shorter: in a stream of 100000 bytes, block 1 starts at 65536 and holds
  // 34464 bytes. A start past the end gives a negative length, which fails the check below.
  const std::int64_t length = std::min(block_size, stream_size - start);
  if (length < static_cast<std::int64_t>(need)) return nullptr;
  if (it == blocks_.end()) {
    // Room for the block: the memory of the least recently used one when at the budget.
    std::unique_ptr<std::uint8_t[]> memory;
    // The oldest block cannot be the one being loaded, because that one was not found in the map.
    if (bytes_ + kBlockSize > budget_ && !lru_.empty()) {
      auto oldest = blocks_.find(lru_.back());
      memory = std::move(oldest->second.data);
      Erase(oldest);
    } else {
      memory.reset(new std::uint8_t[kBlockSize]);
    }
    lru_.push_front(number);
    bytes_ += kBlockSize;
    it = blocks_.emplace(number, Block{std::move(memory), 0, lru_.begin()}).first;
  } else if (it->second.lru != lru_.begin()) {
    lru_.splice(lru_.begin(), lru_, it->second.lru);  // the end of a file that has grown since
  }
  auto& block = it->second;
  block.size = 0;
  // A failed read drops the block, so no half-filled block stays cached.
  if (!stream.ReadAt(start, std::span(block.data.get(), static_cast<std::size_t>(length)))) {
    Erase(it);
    return nullptr;
  }
  block.size = static_cast<std::size_t>(length);
  return &block;
}

bool TBlockCache::Read(const TStoreStream& stream, std::int64_t stream_size, std::int64_t pos,
                       std::span<std::uint8_t> out) {
  if (pos < 0) return false;
  if (out.size() >= kBlockSize) return stream.ReadAt(pos, out);
  const auto block_size = static_cast<std::int64_t>(kBlockSize);
  std::size_t done = 0;
  // A read across a boundary uses two blocks: 10 bytes at 65530 copy 6 bytes from block 0 (which
  // must then hold 65536 bytes) and 4 from block 1.
  while (done < out.size()) {
    const std::int64_t at = pos + static_cast<std::int64_t>(done);
    const std::int64_t number = at / block_size;
    const auto offset = static_cast<std::size_t>(at - number * block_size);
    const std::size_t n = std::min(out.size() - done, kBlockSize - offset);
    const Block* block = Load(stream, stream_size, number, offset + n);
    if (!block) return false;
    std::memcpy(out.data() + done, block->data.get() + offset, n);
    done += n;
  }
  return true;
}

void TBlockCache::Write(std::int64_t pos, std::span<const std::uint8_t> data) {
  if (data.empty() || blocks_.empty() || pos < 0) return;
  const auto block_size = static_cast<std::int64_t>(kBlockSize);
  const std::int64_t end = pos + static_cast<std::int64_t>(data.size());
  const std::int64_t first = pos / block_size;
  const std::int64_t last = (end - 1) / block_size;
  // When the write spans at least as many blocks as are cached, the touched blocks are forgotten
  // instead of updated, and Invalidate walks the map once rather than looking up each block
  // number.
  if (last - first >= static_cast<std::int64_t>(blocks_.size())) {
    Invalidate(pos, data.size());
    return;
  }
  for (std::int64_t b = first; b <= last; ++b) {
    const auto it = blocks_.find(b);
    if (it == blocks_.end()) continue;
    auto& block = it->second;
    const std::int64_t start = b * block_size;
    const std::int64_t from = std::max(pos, start);
    const std::int64_t to = std::min(end, start + block_size);
    // A write that starts exactly at the cached end extends the block. With 1000 bytes cached, a
    // write at offset 1000 appends; one at 1200 would leave 200 unknown bytes, so the block is
    // dropped.
    if (from > start + static_cast<std::int64_t>(block.size)) {
      Erase(it);  // past the cached end: the bytes in between are unknown
      continue;
    }
    std::memcpy(block.data.get() + (from - start), data.data() + (from - pos),
                static_cast<std::size_t>(to - from));
    block.size = std::max(block.size, static_cast<std::size_t>(to - start));
  }
}

void TBlockCache::Invalidate(std::int64_t pos, std::size_t n) {
  if (n == 0 || blocks_.empty()) return;
  const auto block_size = static_cast<std::int64_t>(kBlockSize);
  const std::int64_t first = pos / block_size;
  const std::int64_t last = (pos + static_cast<std::int64_t>(n) - 1) / block_size;
  if (last - first >= static_cast<std::int64_t>(blocks_.size())) {
    // The next iterator is taken before Erase invalidates the current one.
    for (auto it = blocks_.begin(); it != blocks_.end();) {
      const auto next = std::next(it);
      if (it->first >= first && it->first <= last) Erase(it);
      it = next;
    }
    return;
  }
  for (std::int64_t b = first; b <= last; ++b)
    if (const auto it = blocks_.find(b); it != blocks_.end()) Erase(it);
}

void TBlockCache::Clear() {
  blocks_.clear();
  lru_.clear();
  bytes_ = 0;
}

}  // namespace dlr::store
