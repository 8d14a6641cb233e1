// Block ciphers of the table store and the modes in which they encipher field and blob data.
// TEncrypt holds one keyed block cipher (Blowfish, Twofish or GOST 28147-89, the published
// algorithms, computed by Botan) with its initial vector and running feedback register, and
// applies one of five modes to buffers of any length, the output always as long as the input.
// Successive EncodeBuffer/DecodeBuffer calls continue one another through the feedback
// register until Done() returns it to the initial vector; this is what lets a stream be
// processed piecewise.
//
// A TEncrypt is not safe to share between threads. Encoding or decoding before the cipher is
// keyed raises DatabaseError "<class> is not initialized call Init() or InitKey() before.".
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Botan {
class BlockCipher;
}

namespace dlr::store {

// The values are the ones stored in a database's options.
enum class TEncryptMode : std::uint8_t { emCTS = 0, emCBC = 1, emCFB = 2, emOFB = 3, emECB = 4 };

class TEncrypt {
 public:
  virtual ~TEncrypt();
  TEncrypt(const TEncrypt&) = delete;
  TEncrypt& operator=(const TEncrypt&) = delete;

  // The cipher's class name as it appears in messages, e.g. "TBlowfishCipher".
  const std::string& ClassName() const { return class_name_; }
  std::size_t BlockSize() const { return block_size_; }
  std::size_t MaxKeySize() const { return max_key_size_; }

  TEncryptMode Mode() const { return mode_; }
  // Raises DatabaseError for a value outside the five modes (e.g. from a damaged file).
  void SetMode(TEncryptMode mode);

  // Keys the cipher with the raw key bytes: at most MaxKeySize() of them are used, zero-padded
  // as the cipher requires; the initial vector becomes the encryption of a block of 0xFF
  // bytes. An empty key raises DatabaseError.
  void Init(std::span<const std::uint8_t> key);
  // Keys the cipher from a password given in ANSI (GBK) bytes: the key is its SHA-0 digest.
  void InitKey(std::string_view password_ansi);
  bool Initialized() const { return initialized_; }

  // Enciphers or deciphers data in place in the current mode, continuing from the feedback
  // register.
  void EncodeBuffer(std::span<std::uint8_t> data);
  void DecodeBuffer(std::span<std::uint8_t> data);
  // Resets the feedback register to the initial vector.
  void Done();

  // One block of BlockSize() bytes through the bare cipher (no mode); in and out may alias.
  void EncryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
  void DecryptBlock(const std::uint8_t* in, std::uint8_t* out) const;

 protected:
  // botan_name names the block cipher for Botan::BlockCipher::create.
  TEncrypt(std::string class_name, std::string_view botan_name, std::size_t max_key_size);
  // The key bytes the cipher is actually keyed with, from 1 ... MaxKeySize() given bytes.
  virtual std::vector<std::uint8_t> PadKey(std::span<const std::uint8_t> key) const;

 private:
  void CheckInitialized() const;
  void EncodeCts(std::span<std::uint8_t> data, bool cbc);
  void DecodeCts(std::span<std::uint8_t> data, bool cbc);
  void CodeBytewise(std::span<std::uint8_t> data, bool decode);
  void CodeEcb(std::span<std::uint8_t> data, bool decode);

  std::string class_name_;
  std::unique_ptr<Botan::BlockCipher> cipher_;
  std::size_t block_size_;
  std::size_t max_key_size_;
  TEncryptMode mode_ = TEncryptMode::emCTS;
  bool initialized_ = false;
  std::vector<std::uint8_t> vector_;    // FVector: the initial vector
  std::vector<std::uint8_t> feedback_;  // FFeedback: the running register
  std::vector<std::uint8_t> buffer_;    // FBuffer: scratch block
};

// Blowfish: 8-byte blocks, keys of 1 ... 56 bytes.
class TBlowfishCipher final : public TEncrypt {
 public:
  TBlowfishCipher();
};

// Twofish: 16-byte blocks, keys of up to 32 bytes zero-padded to 16, 24 or 32 bytes.
class TTwofishCipher final : public TEncrypt {
 public:
  TTwofishCipher();

 protected:
  std::vector<std::uint8_t> PadKey(std::span<const std::uint8_t> key) const override;
};

// GOST 28147-89 with the substitution boxes of the GOST R 34.11-94 test parameters: 8-byte
// blocks, keys of up to 32 bytes followed by zero bytes.
class TGostCipher final : public TEncrypt {
 public:
  TGostCipher();

 protected:
  std::vector<std::uint8_t> PadKey(std::span<const std::uint8_t> key) const override;
};

}  // namespace dlr::store
