// A cache of a disk file's bytes in blocks of 64 KiB, so that reading a table field by field
// (a filter over every record, a key search) costs a copy from memory instead of a system call
// per field. The file layer owns one per open disk database and keeps the rule that values are
// read from the file: it drops the cache whenever the file's stamp shows a change that it did
// not make itself, and forgets the blocks that its own writes touch.
//
// Reads of a whole block or more pass by the cache (a large blob would only push out the small
// structures that are read again and again). When the cached blocks reach the budget, the
// least recently used one makes room, its memory reused for the new block: a pass over a file
// larger than the budget (a filter over every record, read in file order) costs one read per
// block and no new memory. Not thread-safe: one thread at a time, like the file layer. No
// operation throws except on allocation failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "tablestore/file/stream.h"

namespace dlr::store {

class TBlockCache {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;
  static constexpr std::size_t kDefaultBudget = 32 * 1024 * 1024;

  explicit TBlockCache(std::size_t budget_bytes = kDefaultBudget);

  // Reads exactly out.size() bytes at pos of the stream, whose length the caller takes to be
  // stream_size (a block is read up to there). False when the stream holds fewer bytes.
  bool Read(const TStoreStream& stream, std::int64_t stream_size, std::int64_t pos,
            std::span<std::uint8_t> out);
  // Brings the cached blocks up to date with a write of data at pos that the owner has made:
  // copies it into the blocks it overlaps, extends a cached end of the file that it continues,
  // and forgets a block that it would leave with a gap.
  void Write(std::int64_t pos, std::span<const std::uint8_t> data);
  // Forgets the blocks that n bytes at pos touch.
  void Invalidate(std::int64_t pos, std::size_t n);
  void Clear();

  std::size_t CachedBytes() const { return bytes_; }

 private:
  struct Block {
    std::unique_ptr<std::uint8_t[]> data;  // kBlockSize bytes of room
    std::size_t size = 0;                  // less than a block at the end of the file
    std::list<std::int64_t>::iterator lru;
  };
  // The block of that number holding at least `need` bytes, read when absent or too short.
  const Block* Load(const TStoreStream& stream, std::int64_t stream_size, std::int64_t number,
                    std::size_t need);
  void Erase(std::unordered_map<std::int64_t, Block>::iterator it);

  std::size_t budget_;
  std::size_t bytes_ = 0;
  std::unordered_map<std::int64_t, Block> blocks_;
  std::list<std::int64_t> lru_;  // most recently used first
};

}  // namespace dlr::store
