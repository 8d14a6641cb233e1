/*
 * Opens a database held in a disk file or a named memory stream, checks its magic, version and
 * fixed blocks, and then reads and writes the table tab, table headers, record-table and
 * index-table chains, record fields and blobs at positions counted from a start offset. Every read
 * goes through Covers and ReadAt, which turn a range beyond the file into a corruption error; disk
 * reads pass through a cache that WriteAt keeps in step. Writes need a writable database, and Lock
 * and Unlock nest by depth, comparing a file stamp so that another writer's change clears the
 * cache and reloads the table tab. Only default-mode fields are encrypted, and only default-mode
 * blobs compressed, under process_mutex_ because the cipher and compressor objects are shared.
 */
#include "tablestore/file/file_io.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <random>
#include <set>

#include "platform/atomic_file.h"
#include "tablestore/codec/crc32.h"
#include "tablestore/codec/password_check.h"
#include "tablestore/file/file_io_internal.h"
#include "tablestore/format/database_error.h"
#include "tablestore/format/names.h"

namespace dlr::store {

namespace file_io {

// The plain record bytes of a fixed field from a caller's buffer: a string cut at a character
// boundary to its size and NUL-padded, a boolean as 0 or 1, anything else its first bytes
// zero-padded to the width.
TFieldValue NormalizeFixed(const TFieldDef& field, std::span<const std::uint8_t> value) {
  // Starts as Width zero bytes, so every byte the branches below do not copy stays zero; this
  // gives the NUL padding for text and the zero padding for other types.
  TFieldValue out(field.Width, 0);
  if (IsFixedText(field.Type)) {
    const auto* p = reinterpret_cast<const char*>(value.data());
    // Only the bytes before the first NUL count, so "ab\0xy" yields the text "ab"; a buffer with
    // no NUL is taken whole.
    const std::string_view text(p,
                                static_cast<std::size_t>(std::find(p, p + value.size(), '\0') - p));
    // The cut is to field.Size bytes and never splits a character, so a two-byte character that
    // would straddle the limit is dropped whole.
    const auto cut =
        base::GbkCodec::TruncateAtCharBoundary(text, static_cast<std::size_t>(field.Size));
    std::copy(cut.begin(), cut.end(), out.begin());
  } else if (field.Type == TFieldType::ftBoolean) {
    // Any non-zero byte anywhere in the value makes the boolean 1; an empty or all-zero value
    // gives 0.
    out[0] = std::any_of(value.begin(), value.end(), [](std::uint8_t b) { return b != 0; }) ? 1 : 0;
  } else {
    // Shorter values are zero-padded and longer ones cut to Width: a 2-byte value for a 4-byte
    // field leaves bytes 2 and 3 zero.
    std::copy_n(value.begin(), std::min<std::size_t>(value.size(), out.size()), out.begin());
  }
  return out;
}

// The records of an index chain from head, in chain order: stops at -1, at a link outside
// 0 ... RecordTotal - 1 and at a record already visited.
std::vector<std::int32_t> WalkChain(std::int32_t head, const TIndexTab& index) {
  std::vector<std::int32_t> chain;
  const auto total = static_cast<std::int32_t>(index.Items.size());
  // Marks each record as the walk reaches it, so a loop ends the walk: links 0 -> 2 -> 0 give [0,
  // 2]. A head of -1 or one at or past the item count gives an empty chain.
  std::vector<bool> visited(index.Items.size(), false);
  for (std::int32_t cur = head; cur >= 0 && cur < total && !visited[static_cast<std::size_t>(cur)];
       cur = index.Items[static_cast<std::size_t>(cur)].Next) {
    visited[static_cast<std::size_t>(cur)] = true;
    chain.push_back(cur);
  }
  return chain;
}

}  // namespace file_io

using file_io::ChangeLock;
using file_io::NormalizeFixed;
using file_io::WalkChain;

namespace {

// Positions in the file are 32-bit on disk; CheckedEnd refuses any end beyond this bound.
constexpr std::int64_t kMaxPosition = std::numeric_limits<std::int32_t>::max();
// Times a blob is written again when its read-back does not match.
constexpr int kBlobWriteAttempts = 3;

// A text without a dot has minor 0, so "2" parses as 2.0. Each part must be 1 to 4 decimal digits,
// which keeps from_chars within int; "2.1.3" fails because its minor text "1.3" holds a dot.
bool ParseVersion(std::string_view text, int& major, int& minor) {
  const auto dot = text.find('.');
  const auto major_text = text.substr(0, dot);
  const auto minor_text =
      dot == std::string_view::npos ? std::string_view("0") : text.substr(dot + 1);
  auto parse = [](std::string_view s, int& out) {
    if (s.empty() || s.size() > 4) return false;
    for (const char c : s)
      if (c < '0' || c > '9') return false;
    // The result of from_chars is not needed: the loop above has already checked every character
    // is a digit.
    std::from_chars(s.data(), s.data() + s.size(), out);
    return true;
  };
  return parse(major_text, major) && parse(minor_text, minor);
}

// kRandomBufferSize bytes, each drawn uniformly from 20 to 122 by a generator seeded once from
// random_device; CreateDatabase stores them in the options block.
std::vector<std::uint8_t> RandomBufferBytes() {
  std::random_device device;
  std::mt19937 gen(device());
  std::uniform_int_distribution<int> dist(20, 122);
  std::vector<std::uint8_t> out(kRandomBufferSize);
  for (auto& b : out) b = static_cast<std::uint8_t>(dist(gen));
  return out;
}

}  // namespace

// ---- Schema lookups --------------------------------------------------------------------------

int TTableSchema::FindField(std::string_view name) const {
  // Linear search by SameName; the first match wins and -1 means no field of that name. FindIndex
  // below does the same over the indexes.
  for (std::size_t i = 0; i < Fields.size(); ++i)
    if (SameName(Fields[i].Name, name)) return static_cast<int>(i);
  return -1;
}

int TTableSchema::FindIndex(std::string_view name) const {
  for (std::size_t i = 0; i < Indexes.size(); ++i)
    if (SameName(Indexes[i].Name, name)) return static_cast<int>(i);
  return -1;
}

// ---- Life cycle ------------------------------------------------------------------------------

TStoreFileIO::TStoreFileIO() = default;
// Closing releases every lock level still held, so a destroyed object leaves no lock on the file.
TStoreFileIO::~TStoreFileIO() {
  Close();
}

// Builds the whole initial image in memory (file header, ext data block, options, empty table tab)
// and writes it in one step. For a disk file the result is the negation of what
// ReplaceFileContents returns; for memory it is false when no stream of that name is registered.
bool TStoreFileIO::CreateDatabase(std::string_view name, TMediumType medium,
                                  const TMemoryStreams* memory_streams,
                                  const TDatabaseSettings& settings) {
  base::GbkCodec codec;
  TDBOptions options;
  options.CompressBlob = settings.CompressBlob ? 1 : 0;
  options.CompressLevel = static_cast<std::uint8_t>(settings.CompressLevel);
  // A level above clSuperFast is refused before any byte is built or written.
  if (options.CompressLevel > static_cast<std::uint8_t>(TCompressLevel::clSuperFast))
    throw DatabaseError(ErrorKind::kUsage, "General error");
  if (settings.CompressBlob) TCompressMgr().SetAlgoName(settings.CompressAlgoName);
  // The name is converted from UTF-8 and cut to kMaxNameBytes at a character boundary before it is
  // fitted into the fixed field; the encryption algorithm name below goes the same way.
  options.CompressAlgoName = MakeFixedText<kAlgoNameSize>(base::GbkCodec::TruncateAtCharBoundary(
      codec.FromUtf8(settings.CompressAlgoName), kMaxNameBytes));
  options.Encrypt = settings.Encrypt ? 1 : 0;
  options.EncryptMode = static_cast<std::uint8_t>(TEncryptMode::emCTS);
  options.EncryptAlgoName = MakeFixedText<kAlgoNameSize>(base::GbkCodec::TruncateAtCharBoundary(
      codec.FromUtf8(settings.EncryptAlgoName), kMaxNameBytes));
  options.CRC32 = settings.CRC32 ? 1 : 0;
  const auto random = RandomBufferBytes();
  std::copy(random.begin(), random.end(), options.RandomBuffer.begin());
  // An unencrypted database keeps the check string of the empty password, so that a password
  // given along with it leaves no trace in the file.
  options.HashPassword = MakeFixedText<kHashPasswordSize>(
      PasswordCheckString(settings.Encrypt ? settings.Password : std::string_view()));

  TExtDataBlock ext;
  // The comment area is encoded with the same algorithm, CTS mode and password that ReadComment
  // later decodes with, so the new comment reads back through the normal path.
  if (settings.Encrypt) {
    TEncryptMgr cipher;
    cipher.SetAlgoName(settings.EncryptAlgoName);
    cipher.SetMode(TEncryptMode::emCTS);
    cipher.InitKey(settings.Password);
    cipher.EncodeBuffer(ext.Comments);
  }

  std::vector<std::uint8_t> bytes;
  // Reserve only; Open later refuses a database whose size is below kFirstFreePos.
  bytes.reserve(static_cast<std::size_t>(kFirstFreePos));
  const auto header = EncodeFileHeader(NewFileHeader());
  bytes.insert(bytes.end(), header.begin(), header.end());
  const auto ext_bytes = EncodeExtDataBlock(ext);
  bytes.insert(bytes.end(), ext_bytes.begin(), ext_bytes.end());
  const auto option_bytes = EncodeDBOptions(options);
  bytes.insert(bytes.end(), option_bytes.begin(), option_bytes.end());
  const auto tab_bytes = EncodeTableTab(TTableTab{});
  bytes.insert(bytes.end(), tab_bytes.begin(), tab_bytes.end());

  // A memory database must already have a registered stream of that name; its bytes are replaced
  // wholesale.
  if (medium == TMediumType::mtMemory) {
    if (!TMemoryStreams::IsMemoryName(name))
      throw DatabaseError(ErrorKind::kUsage, FormatMessage("Invalid database name '%s'", name));
    TMemoryStream* stream = memory_streams ? memory_streams->Find(name) : nullptr;
    if (!stream) return false;
    stream->Bytes() = std::move(bytes);
    return true;
  }
  return !platform::ReplaceFileContents(std::filesystem::path(std::string(name)), bytes);
}

// Does nothing when already open, even for another name. Any failure after name_ is set closes the
// object and rethrows, so a failed Open leaves it inactive.
void TStoreFileIO::Open(std::string_view name, const TOpenParams& params) {
  if (Active()) return;
  name_ = std::string(name);
  try {
    start_ = params.StartOffset;
    lock_settings_ = params.Lock;
    collation_ = params.KeyCollation;
    read_only_ = params.ReadOnly;
    // A negative start offset is reported as an unopenable file, before any stream is touched.
    if (start_ < 0) throw DatabaseError(ErrorKind::kIo, FormatMessage("Cannot open file %s", name));
    if (params.Medium == TMediumType::mtMemory) {
      if (!TMemoryStreams::IsMemoryName(name))
        throw DatabaseError(ErrorKind::kUsage, FormatMessage("Invalid database name '%s'", name));
      TMemoryStream* stream = params.MemoryStreams ? params.MemoryStreams->Find(name) : nullptr;
      if (!stream) throw DatabaseError(ErrorKind::kIo, FormatMessage("Cannot open file %s", name));
      stream_ = stream;
    } else {
      // Read-write is tried first; only the permission errors below fall back to read-only, and
      // any other failure leaves disk_ empty and ends in the throw below.
      if (!read_only_) {
        disk_ = TDiskStream::Open(name_, TDiskStream::Access::ReadWrite);
        // A file without write permission opens for reading; changes are then refused.
        if (!disk_ && (errno == EACCES || errno == EROFS || errno == EPERM)) read_only_ = true;
      }
      if (read_only_) disk_ = TDiskStream::Open(name_, TDiskStream::Access::ReadOnly);
      if (!disk_) throw DatabaseError(ErrorKind::kIo, FormatMessage("Cannot open file %s", name));
      // The open lock is taken on the descriptor before any byte is read; Exclusive asks for sole
      // use of the file.
      lock_ = TFileLock(disk_->fd());
      if (!lock_.AcquireOpenLock(params.Exclusive))
        throw DatabaseError(ErrorKind::kIo, FormatMessage("Cannot open file %s", name));
      stream_ = disk_.get();
    }
    // Taken before anything is read, so that a change made while we read is noticed later.
    stamp_ = stream_->Stamp();
    stamp_trusted_ = true;
    // known_size_ counts from start_ and is never negative: a file shorter than the start offset
    // has size 0.
    known_size_ = std::max<std::int64_t>(0, stamp_.Size - start_);
    // Nothing cached from an earlier file may serve reads of this one.
    cache_.Clear();
    // The order matters: magic, then version, then size against the fixed blocks, and only then
    // are the options and table tab decoded from them.
    if (!CheckValidStore())
      throw DatabaseError(ErrorKind::kCorrupt,
                          FormatMessage("Database file '%s' is not a valid database", name));
    CheckStoreVersion();
    if (DatabaseSize() < kFirstFreePos) Corrupt("shorter than its fixed blocks");
    options_ = ReadDBOptions();
    table_tab_ = ReadTableTab();
    if (options_.CompressBlob) compress_.SetAlgoName(FixedTextView(options_.CompressAlgoName));
    if (options_.Encrypt) {
      // Modes above emECB are unknown to this code and treated as corruption rather than passed to
      // the cipher.
      if (options_.EncryptMode > static_cast<std::uint8_t>(TEncryptMode::emECB))
        Corrupt("unknown encryption mode");
      const auto algo = codec_.ToUtf8(FixedTextView(options_.EncryptAlgoName));
      encrypt_.SetAlgoName(algo);
      encrypt_.SetMode(static_cast<TEncryptMode>(options_.EncryptMode));
      comment_cipher_.SetAlgoName(algo);
      comment_cipher_.SetMode(TEncryptMode::emCTS);
    }
    // Runs after the options and ciphers are set up; SetPassword runs it again once the key is
    // known.
    RepairIndexChains();
  } catch (...) {
    Close();
    throw;
  }
}

// Resets what Open filled so Open can be called again; nothing is flushed here, and name_, start_
// and the stamp are left as they were.
void TStoreFileIO::Close() {
  while (lock_.Locked()) lock_.Unlock();
  lock_depth_ = 0;
  wrote_ = false;
  cache_.Clear();
  known_size_ = 0;
  lock_ = TFileLock();
  stream_ = nullptr;
  disk_.reset();
  compress_ = TCompressMgr();
  encrypt_ = TEncryptMgr();
  comment_cipher_ = TEncryptMgr();
  options_ = {};
  table_tab_ = {};
  flushed_ = true;
}

// ---- Basic I/O -------------------------------------------------------------------------------

void TStoreFileIO::Corrupt(std::string_view what) const {
  // Always throws a kCorrupt error with the detail in parentheses, such as "... is not a valid
  // database (table count out of range)".
  throw DatabaseError(ErrorKind::kCorrupt,
                      FormatMessage("Database file '%s' is not a valid database", name_) + " (" +
                          std::string(what) + ")");
}

void TStoreFileIO::CheckActive() const {
  if (!Active())
    throw DatabaseError(ErrorKind::kUsage, "Cannot perform this operation on a closed database");
}

void TStoreFileIO::CheckWritable() const {
  CheckActive();
  if (read_only_)
    throw DatabaseError(ErrorKind::kAccessDenied, "Cannot modify a read-only database");
}

// Refreshes known_size_ from the stream even though the method is const; a stream shorter than
// start_ counts as size 0.
std::int64_t TStoreFileIO::DatabaseSize() const {
  if (!stream_) return 0;
  const auto size = stream_->Size();
  known_size_ = size < start_ ? 0 : size - start_;
  return known_size_;
}

// Written as n <= size - pos so that a large pos plus n cannot overflow. With known_size_ 1000,
// pos 990 and n 20 the first test fails and the file is asked for its current size.
bool TStoreFileIO::Covers(std::int64_t pos, std::int64_t n) const {
  if (pos < 0 || n < 0) return false;
  // The size last seen is enough as long as the range lies within it: a database only grows.
  // Only a range beyond it costs a look at the file.
  return n <= known_size_ - pos || n <= DatabaseSize() - pos;
}

void TStoreFileIO::ReadAt(std::int64_t pos, std::span<std::uint8_t> out,
                          std::string_view what) const {
  CheckActive();
  const auto n = static_cast<std::int64_t>(out.size());
  if (!Covers(pos, n)) Corrupt(std::string(what) + " outside the file");
  // Disk reads go through the cache, bounded by the end of the data last seen; memory streams are
  // read directly.
  const bool ok = disk_ ? cache_.Read(*stream_, start_ + known_size_, start_ + pos, out)
                        : stream_->ReadAt(start_ + pos, out);
  if (!ok) Corrupt(std::string(what) + " outside the file");
}

std::vector<std::uint8_t> TStoreFileIO::ReadBytes(std::int64_t pos, std::size_t n,
                                                  std::string_view what) const {
  // Checked before allocating, so a forged size cannot ask for more than the file holds.
  if (!Covers(pos, static_cast<std::int64_t>(n))) Corrupt(std::string(what) + " outside the file");
  // Allocated only after Covers has passed, so n is at most what the file holds past pos.
  std::vector<std::uint8_t> out(n);
  ReadAt(pos, out, what);
  return out;
}

// Marks the database unflushed and written before the write, so even a failed write is treated as
// a change at Unlock.
void TStoreFileIO::WriteAt(std::int64_t pos, std::span<const std::uint8_t> data) {
  CheckWritable();
  flushed_ = false;
  wrote_ = true;
  if (!stream_->WriteAt(start_ + pos, data)) {
    // After a failed write the bytes in that range are unknown, so the cache drops them rather
    // than keep either version.
    cache_.Invalidate(start_ + pos, data.size());
    throw WriteFailure(ErrorKind::kIo, FormatMessage("Cannot write file %s", name_));
  }
  cache_.Write(start_ + pos, data);
  // The size seen grows to cover the written end, which lets Covers accept the new range without
  // asking the file.
  known_size_ = std::max(known_size_, pos + static_cast<std::int64_t>(data.size()));
}

void TStoreFileIO::WriteInt32At(std::int64_t pos, std::int32_t value) {
  std::array<std::uint8_t, 4> bytes{};
  PutInt32(bytes, 0, value);
  WriteAt(pos, bytes);
}

// Returns end unchanged when it fits in a 32-bit position and throws otherwise.
std::int64_t TStoreFileIO::CheckedEnd(std::int64_t end) const {
  if (end > kMaxPosition)
    throw DatabaseError(ErrorKind::kIo,
                        FormatMessage("Database file '%s' would exceed 2 GB", name_));
  return end;
}

const Collation& TStoreFileIO::KeyCollation() {
  // A default Collation is created on first use when Open was given none.
  if (!collation_) collation_ = std::make_shared<const Collation>();
  return *collation_;
}

TKeyComparer TStoreFileIO::KeyComparer() {
  return TKeyComparer(KeyCollation(), codec_);
}

void TStoreFileIO::Lock() {
  // Only a writable database can be locked; LockWith does the work.
  CheckWritable();
  LockWith(lock_settings_);
}

void TStoreFileIO::LockWith(const TLockSettings& settings) {
  // Nested calls only count depth; the file lock and the sync happen for the outermost call alone.
  if (lock_depth_ > 0) {
    ++lock_depth_;
    return;
  }
  if (disk_) lock_.Lock(settings);
  lock_depth_ = 1;
  try {
    // Whatever another writer did before we got the lock must be seen before we change
    // anything on the strength of what we read earlier.
    SyncWithFile();
  } catch (...) {
    // A failed sync must not leave the lock held with depth 1, so it is undone before the error
    // goes on.
    Unlock();
    throw;
  }
}

void TStoreFileIO::Unlock() {
  // Unlock with no lock held is a no-op; inner levels only decrease the depth.
  if (lock_depth_ == 0) return;
  if (--lock_depth_ > 0) return;
  if (wrote_) {
    // Our own change gets a stamp of its own, taken while no one else can write, so that the
    // next look at the stamp tells our changes from anyone else's.
    wrote_ = false;
    // When MarkChanged reports false the stamp is not trusted, and the next SyncWithFile reloads
    // whether or not the stamp has moved.
    stamp_trusted_ = stream_->MarkChanged();
    stamp_ = stream_->Stamp();
    known_size_ = std::max<std::int64_t>(0, stamp_.Size - start_);
  }
  // Memory streams take no file lock, matching LockWith.
  if (disk_) lock_.Unlock();
}

// Returns true after a reload: when the stamp differs from the one kept or was not trusted, the
// cache is cleared, the table tab reread and foreign_changes_ counted.
bool TStoreFileIO::SyncWithFile() {
  CheckActive();
  const auto now = stream_->Stamp();
  if (stamp_trusted_ && now == stamp_) return false;
  cache_.Clear();
  known_size_ = std::max<std::int64_t>(0, now.Size - start_);
  table_tab_ = ReadTableTab();
  stamp_ = now;
  stamp_trusted_ = true;
  ++foreign_changes_;
  return true;
}

// flushed_ becomes true only after the stream reports a successful flush; a failure throws
// WriteFailure.
void TStoreFileIO::Flush() {
  CheckActive();
  if (!stream_->Flush())
    throw WriteFailure(ErrorKind::kIo, FormatMessage("Cannot write file %s", name_));
  flushed_ = true;
}

// ---- Fixed structures ------------------------------------------------------------------------

bool TStoreFileIO::CheckValidStore() {
  std::array<std::uint8_t, kFileHeaderSize> bytes{};
  // A file too short for the header gives false rather than a read error, so Open reports it as
  // not a valid database.
  if (DatabaseSize() < static_cast<std::int64_t>(kFileHeaderSize)) return false;
  ReadAt(kFileHeaderPos, bytes, "file header");
  return FixedTextView(DecodeFileHeader(bytes).Magic) == kMagic;
}

std::string TStoreFileIO::ReadDBVersion() {
  std::array<std::uint8_t, kFileHeaderSize> bytes{};
  ReadAt(kFileHeaderPos, bytes, "file header");
  return std::string(FixedTextView(DecodeFileHeader(bytes).Version));
}

void TStoreFileIO::CheckStoreVersion() {
  const auto version = ReadDBVersion();
  int major = 0;
  int minor = 0;
  if (!ParseVersion(version, major, minor)) Corrupt("unreadable version '" + version + "'");
  // Compared as numbers: as text "10.0" would sort below "2.1" and "2.10" above it.
  if (major < 2) throw DatabaseError(ErrorKind::kCorrupt, "Version 1.x is not compatible");
  // Only 2.0 and 2.1 are accepted: "1.9" is incompatible, while "2.2" and "3.0" are too high.
  if (major > 2 || minor > 1)
    throw DatabaseError(ErrorKind::kCorrupt, "Version of database file is too High");
}

TExtDataBlock TStoreFileIO::ReadExtDataBlock() {
  // ReadBytes checks the block lies in the file before decoding; the options reader below does the
  // same.
  return DecodeExtDataBlock(ReadBytes(kExtDataBlockPos, kExtDataBlockSize, "ext data block"));
}

bool TStoreFileIO::WriteExtDataBlock(const TExtDataBlock& block) {
  // Only a WriteFailure turns into false; other errors, such as a read-only database, still throw.
  ChangeLock lock(*this);
  try {
    WriteAt(kExtDataBlockPos, EncodeExtDataBlock(block));
  } catch (const WriteFailure&) {
    return false;
  }
  return true;
}

TDBOptions TStoreFileIO::ReadDBOptions() {
  return DecodeDBOptions(ReadBytes(kDBOptionsPos, kDBOptionsSize, "options"));
}

bool TStoreFileIO::WriteDBOptions(const TDBOptions& options) {
  ChangeLock lock(*this);
  try {
    WriteAt(kDBOptionsPos, EncodeDBOptions(options));
  } catch (const WriteFailure&) {
    return false;
  }
  // The cached options change only once the write has succeeded.
  options_ = options;
  return true;
}

TTableTab TStoreFileIO::ReadTableTab() {
  auto tab = DecodeTableTab(ReadBytes(kTableTabPos, kTableTabSize, "table tab"));
  // Validates the count and every header position, inside the file and past the fixed blocks, so
  // later lookups by table index can read headers without further checks.
  if (tab.TableCount < 0 || tab.TableCount > kMaxTables) Corrupt("table count out of range");
  for (int i = 0; i < tab.TableCount; ++i) {
    const auto pos = tab.TableHeaderOffset[static_cast<std::size_t>(i)];
    if (pos < kFirstFreePos || !Covers(pos, static_cast<std::int64_t>(kTableHeaderSize)))
      Corrupt("table header outside the file");
  }
  return tab;
}

bool TStoreFileIO::WriteTableTab(const TTableTab& tab) {
  ChangeLock lock(*this);
  try {
    WriteAt(kTableTabPos, EncodeTableTab(tab));
  } catch (const WriteFailure&) {
    return false;
  }
  table_tab_ = tab;
  return true;
}

void TStoreFileIO::RefreshTableTab() {
  // SyncWithFile already rereads the tab when it finds a change; otherwise it is reread here, so
  // either way the tab is read once.
  if (!SyncWithFile()) table_tab_ = ReadTableTab();
}

TTableHeader TStoreFileIO::ReadTableHeader(int table_index) {
  CheckActive();
  // Bounds come from the cached table tab, not from the file.
  if (table_index < 0 || table_index >= table_tab_.TableCount)
    throw DatabaseError(ErrorKind::kUsage, "General error");
  const auto pos = table_tab_.TableHeaderOffset[static_cast<std::size_t>(table_index)];
  return DecodeTableHeader(ReadBytes(pos, kTableHeaderSize, "table header"));
}

bool TStoreFileIO::WriteTableHeader(int table_index, const TTableHeader& header) {
  ChangeLock lock(*this);
  if (table_index < 0 || table_index >= table_tab_.TableCount)
    throw DatabaseError(ErrorKind::kUsage, "General error");
  try {
    WriteAt(table_tab_.TableHeaderOffset[static_cast<std::size_t>(table_index)],
            EncodeTableHeader(header));
  } catch (const WriteFailure&) {
    return false;
  }
  return true;
}

std::string TStoreFileIO::TableName(int table_index) {
  CheckActive();
  if (table_index < 0 || table_index >= table_tab_.TableCount)
    throw DatabaseError(ErrorKind::kUsage, "General error");
  const auto pos = table_tab_.TableHeaderOffset[static_cast<std::size_t>(table_index)];
  TName name{};
  // Only the first kNameSize bytes of the header are read, where the name is kept, rather than
  // decoding the whole header.
  const auto bytes = ReadBytes(pos, kNameSize, "table header");
  std::copy(bytes.begin(), bytes.end(), name.begin());
  return codec_.ToUtf8(FixedTextView(name));
}

int TStoreFileIO::FindTable(std::string_view name) {
  // Reads each table's name from the file in turn; the first match wins and -1 means none.
  for (int i = 0; i < table_tab_.TableCount; ++i)
    if (SameName(TableName(i), name)) return i;
  return -1;
}

TTableSchema TStoreFileIO::ReadTableSchema(int table_index) {
  TTableSchema s;
  s.TableIndex = table_index;
  s.Header = ReadTableHeader(table_index);
  s.HeaderPos = table_tab_.TableHeaderOffset[static_cast<std::size_t>(table_index)];
  // The header is checked before FieldCount and IndexCount are used to slice its arrays.
  if (const auto fault = TableHeaderFault(s.Header); !fault.empty()) Corrupt(fault);
  s.Name = codec_.ToUtf8(FixedTextView(s.Header.TableName));
  const auto items =
      std::span(s.Header.FieldTab).first(static_cast<std::size_t>(s.Header.FieldCount));
  const auto layout = RecordLayout(items);
  s.RecordSize = layout.Size;
  for (std::size_t i = 0; i < items.size(); ++i) {
    TFieldDef f;
    f.Name = codec_.ToUtf8(FixedTextView(items[i].Name));
    f.Type = static_cast<TFieldType>(items[i].Type);
    f.Size = items[i].Size;
    // Mode 0 is fdDefault and any other value is fdOriginal.
    f.Mode = items[i].Mode == 0 ? TFieldMode::fdDefault : TFieldMode::fdOriginal;
    f.Offset = layout.Offsets[i];
    f.Width = layout.Widths[i];
    // Only the first auto-increment field is recorded; any later one is left as an ordinary field.
    if (f.Type == TFieldType::ftAutoInc && s.AutoIncField < 0) s.AutoIncField = static_cast<int>(i);
    s.Fields.push_back(std::move(f));
  }
  for (int i = 0; i < s.Header.IndexCount; ++i) {
    const auto& item = s.Header.IndexHeader[static_cast<std::size_t>(i)];
    s.Indexes.push_back(
        {codec_.ToUtf8(FixedTextView(item.Name)), item.Options, IndexFieldNos(item)});
  }
  return s;
}

// ---- Comment ---------------------------------------------------------------------------------

std::string TStoreFileIO::ReadComment() {
  // The comment takes the first kCommentsSize bytes of the ext data block, and its text ends at
  // the first NUL.
  auto area = ReadBytes(kExtDataBlockPos, kCommentsSize, "comment");
  if (options_.Encrypt) {
    // An encrypted database without its password set cannot show its comment.
    if (!comment_cipher_.Initialized())
      throw DatabaseError(ErrorKind::kAccessDenied, "Access denied");
    std::lock_guard guard(process_mutex_);
    comment_cipher_.DecodeBuffer(area);
  }
  const auto* p = reinterpret_cast<const char*>(area.data());
  return codec_.ToUtf8(
      std::string_view(p, static_cast<std::size_t>(std::find(p, p + area.size(), '\0') - p)));
}

void TStoreFileIO::WriteComment(std::string_view utf8) {
  CheckWritable();
  if (options_.Encrypt && !comment_cipher_.Initialized())
    throw DatabaseError(ErrorKind::kAccessDenied, "Access denied");
  const auto gbk = codec_.FromUtf8(utf8);
  // Cut to kCommentsSize - 1 bytes so that at least one NUL remains to end the text that
  // ReadComment looks for.
  const auto text = base::GbkCodec::TruncateAtCharBoundary(gbk, kCommentsSize - 1);
  std::vector<std::uint8_t> area(kCommentsSize, 0);
  std::copy(text.begin(), text.end(), area.begin());
  if (options_.Encrypt) {
    std::lock_guard guard(process_mutex_);
    comment_cipher_.EncodeBuffer(area);
  }
  // Encoding is done before the lock is taken, so the lock is held only for the write.
  ChangeLock lock(*this);
  WriteAt(kExtDataBlockPos, area);
}

// ---- Passwords and field encoding ------------------------------------------------------------

bool TStoreFileIO::SetPassword(std::string_view password_utf8) {
  CheckActive();
  // An unencrypted database accepts any password and keeps no key.
  if (!options_.Encrypt) return true;
  // A wrong password returns false and leaves both ciphers as they were.
  if (PasswordCheckString(password_utf8) != FixedTextView(options_.HashPassword)) return false;
  {
    std::lock_guard guard(process_mutex_);
    encrypt_.InitKey(password_utf8);
    comment_cipher_.InitKey(password_utf8);
  }
  // Once keys can be decoded, index chains are repaired again now that encrypted key fields are
  // readable.
  RepairIndexChains();
  return true;
}

bool TStoreFileIO::DataAccessible() const {
  return !options_.Encrypt || encrypt_.Initialized();
}

bool TStoreFileIO::FieldEncrypted(const TFieldDef& field) const {
  // fdOriginal fields are stored as given: never encrypted, and never compressed either.
  return options_.Encrypt && field.Mode == TFieldMode::fdDefault;
}

bool TStoreFileIO::FieldCompressed(const TFieldDef& field) const {
  return options_.CompressBlob && field.Mode == TFieldMode::fdDefault && IsBlobType(field.Type);
}

void TStoreFileIO::CheckFieldAccess(const TFieldDef& field) const {
  if (FieldEncrypted(field) && !encrypt_.Initialized())
    throw DatabaseError(ErrorKind::kAccessDenied, "Access denied");
}

bool TStoreFileIO::KeysReadable(const TTableSchema& table, int index_no) const {
  // False when any key field is encrypted and no key is set, in which case keys cannot be
  // compared.
  for (const int no : table.Indexes[static_cast<std::size_t>(index_no)].FieldNos)
    if (FieldEncrypted(table.Fields[static_cast<std::size_t>(no)]) && !encrypt_.Initialized())
      return false;
  return true;
}

void TStoreFileIO::EncryptFixed(const TFieldDef& field, std::span<std::uint8_t> bytes) {
  // Encodes in place; fields that are not encrypted are left untouched.
  if (!FieldEncrypted(field)) return;
  CheckFieldAccess(field);
  std::lock_guard guard(process_mutex_);
  encrypt_.EncodeBuffer(bytes);
}

std::vector<std::uint8_t> TStoreFileIO::EncodeBlob(const TFieldDef& field,
                                                   std::span<const std::uint8_t> blob) {
  CheckFieldAccess(field);
  std::lock_guard guard(process_mutex_);
  std::vector<std::uint8_t> out(blob.begin(), blob.end());
  // Compression comes first and encryption second; DecodeBlob undoes them in reverse order.
  if (FieldCompressed(field)) out = compress_.Encode(out);
  if (FieldEncrypted(field)) out = encrypt_.Encode(out);
  return out;
}

TFieldValue TStoreFileIO::DecodeBlob(const TFieldDef& field, std::span<const std::uint8_t> stored) {
  CheckFieldAccess(field);
  std::lock_guard guard(process_mutex_);
  TFieldValue out(stored.begin(), stored.end());
  if (FieldEncrypted(field)) out = encrypt_.Decode(out);
  if (FieldCompressed(field)) out = compress_.Decode(out);
  return out;
}

TFieldValue TStoreFileIO::DecodeField(const TFieldDef& field, std::span<const std::uint8_t> bytes) {
  if (IsBlobType(field.Type)) {
    // For a blob the record bytes hold only a reference; ReadBytes checks that its offset and
    // length lie in the file before the data is read.
    const auto ref = DecodeBlobRef(bytes);
    if (ref.Length < 0) Corrupt("negative blob length");
    return DecodeBlob(field, ReadBytes(ref.Offset, static_cast<std::size_t>(ref.Length), "blob"));
  }
  TFieldValue value(bytes.begin(), bytes.end());
  if (FieldEncrypted(field)) {
    CheckFieldAccess(field);
    std::lock_guard guard(process_mutex_);
    encrypt_.DecodeBuffer(value);
  }
  return value;
}

void TStoreFileIO::VerifyBlob(const TFieldDef& field, const TBlobRef& ref,
                              std::span<const std::uint8_t> blob,
                              std::span<const std::uint8_t> stored) {
  // Runs only when the database has the CRC32 option; without it a written blob is not read back.
  if (!options_.CRC32) return;
  const auto expected = TCrc32Hash::Hash(blob);
  for (int attempt = 0; attempt < kBlobWriteAttempts; ++attempt) {
    auto back = ReadBytes(ref.Offset, static_cast<std::size_t>(ref.Length), "blob");
    // The CRC is taken over the decoded blob, so the comparison covers decryption and
    // decompression too. If the first read-back mismatches and the second matches, one rewrite has
    // happened and the call returns.
    if (TCrc32Hash::Hash(DecodeBlob(field, back)) == expected) return;
    WriteAt(ref.Offset, stored);
  }
  // Reached after kBlobWriteAttempts mismatches.
  throw WriteFailure(ErrorKind::kIo, FormatMessage("Cannot write file %s", name_));
}

// ---- Reading records and chains --------------------------------------------------------------

std::vector<std::int32_t> TStoreFileIO::ChainBlocks(std::int32_t first, std::int32_t total,
                                                    std::size_t block_size, std::string_view what,
                                                    std::vector<std::uint8_t>* contents) {
  std::vector<std::int32_t> blocks;
  if (total < 0) Corrupt("negative record total");
  // Blocks needed, rounded up: total 0 gives 0 blocks and first is never followed, total 1 gives
  // 1.
  const std::int64_t count = (std::int64_t{total} + kItemsPerBlock - 1) / kItemsPerBlock;
  // Checked before anything is allocated for the items.
  if (!Covers(0, count * static_cast<std::int64_t>(block_size)))
    Corrupt("record total larger than the file");
  std::set<std::int32_t> seen;
  std::int32_t pos = first;
  for (std::int64_t b = 0; b < count; ++b) {
    // No chain block may sit among the fixed blocks at the start of the file.
    if (pos < kFirstFreePos) Corrupt(std::string(what) + " outside the file");
    // A position visited twice means the links loop; the chain is reported rather than followed.
    if (!seen.insert(pos).second) Corrupt("loop in a chain of " + std::string(what) + "s");
    blocks.push_back(pos);
    if (contents) {
      const auto block = ReadBytes(pos, block_size, what);
      contents->insert(contents->end(), block.begin(), block.end());
      // The first four bytes of each block link to the next one.
      pos = GetInt32(block, 0);
    } else {
      // The link alone; the block must still lie wholly inside the file.
      if (!Covers(pos, static_cast<std::int64_t>(block_size)))
        Corrupt(std::string(what) + " outside the file");
      pos = GetInt32(ReadBytes(pos, 4, what), 0);
    }
  }
  return blocks;
}

TRecordTab TStoreFileIO::ReadAllRecordTabItems(const TTableHeader& header) {
  TRecordTab tab;
  std::vector<std::uint8_t> bytes;
  tab.BlockOffsets = ChainBlocks(header.RecTabOffset, header.RecordTotal, kRecordTabBlockSize,
                                 "record-table block", &bytes);
  tab.Items.reserve(static_cast<std::size_t>(header.RecordTotal));
  for (std::int32_t k = 0; k < header.RecordTotal; ++k) {
    // Item k sits in block k / kItemsPerBlock, after that block's 4-byte link, at slot k %
    // kItemsPerBlock: item kItemsPerBlock + 1 is at kRecordTabBlockSize + 4 + kRecordTabItemSize.
    const auto at = static_cast<std::size_t>(k / kItemsPerBlock) * kRecordTabBlockSize + 4 +
                    static_cast<std::size_t>(k % kItemsPerBlock) * kRecordTabItemSize;
    tab.Items.push_back(DecodeRecordTabItem(std::span(bytes).subspan(at, kRecordTabItemSize)));
  }
  return tab;
}

TIndexTab TStoreFileIO::ReadAllIndexTabItems(const TTableHeader& header, int index_no) {
  // Index numbers are checked against the header's own count.
  if (index_no < 0 || index_no >= header.IndexCount)
    throw DatabaseError(ErrorKind::kUsage, "General error");
  TIndexTab tab;
  std::vector<std::uint8_t> bytes;
  // With no record slot the first-block position points at whatever was appended after the
  // index was created; ChainBlocks does not follow it then.
  tab.BlockOffsets =
      ChainBlocks(header.IndexHeader[static_cast<std::size_t>(index_no)].FirstBlockOffset,
                  header.RecordTotal, kIndexTabBlockSize, "index-table block", &bytes);
  tab.Items.reserve(static_cast<std::size_t>(header.RecordTotal));
  for (std::int32_t k = 0; k < header.RecordTotal; ++k) {
    // Same layout as the record table, using the index-table block and item sizes.
    const auto at = static_cast<std::size_t>(k / kItemsPerBlock) * kIndexTabBlockSize + 4 +
                    static_cast<std::size_t>(k % kItemsPerBlock) * kIndexTabItemSize;
    tab.Items.push_back(DecodeIndexTabItem(std::span(bytes).subspan(at, kIndexTabItemSize)));
  }
  return tab;
}

std::vector<TRecordRef> TStoreFileIO::LiveRecords(const TRecordTab& records) {
  std::vector<TRecordRef> out;
  // A record is live when its DeleteFlag is 0; the slot number becomes its RecIndex.
  for (std::size_t k = 0; k < records.Items.size(); ++k)
    if (records.Items[k].DeleteFlag == 0)
      out.push_back({records.Items[k].DataOffset, static_cast<std::int32_t>(k)});
  return out;
}

std::vector<TRecordRef> TStoreFileIO::ReadIndexOrder(const TTableSchema& table,
                                                     const TRecordTab& records, int index_no) {
  std::vector<TRecordRef> order;
  // With no slots the index chain is not read at all.
  if (records.Items.empty()) return order;
  const auto index = ReadAllIndexTabItems(table.Header, index_no);
  std::vector<bool> linked(records.Items.size(), false);
  for (const auto k : WalkChain(IndexHead(table, index_no), index)) {
    linked[static_cast<std::size_t>(k)] = true;
    const auto& item = records.Items[static_cast<std::size_t>(k)];
    // Deleted records on the chain are marked linked but left out of the order.
    if (item.DeleteFlag == 0) order.push_back({item.DataOffset, k});
  }
  const bool keys = KeysReadable(table, index_no);
  for (std::size_t k = 0; k < records.Items.size(); ++k) {
    const auto& item = records.Items[k];
    if (linked[k] || item.DeleteFlag != 0) continue;
    const TRecordRef ref{item.DataOffset, static_cast<std::int32_t>(k)};
    // Without readable keys an unlinked live record cannot be placed, so it is appended at the
    // end.
    if (!keys) {
      order.push_back(ref);
      continue;
    }
    const auto key = ReadKey(table, index_no, item.DataOffset);
    // Placed at the upper bound, behind any equal keys; the order is built in memory only and
    // nothing is written back to the chain.
    const auto at = SearchInsertPos(table, index_no, order, key).InsertPos;
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), ref);
  }
  return order;
}

