/*
 * Implements the zlib framing described with TZlibCompressAlgo: EncodeStream compresses with
 * compress2 behind a 4-byte little-endian length prefix, or stores the bytes raw behind the
 * negated length when zlib gains nothing. DecodeStream reads the prefix and either copies the
 * stored bytes or inflates through InflateExactly, which insists on exactly the declared length.
 * TCompressMgr looks the algorithm up in the registry, hands its remembered level to each newly
 * created algorithm object and forwards Encode and Decode to the current one. Levels are validated
 * by CheckLevel both in the algorithm and in the manager.
 */
#include "tablestore/codec/compression.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <limits>
#include <typeinfo>

#include "tablestore/format/database_error.h"

namespace dlr::store {

namespace {

constexpr std::size_t kPrefixSize = 4;
constexpr const char* kCorruptData = "Compressed data is corrupt";

// clFast and clSuperFast both map to zlib level 1; clNormal uses zlib's default level.
int ZlibLevel(TCompressLevel level) {
  switch (level) {
    case TCompressLevel::clMaximum:
      return 9;
    case TCompressLevel::clNormal:
      return Z_DEFAULT_COMPRESSION;
    case TCompressLevel::clFast:
    case TCompressLevel::clSuperFast:
      return 1;
  }
  // Reached only for a value outside the four enumerators.
  return Z_DEFAULT_COMPRESSION;
}

// Goes through unsigned so a negative length is written in two's complement, e.g. -5 becomes FB FF
// FF FF.
void PutInt32(std::uint8_t* p, std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// Inverse of PutInt32: FB FF FF FF reads back as -5.
std::int32_t GetInt32(const std::uint8_t* p) {
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= std::uint32_t{p[i]} << (8 * i);
  return static_cast<std::int32_t>(u);
}

// Inflates exactly `expected` bytes from a zlib stream that must end there. The output grows
// only as inflate delivers bytes, so a forged length costs nothing.
std::vector<std::uint8_t> InflateExactly(std::span<const std::uint8_t> stream,
                                         std::size_t expected) {
  // Zero-initialised, so zalloc, zfree and opaque are null and zlib uses its default allocator.
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw DatabaseError(ErrorKind::kUsage, "General error");
  // Runs inflateEnd on every exit, including each of the throws below.
  struct Guard {
    z_stream* zs;
    ~Guard() { inflateEnd(zs); }
  } guard{&zs};

  std::vector<std::uint8_t> out;
  std::array<std::uint8_t, 16384> chunk{};
  std::size_t consumed = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    // avail_in is a uInt, so a span larger than uInt's range is fed in slices. Once all input is
    // consumed take is 0, and inflate then returns Z_BUF_ERROR if the stream has not ended.
    if (zs.avail_in == 0) {
      const std::size_t take =
          std::min<std::size_t>(stream.size() - consumed, std::numeric_limits<uInt>::max());
      zs.next_in = const_cast<Bytef*>(stream.data() + consumed);
      zs.avail_in = static_cast<uInt>(take);
      consumed += take;
    }
    zs.next_out = chunk.data();
    zs.avail_out = static_cast<uInt>(chunk.size());
    rc = inflate(&zs, Z_NO_FLUSH);
    const std::size_t produced = chunk.size() - zs.avail_out;
    if (rc != Z_OK && rc != Z_STREAM_END) {
      // Z_BUF_ERROR here means the input ran out before the stream ended.
      throw DatabaseError(ErrorKind::kCorrupt, kCorruptData);
    }
    // Because this check runs before each insert, out.size() never exceeds expected and the
    // subtraction cannot wrap; a stream inflating past the declared length is rejected before its
    // excess is stored.
    if (produced > expected - out.size()) throw DatabaseError(ErrorKind::kCorrupt, kCorruptData);
    out.insert(out.end(), chunk.data(), chunk.data() + produced);
  }
  // Catches a stream that ends cleanly but short of the declared length.
  if (out.size() != expected) throw DatabaseError(ErrorKind::kCorrupt, kCorruptData);
  return out;
}

void CheckLevel(TCompressLevel level) {
  // Compares the underlying byte, so e.g. a stored 7 raises "Invalid compression level '7'".
  if (static_cast<std::uint8_t>(level) > static_cast<std::uint8_t>(TCompressLevel::clSuperFast)) {
    throw DatabaseError(ErrorKind::kUsage, FormatMessage("Invalid compression level '%s'",
                                                         std::to_string(static_cast<int>(level))));
  }
}

}  // namespace

void TCompressAlgo::SetLevel(TCompressLevel level) {
  CheckLevel(level);
  level_ = level;
}

std::vector<std::uint8_t> TZlibCompressAlgo::EncodeStream(std::span<const std::uint8_t> source) {
  // Empty input gets no prefix at all; DecodeStream maps empty back to empty.
  if (source.empty()) return {};
  // The length must fit the signed 32-bit prefix, and also the uLong that compress2 takes.
  if (source.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) ||
      source.size() > std::numeric_limits<uLong>::max()) {
    throw DatabaseError(ErrorKind::kConstraint, "Data too large to compress");
  }
  const auto n = static_cast<std::int32_t>(source.size());
  // compressBound is zlib's worst case for this input, so the output area is always large enough.
  std::vector<std::uint8_t> out(kPrefixSize + compressBound(static_cast<uLong>(source.size())));
  // packed is in and out: the capacity on entry, the compressed size on return.
  uLongf packed = static_cast<uLongf>(out.size() - kPrefixSize);
  if (compress2(out.data() + kPrefixSize, &packed, source.data(), static_cast<uLong>(source.size()),
                ZlibLevel(Level())) != Z_OK) {
    throw DatabaseError(ErrorKind::kUsage, "General error");
  }
  // Only a strictly shorter result is kept: 10 bytes that compress to 18 (or to 10) are stored raw
  // with prefix -10, 14 bytes in all.
  if (packed < source.size()) {
    PutInt32(out.data(), n);
    out.resize(kPrefixSize + packed);
  } else {
    // Incompressible: store the bytes as they are, marked by the negative length.
    out.resize(kPrefixSize + source.size());
    PutInt32(out.data(), -n);
    std::memcpy(out.data() + kPrefixSize, source.data(), source.size());
  }
  // Progress is reported once, at 100, after the whole buffer is done.
  ReportEncodeProgress(100);
  return out;
}

