#include "tablestore/codec/cipher_modes.h"

#include <botan/block_cipher.h>

#include <algorithm>

#include "tablestore/codec/sha0.h"
#include "tablestore/format/database_error.h"

namespace dlr::store {

namespace {

void XorInto(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) dst[i] ^= src[i];
}

}  // namespace

TEncrypt::TEncrypt(std::string class_name, std::string_view botan_name, std::size_t max_key_size)
    : class_name_(std::move(class_name)),
      cipher_(Botan::BlockCipher::create(std::string(botan_name))),
      max_key_size_(max_key_size) {
  // Botan is built with all three ciphers on every supported platform; a build without them
  // cannot open any encrypted database.
  if (!cipher_) throw DatabaseError(ErrorKind::kUsage, "General error");
  block_size_ = cipher_->block_size();
  vector_.assign(block_size_, 0);
  feedback_.assign(block_size_, 0);
  buffer_.assign(block_size_, 0);
}

TEncrypt::~TEncrypt() = default;

void TEncrypt::SetMode(TEncryptMode mode) {
  if (static_cast<std::uint8_t>(mode) > static_cast<std::uint8_t>(TEncryptMode::emECB)) {
    throw DatabaseError(ErrorKind::kUsage, FormatMessage("Invalid encryption mode '%s'",
                                                         std::to_string(static_cast<int>(mode))));
  }
  mode_ = mode;
}

std::vector<std::uint8_t> TEncrypt::PadKey(std::span<const std::uint8_t> key) const {
  return {key.begin(), key.end()};
}

void TEncrypt::Init(std::span<const std::uint8_t> key) {
  if (key.empty())
    throw DatabaseError(ErrorKind::kUsage, FormatMessage("Empty key given to %s", class_name_));
  const auto padded = PadKey(key.first(std::min(key.size(), max_key_size_)));
  cipher_->set_key(padded);
  std::fill(vector_.begin(), vector_.end(), std::uint8_t{0xFF});
  cipher_->encrypt(vector_.data());
  feedback_ = vector_;
  initialized_ = true;
}

void TEncrypt::InitKey(std::string_view password_ansi) {
  auto digest = TShaHash::Hash(password_ansi);
  Init(std::span(digest).first(std::min(digest.size(), max_key_size_)));
  // The digest is the key itself; scramble it before it goes out of scope.
  EncodeBuffer(digest);
  Done();
}

void TEncrypt::Done() {
  feedback_ = vector_;
}

void TEncrypt::CheckInitialized() const {
  if (!initialized_) {
    throw DatabaseError(
        ErrorKind::kUsage,
        FormatMessage("%s is not initialized call Init() or InitKey() before.", class_name_));
  }
}

void TEncrypt::EncryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
  CheckInitialized();
  cipher_->encrypt_n(in, out, 1);
}

void TEncrypt::DecryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
  CheckInitialized();
  cipher_->decrypt_n(in, out, 1);
}

void TEncrypt::EncodeBuffer(std::span<std::uint8_t> data) {
  CheckInitialized();
  switch (mode_) {
    case TEncryptMode::emCTS:
      EncodeCts(data, false);
      break;
    case TEncryptMode::emCBC:
      EncodeCts(data, true);
      break;
    case TEncryptMode::emCFB:
    case TEncryptMode::emOFB:
      CodeBytewise(data, false);
      break;
    case TEncryptMode::emECB:
      CodeEcb(data, false);
      break;
  }
}

void TEncrypt::DecodeBuffer(std::span<std::uint8_t> data) {
  CheckInitialized();
  switch (mode_) {
    case TEncryptMode::emCTS:
      DecodeCts(data, false);
      break;
    case TEncryptMode::emCBC:
      DecodeCts(data, true);
      break;
    case TEncryptMode::emCFB:
    case TEncryptMode::emOFB:
      CodeBytewise(data, true);
      break;
    case TEncryptMode::emECB:
      CodeEcb(data, true);
      break;
  }
}