TFieldValue TStoreFileIO::ReadFieldData(std::int64_t rec_item_pos, const TTableSchema& table,
                                        int field_no) {
  // rec_item_pos is the file position of a record-table item, whose DataOffset locates the record.
  const auto item =
      DecodeRecordTabItem(ReadBytes(rec_item_pos, kRecordTabItemSize, "record-table item"));
  return ReadRecordField(table, item.DataOffset, field_no);
}

TFieldValue TStoreFileIO::ReadRecordField(const TTableSchema& table, std::int32_t data_offset,
                                          int field_no) {
  if (field_no < 0 || static_cast<std::size_t>(field_no) >= table.Fields.size())
    throw DatabaseError(ErrorKind::kUsage, "General error");
  const auto& field = table.Fields[static_cast<std::size_t>(field_no)];
  // The field is read at the record's position plus the field's offset, Width bytes long.
  const auto bytes = ReadBytes(std::int64_t{data_offset} + field.Offset, field.Width, "record");
  return DecodeField(field, bytes);
}

void TStoreFileIO::ReadRecordField(const TTableSchema& table, std::int32_t data_offset,
                                   int field_no, TFieldValue& out) {
  if (field_no < 0 || static_cast<std::size_t>(field_no) >= table.Fields.size())
    throw DatabaseError(ErrorKind::kUsage, "General error");
  const auto& field = table.Fields[static_cast<std::size_t>(field_no)];
  const std::int64_t pos = std::int64_t{data_offset} + field.Offset;
  // Blobs need the reference followed, so they take the overload that returns a new value.
  if (IsBlobType(field.Type)) {
    out = ReadRecordField(table, data_offset, field_no);
    return;
  }
  if (!Covers(pos, field.Width)) Corrupt("record outside the file");
  // Fixed fields reuse the caller's buffer, resized to Width, instead of allocating a new value.
  out.resize(field.Width);
  ReadAt(pos, out, "record");
  if (FieldEncrypted(field)) {
    CheckFieldAccess(field);
    std::lock_guard guard(process_mutex_);
    encrypt_.DecodeBuffer(out);
  }
}

