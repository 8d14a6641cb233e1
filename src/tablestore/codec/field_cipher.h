// Encryption of field and blob data. TEncryptMgr, one per open database, holds the cipher named
// in the database's options, keys it from the password and applies it. Every encode or decode
// through the manager ends by returning the cipher to its initial vector, so equal values always
// encrypt to equal bytes and each value can be decoded on its own. The buffer form works in
// place and keeps the length (fixed-size fields, the comment area); the stream form returns a
// new buffer of the same length (blobs) and works through it in pieces of 4096 bytes, the
// feedback register carrying over from piece to piece.
//
// Errors raise DatabaseError: an unknown cipher name, use before a cipher is set ("General
// error"), and encoding or decoding before the cipher is keyed ("<class> is not initialized
// call Init() or InitKey() before."). A wrong key decodes to wrong bytes without an error; the
// password check string guards against that. Not safe to share between threads.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tablestore/codec/algo_registry.h"
#include "tablestore/codec/cipher_modes.h"
#include "tablestore/codec/data_process.h"
#include "tablestore/codec/data_process_mgr.h"

namespace dlr::store {

class TEncryptAlgo : public TDataProcessAlgo {
 public:
  // Keys the cipher from a password in ANSI (GBK) bytes.
  virtual void InitKey(std::string_view password_ansi) = 0;
  virtual bool Initialized() const = 0;
  // Returns the feedback register to the initial vector.
  virtual void Done() = 0;
  virtual TEncryptMode Mode() const = 0;
  virtual void SetMode(TEncryptMode mode) = 0;
  // In place, continuing from the feedback register.
  virtual void EncodeBuffer(std::span<std::uint8_t> data) = 0;
  virtual void DecodeBuffer(std::span<std::uint8_t> data) = 0;
};

// A cipher algorithm backed by one TEncrypt object.
class TCipherAlgoBase : public TEncryptAlgo {
 public:
  static constexpr std::size_t kPieceSize = 4096;

  void InitKey(std::string_view password_ansi) override { cipher_->InitKey(password_ansi); }
  bool Initialized() const override { return cipher_->Initialized(); }
  void Done() override { cipher_->Done(); }
  TEncryptMode Mode() const override { return cipher_->Mode(); }
  void SetMode(TEncryptMode mode) override { cipher_->SetMode(mode); }
  void EncodeBuffer(std::span<std::uint8_t> data) override { cipher_->EncodeBuffer(data); }
  void DecodeBuffer(std::span<std::uint8_t> data) override { cipher_->DecodeBuffer(data); }

  // Piece by piece, reporting progress after each piece; does not call Done().
  std::vector<std::uint8_t> EncodeStream(std::span<const std::uint8_t> source) override;
  std::vector<std::uint8_t> DecodeStream(std::span<const std::uint8_t> source) override;

  TEncrypt& Cipher() { return *cipher_; }

 protected:
  explicit TCipherAlgoBase(std::unique_ptr<TEncrypt> cipher) : cipher_(std::move(cipher)) {}

 private:
  std::unique_ptr<TEncrypt> cipher_;
};

class TCipherAlgoBlowfish final : public TCipherAlgoBase {
 public:
  TCipherAlgoBlowfish() : TCipherAlgoBase(std::make_unique<TBlowfishCipher>()) {}
};

class TCipherAlgoTwofish final : public TCipherAlgoBase {
 public:
  TCipherAlgoTwofish() : TCipherAlgoBase(std::make_unique<TTwofishCipher>()) {}
};

class TCipherAlgoGost final : public TCipherAlgoBase {
 public:
  TCipherAlgoGost() : TCipherAlgoBase(std::make_unique<TGostCipher>()) {}
};

class TEncryptMgr : public TDataProcessMgr<TEncryptAlgo> {
 public:
  explicit TEncryptMgr(const AlgoRegistry& registry = AlgoRegistry::BuiltIn());

  // Selects the cipher registered under name (case ignored). A different cipher class starts
  // unkeyed, in the manager's mode; the same class keeps its key. An unknown name raises
  // "Encryption algorithm module '<name>' not found" and keeps the current cipher.
  void SetAlgoName(std::string_view name);

  TEncryptMode Mode() const { return mode_; }
  // Raises DatabaseError for a value outside the five modes.
  void SetMode(TEncryptMode mode);

  // Keys the cipher with the password, converted from UTF-8 to GBK before hashing.
  void InitKey(std::string_view password_utf8);
  bool Initialized() const {
    const auto* algo = CurrentOrNull();
    return algo != nullptr && algo->Initialized();
  }

  // In place, same length; then Done().
  void EncodeBuffer(std::span<std::uint8_t> data);
  void DecodeBuffer(std::span<std::uint8_t> data);
  // Stream form, 4096-byte pieces; then Done().
  std::vector<std::uint8_t> Encode(std::span<const std::uint8_t> data);
  std::vector<std::uint8_t> Decode(std::span<const std::uint8_t> data);
  // Returns the cipher to its initial vector.
  void Done();

 private:
  TEncryptMode mode_ = TEncryptMode::emCTS;
};

}  // namespace dlr::store