// CTS and CBC differ only in how the register follows a full block and whether the final
// partial block moves it: CTS keeps F = C xor F throughout, CBC sets F = C and leaves F alone
// after a partial block.
void TEncrypt::EncodeCts(std::span<std::uint8_t> data, bool cbc) {
  const std::size_t bs = block_size_;
  std::size_t pos = 0;
  for (; data.size() - pos >= bs; pos += bs) {
    std::uint8_t* block = data.data() + pos;
    XorInto(block, feedback_.data(), bs);
    cipher_->encrypt(block);
    if (cbc) {
      std::copy_n(block, bs, feedback_.begin());
    } else {
      XorInto(feedback_.data(), block, bs);
    }
  }
  if (pos < data.size()) {
    cipher_->encrypt_n(feedback_.data(), buffer_.data(), 1);
    XorInto(data.data() + pos, buffer_.data(), data.size() - pos);
    if (!cbc) XorInto(feedback_.data(), buffer_.data(), bs);
  }
}

void TEncrypt::DecodeCts(std::span<std::uint8_t> data, bool cbc) {
  const std::size_t bs = block_size_;
  std::size_t pos = 0;
  for (; data.size() - pos >= bs; pos += bs) {
    std::uint8_t* block = data.data() + pos;
    std::copy_n(block, bs, buffer_.begin());  // the cipher text, needed for the register
    cipher_->decrypt(block);
    XorInto(block, feedback_.data(), bs);
    if (cbc) {
      feedback_ = buffer_;
    } else {
      XorInto(feedback_.data(), buffer_.data(), bs);
    }
  }
  if (pos < data.size()) {
    cipher_->encrypt_n(feedback_.data(), buffer_.data(), 1);
    XorInto(data.data() + pos, buffer_.data(), data.size() - pos);
    if (!cbc) XorInto(feedback_.data(), buffer_.data(), bs);
  }
}

// CFB and OFB run the register one byte at a time, so full and partial blocks are alike. CFB
// shifts in the cipher text byte, OFB the key stream byte.
void TEncrypt::CodeBytewise(std::span<std::uint8_t> data, bool decode) {
  const std::size_t bs = block_size_;
  const bool ofb = mode_ == TEncryptMode::emOFB;
  for (std::uint8_t& byte : data) {
    cipher_->encrypt_n(feedback_.data(), buffer_.data(), 1);
    const std::uint8_t key_byte = buffer_[0];
    const std::uint8_t cipher_byte = decode ? byte : static_cast<std::uint8_t>(byte ^ key_byte);
    byte ^= key_byte;
    std::copy(feedback_.begin() + 1, feedback_.end(), feedback_.begin());
    feedback_[bs - 1] = ofb ? key_byte : cipher_byte;
  }
}

// ECB leaves a final partial block as it is.
void TEncrypt::CodeEcb(std::span<std::uint8_t> data, bool decode) {
  const std::size_t blocks = data.size() / block_size_;
  if (blocks == 0) return;
  if (decode) {
    cipher_->decrypt_n(data.data(), data.data(), blocks);
  } else {
    cipher_->encrypt_n(data.data(), data.data(), blocks);
  }
}

TBlowfishCipher::TBlowfishCipher() : TEncrypt("TBlowfishCipher", "Blowfish", 56) {}

TTwofishCipher::TTwofishCipher() : TEncrypt("TTwofishCipher", "Twofish", 32) {}

std::vector<std::uint8_t> TTwofishCipher::PadKey(std::span<const std::uint8_t> key) const {
  std::vector<std::uint8_t> padded(key.begin(), key.end());
  padded.resize(key.size() <= 16 ? 16 : key.size() <= 24 ? 24 : 32, 0);
  return padded;
}

TGostCipher::TGostCipher() : TEncrypt("TGostCipher", "GOST-28147-89(R3411_94_TestParam)", 32) {}

std::vector<std::uint8_t> TGostCipher::PadKey(std::span<const std::uint8_t> key) const {
  std::vector<std::uint8_t> padded(key.begin(), key.end());
  padded.resize(32, 0);
  return padded;
}

}  // namespace dlr::store