std::vector<TFieldValue> TStoreFileIO::ReadRecordData(const TTableSchema& table,
                                                      std::int32_t data_offset) {
  // The whole record is read once and each field is decoded from its own slice.
  const auto record = ReadBytes(data_offset, table.RecordSize, "record");
  std::vector<TFieldValue> values;
  values.reserve(table.Fields.size());
  for (std::size_t i = 0; i < table.Fields.size(); ++i)
    values.push_back(DecodeField(
        table.Fields[i], std::span(record).subspan(table.Fields[i].Offset, table.Fields[i].Width)));
  return values;
}

std::vector<std::uint8_t> TStoreFileIO::ReadStoredRecord(const TTableSchema& table,
                                                         std::int32_t data_offset) {
  return ReadBytes(data_offset, table.RecordSize, "record");
}

std::vector<TFieldValue> TStoreFileIO::ReadKey(const TTableSchema& table, int index_no,
                                               std::int32_t data_offset) {
  std::vector<TFieldValue> key;
  // Key values come in the index's field order, each decoded as stored and decrypted when needed.
  for (const int no : table.Indexes[static_cast<std::size_t>(index_no)].FieldNos)
    key.push_back(ReadRecordField(table, data_offset, no));
  return key;
}

std::vector<TFieldValue> TStoreFileIO::KeyOf(const TTableSchema& table, int index_no,
                                             std::span<const TFieldBuffer> fields) {
  std::vector<TFieldValue> key;
  for (const int no : table.Indexes[static_cast<std::size_t>(index_no)].FieldNos) {
    const auto& field = table.Fields[static_cast<std::size_t>(no)];
    const auto& data = fields[static_cast<std::size_t>(no)].Data;
    // Fixed fields are normalised to their stored bytes so a key from a caller's buffers compares
    // like one read from a record; blobs are taken as given. fields is indexed by field number.
    key.push_back(IsBlobType(field.Type) ? data : NormalizeFixed(field, data));
  }
  return key;
}

