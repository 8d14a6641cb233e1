// The common base of the store's named data-processing algorithms: the compressor and the
// ciphers that a database applies to blob and field data. An algorithm turns a whole source
// buffer into its encoded or decoded form and may report progress as a percentage while doing
// so. Algorithm objects are created by name through an AlgoRegistry and owned by one manager
// of one open database; they are not safe to share between threads.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace dlr::store {

// Receives the share of the work done, 0 ... 100.
using TProgressEvent = std::function<void(int percent)>;

class TDataProcessAlgo {
 public:
  TDataProcessAlgo() = default;
  virtual ~TDataProcessAlgo() = default;
  TDataProcessAlgo(const TDataProcessAlgo&) = delete;
  TDataProcessAlgo& operator=(const TDataProcessAlgo&) = delete;

  void SetOnEncodeProgress(TProgressEvent event) { on_encode_progress_ = std::move(event); }
  void SetOnDecodeProgress(TProgressEvent event) { on_decode_progress_ = std::move(event); }

  // Encodes or decodes all of source. Malformed input raises DatabaseError.
  virtual std::vector<std::uint8_t> EncodeStream(std::span<const std::uint8_t> source) = 0;
  virtual std::vector<std::uint8_t> DecodeStream(std::span<const std::uint8_t> source) = 0;

 protected:
  void ReportEncodeProgress(int percent) const {
    if (on_encode_progress_) on_encode_progress_(percent);
  }
  void ReportDecodeProgress(int percent) const {
    if (on_decode_progress_) on_decode_progress_(percent);
  }

 private:
  TProgressEvent on_encode_progress_;
  TProgressEvent on_decode_progress_;
};

}  // namespace dlr::store
