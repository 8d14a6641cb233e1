// The media a database lives on: a disk file, or a block of memory owned by the caller. Both
// offer positioned reads and writes and report a short transfer as failure, so the file layer
// never works on half a structure without knowing it.
//
// A memory database is named ":" followed by hexadecimal digits. The names are handed out by a
// TMemoryStreams registry that the caller owns and passes to the file layer when opening; the
// registry only points at the streams, which stay owned by the caller and must outlive every
// database open on them. Nothing here is shared between threads: each object is used by one
// thread at a time. No operation throws except on allocation failure.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dlr::store {

// One state of a stream's content, as far as it can be told without reading it: the length and,
// for a disk file, the modification time in nanoseconds; for memory, the number of writes. Two
// equal stamps mean that no write is known to have happened in between.
struct TStreamStamp {
  std::int64_t Size = -1;
  std::int64_t ModifiedNs = 0;
  std::uint64_t Writes = 0;
  bool operator==(const TStreamStamp&) const = default;
};

class TStoreStream {
 public:
  virtual ~TStoreStream() = default;
  // Current length in bytes, or -1 when it cannot be told.
  virtual std::int64_t Size() const = 0;
  // Reads exactly out.size() bytes at pos; false when fewer could be read.
  virtual bool ReadAt(std::int64_t pos, std::span<std::uint8_t> out) const = 0;
  // Writes all of data at pos, extending the stream (with zeros before pos when pos is past the
  // end); false when not every byte was written.
  virtual bool WriteAt(std::int64_t pos, std::span<const std::uint8_t> data) = 0;
  // Forces written data to the storage device; true for memory.
  virtual bool Flush() = 0;
  // Cuts or extends the stream to size bytes.
  virtual bool Truncate(std::int64_t size) = 0;
  virtual TStreamStamp Stamp() const = 0;
  // Gives the content a stamp of its own after a change, unequal to that of any other state a
  // cooperating writer leaves (the clock's present to the nanosecond as the modification time
  // of a file). False when it could not, so that the caller cannot trust its stamp.
  virtual bool MarkChanged() = 0;
};

// A file opened by path. Opening fails (nullptr) when the file cannot be opened with the
// requested access; errno then tells why.
class TDiskStream final : public TStoreStream {
 public:
  // CreateNew makes a file that must not exist yet.
  enum class Access { ReadOnly, ReadWrite, CreateNew };
  static std::unique_ptr<TDiskStream> Open(const std::string& path, Access access);
  ~TDiskStream() override;
  TDiskStream(const TDiskStream&) = delete;
  TDiskStream& operator=(const TDiskStream&) = delete;

  std::int64_t Size() const override;
  bool ReadAt(std::int64_t pos, std::span<std::uint8_t> out) const override;
  bool WriteAt(std::int64_t pos, std::span<const std::uint8_t> data) override;
  bool Flush() override;
  bool Truncate(std::int64_t size) override;
  TStreamStamp Stamp() const override;
  bool MarkChanged() override;

  bool Writable() const { return writable_; }
  // The descriptor, for byte-range locks on this open file.
  int fd() const { return fd_; }

 private:
  TDiskStream(int fd, bool writable) : fd_(fd), writable_(writable) {}
  int fd_;
  bool writable_;
};

// A database held in memory. The bytes are public to their owner through Bytes().
class TMemoryStream final : public TStoreStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
  bool ReadAt(std::int64_t pos, std::span<std::uint8_t> out) const override;
  bool WriteAt(std::int64_t pos, std::span<const std::uint8_t> data) override;
  bool Flush() override { return true; }
  bool Truncate(std::int64_t size) override;
  TStreamStamp Stamp() const override { return {Size(), 0, writes_}; }
  bool MarkChanged() override { return true; }  // every write counts already

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  std::vector<std::uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t writes_ = 0;
};

// Names for caller-owned memory streams. Names are ":" and the lower-case hexadecimal number of
// the registration, never reused within one registry.
class TMemoryStreams {
 public:
  // Registers stream and returns its name.
  std::string Register(TMemoryStream& stream);
  // Forgets the stream of that name; unknown names are ignored.
  void Unregister(std::string_view name);
  // The stream of that name, or nullptr when the name is not ":" plus hexadecimal digits or
  // names no registered stream.
  TMemoryStream* Find(std::string_view name) const;
  // Whether name has the form of a memory database name.
  static bool IsMemoryName(std::string_view name);

 private:
  std::map<std::uint64_t, TMemoryStream*> streams_;
  std::uint64_t next_id_ = 1;
};

}  // namespace dlr::store