int TStoreFileIO::CompareKeyWithRecord(const TTableSchema& table, int index_no,
                                       std::span<const TFieldValue> key, std::int32_t data_offset) {
  const auto& index = table.Indexes[static_cast<std::size_t>(index_no)];
  std::vector<TFieldType> types;
  for (const int no : index.FieldNos)
    types.push_back(table.Fields[static_cast<std::size_t>(no)].Type);
  const auto other = ReadKey(table, index_no, data_offset);
  // Negative when key sorts before the record's key, zero when equal, as decided by the index
  // options and the collation.
  return KeyComparer().CompareKeys(index.Options, types, key, other);
}

TStoreFileIO::TKeySearch TStoreFileIO::SearchInsertPos(const TTableSchema& table, int index_no,
                                                       std::span<const TRecordRef> order,
                                                       std::span<const TFieldValue> key) {
  // An upper bound: a record goes behind every record with an equal key, so equal keys keep
  // the order in which they were appended. (Stopping at the first equal record the search
  // meets would put a third equal key between the first two.)
  std::size_t low = 0;
  std::size_t high = order.size();
  bool found = false;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    CheckRef(table, order[mid]);
    const int c = CompareKeyWithRecord(table, index_no, key, order[mid].DataOffset);
    if (c < 0) {
      high = mid;
    } else {
      found = found || c == 0;
      low = mid + 1;
    }
  }
  // Keys [1, 2, 2, 3] searched for 2: mid 2 is equal, so found and low 3; mid 3 is greater, so
  // high 3; the result is {3, true}.
  return {low, found};
}

