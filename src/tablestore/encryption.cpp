/*
 * Chooses an encryption algorithm by name from a registry and forwards each encode and decode to
 * it, calling Done afterwards even on failure. TEncryptMgr stores the mode and the progress
 * callbacks and hands them to every algorithm it creates. TCipherAlgoBase encodes a stream by
 * copying it and running an in-place cipher over the copy piece by piece, reporting progress after
 * each piece. InitKey, Done and every encode or decode raise "General error" until an algorithm
 * has been chosen.
 */
#include "tablestore/encryption.h"

#include <algorithm>
#include <typeinfo>

#include "tablestore/database_error.h"
#include "tablestore/gbk_codec.h"

namespace dlr::store {

namespace {

// Whether the algorithm object is of exactly that class (a reference parameter keeps the dynamic
// type check free of side-effect warnings).
template <class T>
bool IsInstanceOf(const T& object, std::type_index type) {
  // Compares exact dynamic types, so a subclass of the registered class does not count as an
  // instance.
  return std::type_index(typeid(object)) == type;
}

}  // namespace

namespace {

// Runs code over data in pieces, reporting the share done after each piece.
template <class Code, class Report>
void ByPieces(std::span<std::uint8_t> data, std::size_t piece_size, Code code, Report report) {
  // Empty data runs no piece and reports nothing, so the division below never sees zero. For
  // example, 250 bytes in pieces of 100 report 40, 80 and 100.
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
  ~DoneOnExit() { algo.Done(); }
};

}  // namespace

std::vector<std::uint8_t> TCipherAlgoBase::EncodeStream(std::span<const std::uint8_t> source) {
  // The copy is ciphered in place, so the caller's source stays unchanged.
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

TEncryptMgr::TEncryptMgr(const AlgoRegistry& registry) : registry_(&registry) {}

void TEncryptMgr::SetAlgoName(std::string_view name) {
  const auto* entry = registry_->FindEncryptAlgo(name);
  if (entry == nullptr) {
    throw DatabaseError(FormatMessage("Encryption algorithm module '%s' not found", name));
  }
  // An algorithm of the same class is kept as it is, key and state included. Only a change of
  // class builds a new one, which receives the stored mode and callbacks.
  if (!algo_ || !IsInstanceOf(*algo_, entry->type)) {
    auto algo = entry->create();
    algo->SetMode(mode_);
    algo->SetOnEncodeProgress(on_encode_);
    algo->SetOnDecodeProgress(on_decode_);
    algo_ = std::move(algo);
  }
  algo_name_ = entry->name;
}

void TEncryptMgr::SetMode(TEncryptMode mode) {
  if (algo_) {
    algo_->SetMode(mode);
  } else if (static_cast<std::uint8_t>(mode) > static_cast<std::uint8_t>(TEncryptMode::emECB)) {
    throw DatabaseError(
        FormatMessage("Invalid encryption mode '%s'", std::to_string(static_cast<int>(mode))));
  }
  mode_ = mode;
}

void TEncryptMgr::InitKey(std::string_view password_utf8) {
  auto& algo = Algo();
  GbkCodec codec;
  // The algorithm gets the password in GBK, converted from UTF-8.
  algo.InitKey(codec.FromUtf8(password_utf8));
}

void TEncryptMgr::SetProgressEvents(TProgressEvent on_encode, TProgressEvent on_decode) {
  // Stored so that an algorithm created later by SetAlgoName gets the same callbacks.
  on_encode_ = std::move(on_encode);
  on_decode_ = std::move(on_decode);
  if (algo_) {
    algo_->SetOnEncodeProgress(on_encode_);
    algo_->SetOnDecodeProgress(on_decode_);
  }
}

TEncryptAlgo& TEncryptMgr::Algo() {
  if (!algo_) throw DatabaseError("General error");
  return *algo_;
}

void TEncryptMgr::EncodeBuffer(std::span<std::uint8_t> data) {
  auto& algo = Algo();
  DoneOnExit done{algo};
  algo.EncodeBuffer(data);
}

void TEncryptMgr::DecodeBuffer(std::span<std::uint8_t> data) {
  auto& algo = Algo();
  DoneOnExit done{algo};
  algo.DecodeBuffer(data);
}

std::vector<std::uint8_t> TEncryptMgr::Encode(std::span<const std::uint8_t> data) {
  auto& algo = Algo();
  DoneOnExit done{algo};
  return algo.EncodeStream(data);
}

std::vector<std::uint8_t> TEncryptMgr::Decode(std::span<const std::uint8_t> data) {
  auto& algo = Algo();
  DoneOnExit done{algo};
  return algo.DecodeStream(data);
}

void TEncryptMgr::Done() {
  Algo().Done();
}

}  // namespace dlr::store
