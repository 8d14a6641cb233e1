/*
 * TCipherAlgoBase copies its source and runs its TEncrypt over the copy in kPieceSize pieces,
 * reporting progress after each piece. TEncryptMgr looks ciphers up in the registry, remembers the
 * mode for newly created cipher objects and converts passwords from UTF-8 to GBK. It forwards
 * every encode or decode to the current cipher under a DoneOnExit guard, which resets the feedback
 * register afterwards.
 */
#include "tablestore/codec/field_cipher.h"

#include <algorithm>
#include <typeinfo>

#include "base/gbk_codec.h"
#include "tablestore/format/database_error.h"

namespace dlr::store {

namespace {

// Runs code over data in pieces, reporting the share done after each piece.
template <class Code, class Report>
void ByPieces(std::span<std::uint8_t> data, std::size_t piece_size, Code code, Report report) {
  // For 10000 bytes the pieces are 4096, 4096 and 1808 bytes, reporting 40, 81 and 100. Empty data
  // runs no piece, reports nothing and never divides by zero.
  for (std::size_t pos = 0; pos < data.size(); pos += piece_size) {
    code(data.subspan(pos, std::min(piece_size, data.size() - pos)));
    const std::size_t done = std::min(data.size(), pos + piece_size);
    report(static_cast<int>(done * 100 / data.size()));
  }
}

// Each operation of the manager returns the cipher to its initial vector even when it fails
// half-way, so the next value does not start from a stray register.
struct DoneOnExit {
  TEncryptAlgo& algo;
  // The destructor runs after the return value is built, or while an exception unwinds.
  ~DoneOnExit() { algo.Done(); }
};

}  // namespace

std::vector<std::uint8_t> TCipherAlgoBase::EncodeStream(std::span<const std::uint8_t> source) {
  // Works on a copy, so the source is untouched. The feedback register carries from one piece to
  // the next because EncodeBuffer continues it, which makes piecewise output equal to a single
  // call.
  std::vector<std::uint8_t> out(source.begin(), source.end());
  ByPieces(
      out, kPieceSize, [this](std::span<std::uint8_t> piece) { cipher_->EncodeBuffer(piece); },
      [this](int percent) { ReportEncodeProgress(percent); });
  return out;
}

std::vector<std::uint8_t> TCipherAlgoBase::DecodeStream(std::span<const std::uint8_t> source) {
  std::vector<std::uint8_t> out(source.begin(), source.end());
  ByPieces(
      out, kPieceSize, [this](std::span<std::uint8_t> piece) { cipher_->DecodeBuffer(piece); },
      [this](int percent) { ReportDecodeProgress(percent); });
  return out;
}

TEncryptMgr::TEncryptMgr(const AlgoRegistry& registry) : TDataProcessMgr(registry) {}

void TEncryptMgr::SetAlgoName(std::string_view name) {
  const auto* entry = Registry().FindEncryptAlgo(name);
  if (entry == nullptr) {
    throw DatabaseError(ErrorKind::kNotFound,
                        FormatMessage("Encryption algorithm module '%s' not found", name));
  }
  // The manager's mode reaches the cipher only when Select creates a new object.
  Select(*entry, [this](TEncryptAlgo& algo) { algo.SetMode(mode_); });
}

void TEncryptMgr::SetMode(TEncryptMode mode) {
  // With a cipher present, its SetMode validates and throws before mode_ changes. Without one, the
  // range is checked here instead.
  if (auto* algo = CurrentOrNull()) {
    algo->SetMode(mode);
  } else if (static_cast<std::uint8_t>(mode) > static_cast<std::uint8_t>(TEncryptMode::emECB)) {
    throw DatabaseError(ErrorKind::kUsage, FormatMessage("Invalid encryption mode '%s'",
                                                         std::to_string(static_cast<int>(mode))));
  }
  mode_ = mode;
}

void TEncryptMgr::InitKey(std::string_view password_utf8) {
  // Current() comes first, so a missing cipher raises "General error" before any conversion.
  auto& algo = Current();
  base::GbkCodec codec;
  algo.InitKey(codec.FromUtf8(password_utf8));
}

void TEncryptMgr::EncodeBuffer(std::span<std::uint8_t> data) {
  auto& algo = Current();
  // Declared after Current(), so a missing cipher throws before there is anything to reset.
  DoneOnExit done{algo};
  algo.EncodeBuffer(data);
}

void TEncryptMgr::DecodeBuffer(std::span<std::uint8_t> data) {
  auto& algo = Current();
  DoneOnExit done{algo};
  algo.DecodeBuffer(data);
}

std::vector<std::uint8_t> TEncryptMgr::Encode(std::span<const std::uint8_t> data) {
  auto& algo = Current();
  DoneOnExit done{algo};
  return algo.EncodeStream(data);
}

std::vector<std::uint8_t> TEncryptMgr::Decode(std::span<const std::uint8_t> data) {
  auto& algo = Current();
  DoneOnExit done{algo};
  return algo.DecodeStream(data);
}

void TEncryptMgr::Done() {
  Current().Done();
}

}  // namespace dlr::store