// Positions only: no block contents are kept, though each block is still checked to lie in the
// file.
std::vector<std::int32_t> TStoreFileIO::IndexBlocks(const TTableSchema& table, int index_no) {
  return ChainBlocks(table.Header.IndexHeader[static_cast<std::size_t>(index_no)].FirstBlockOffset,
                     table.Header.RecordTotal, kIndexTabBlockSize, "index-table block", nullptr);
}

TIndexTabItem TStoreFileIO::ReadIndexTabItem(std::span<const std::int32_t> blocks, std::int32_t k) {
  // IndexTabItemPos turns the slot number into a file position within the given blocks.
  return DecodeIndexTabItem(
      ReadBytes(IndexTabItemPos(blocks, k), kIndexTabItemSize, "index-table item"));
}

void TStoreFileIO::CheckOrders(const TTableSchema& table, TIndexOrders orders) const {
  // An empty set means no orders were supplied; otherwise there must be one per index.
  if (orders.empty()) return;
  if (orders.size() != table.Indexes.size())
    throw DatabaseError(ErrorKind::kUsage, "General error");
  // The entries themselves are checked where they are used (CheckRef): a pass over every order
  // would make each change cost as much as the table is long.
}

void TStoreFileIO::CheckRef(const TTableSchema& table, const TRecordRef& ref) const {
  // RecIndex must be a slot of the table: 0 up to RecordTotal - 1.
  if (ref.RecIndex < 0 || ref.RecIndex >= table.Header.RecordTotal)
    throw DatabaseError(ErrorKind::kUsage, "General error");
}

std::int32_t TStoreFileIO::IndexHead(const TTableSchema& table, int index_no) const {
  // A head outside the slots, such as -1, makes WalkChain return an empty chain.
  return table.Header.IndexHeader[static_cast<std::size_t>(index_no)].HeadRecord;
}

std::int64_t TStoreFileIO::IndexItemPos(const TTableSchema& table, int index_no) const {
  // The index's entry in the table header: header position plus kHeaderIndexHeaderPos plus
  // index_no entries of kIndexItemSize bytes each.
  return table.HeaderPos + static_cast<std::int64_t>(kHeaderIndexHeaderPos) +
         std::int64_t{index_no} * static_cast<std::int64_t>(kIndexItemSize);
}

}  // namespace dlr::store