std::vector<std::uint8_t> TZlibCompressAlgo::DecodeStream(std::span<const std::uint8_t> source) {
  if (source.empty()) return {};
  // One to three bytes cannot hold the prefix.
  if (source.size() < kPrefixSize) throw DatabaseError(ErrorKind::kCorrupt, kCorruptData);
  // Widened to 64 bits so that negating the most negative int32 cannot overflow.
  const std::int64_t n = GetInt32(source.data());
  const auto rest = source.subspan(kPrefixSize);
  std::vector<std::uint8_t> out;
  if (n < 0) {
    // Stored data: -n bytes follow.
    if (static_cast<std::uint64_t>(-n) > rest.size())
      throw DatabaseError(ErrorKind::kCorrupt, kCorruptData);
    out.assign(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(-n));
  } else if (n > 0) {
    out = InflateExactly(rest, static_cast<std::size_t>(n));
  }
  ReportDecodeProgress(100);
  return out;
}

TCompressMgr::TCompressMgr(const AlgoRegistry& registry) : TDataProcessMgr(registry) {}

void TCompressMgr::SetAlgoName(std::string_view name) {
  const auto* entry = Registry().FindCompressAlgo(name);
  if (entry == nullptr) {
    throw DatabaseError(ErrorKind::kNotFound,
                        FormatMessage("Compression algorithm module '%s' not found", name));
  }
  // The level is applied only when Select creates a new object; an object of the same class is
  // kept as it is, and the name is recorded either way.
  Select(*entry, [this](TCompressAlgo& algo) { algo.SetLevel(level_); });
}

// Validated first, so an invalid level changes neither the current object nor the remembered
// level, which later objects receive.
void TCompressMgr::SetLevel(TCompressLevel level) {
  CheckLevel(level);
  if (auto* algo = CurrentOrNull()) algo->SetLevel(level);
  level_ = level;
}

// Current() raises "General error" when no algorithm has been selected.
std::vector<std::uint8_t> TCompressMgr::Encode(std::span<const std::uint8_t> data) {
  return Current().EncodeStream(data);
}

std::vector<std::uint8_t> TCompressMgr::Decode(std::span<const std::uint8_t> data) {
  return Current().DecodeStream(data);
}

}  // namespace dlr::store
