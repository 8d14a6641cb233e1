// Compression of blob data. TCompressMgr, one per open database, holds the compression
// algorithm named in the database's options and applies it; the one algorithm there is,
// "ZLIB" (TZlibCompressAlgo), frames the data as
//   empty input             -> empty output,
//   int32 n (little-endian) -> followed by the zlib stream of the n source bytes,
//   int32 -n                -> followed by the n source bytes unchanged, used whenever the
//                              zlib stream would not be shorter than the data.
//
// Errors raise DatabaseError: an unknown algorithm name, use before an algorithm is set
// ("General error"), and data that does not decode (truncated, damaged, or not delivering the
// length it declares). Decoding never allocates more than the data actually inflates to, so a
// forged length cannot exhaust memory. Not safe to share between threads.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tablestore/codec/algo_registry.h"
#include "tablestore/codec/data_process.h"
#include "tablestore/codec/data_process_mgr.h"

namespace dlr::store {

// The values are the ones stored in a database's options.
enum class TCompressLevel : std::uint8_t {
  clMaximum = 0,
  clNormal = 1,
  clFast = 2,
  clSuperFast = 3
};

class TCompressAlgo : public TDataProcessAlgo {
 public:
  TCompressLevel Level() const { return level_; }
  // Raises DatabaseError for a value outside the four levels.
  void SetLevel(TCompressLevel level);

 private:
  TCompressLevel level_ = TCompressLevel::clNormal;
};

class TZlibCompressAlgo final : public TCompressAlgo {
 public:
  std::vector<std::uint8_t> EncodeStream(std::span<const std::uint8_t> source) override;
  std::vector<std::uint8_t> DecodeStream(std::span<const std::uint8_t> source) override;
};

class TCompressMgr : public TDataProcessMgr<TCompressAlgo> {
 public:
  explicit TCompressMgr(const AlgoRegistry& registry = AlgoRegistry::BuiltIn());

  // Selects the algorithm registered under name (case ignored). An unknown name raises
  // "Compression algorithm module '<name>' not found" and keeps the current algorithm.
  void SetAlgoName(std::string_view name);

  TCompressLevel Level() const { return level_; }
  void SetLevel(TCompressLevel level);

  std::vector<std::uint8_t> Encode(std::span<const std::uint8_t> data);
  std::vector<std::uint8_t> Decode(std::span<const std::uint8_t> data);

 private:
  TCompressLevel level_ = TCompressLevel::clNormal;
};

}  // namespace dlr::store
