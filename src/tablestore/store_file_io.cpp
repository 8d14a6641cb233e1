/*
 * Implements the on-disk and in-memory storage of a table database: it builds the fixed leading
 * blocks of a new database, opens and validates an existing one, and reads and writes table
 * headers, record tables, index chains, records and blobs. Every read goes through ReadAt, which
 * checks the range against the known database size and reports damage instead of reading past the
 * end. Every write goes through WriteAt, which refuses read-only databases and keeps the block
 * cache and known size current. Each change runs under ChangeLock; the outermost lock rereads the
 * table tab if another writer changed the stamp, and the outermost unlock restamps the stream
 * after our own writes. Appends and modifications order their writes so that an interruption
 * leaves a record at worst missing from an index chain, and RepairIndexChains, run from Open and
 * SetPassword, links such records back in key order. Encryption and blob compression apply per
 * field, according to the stored options and each field's mode.
 */
#include "tablestore/store_file_io.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <random>
#include <set>

#include "platform/atomic_file.h"
#include "tablestore/crc32.h"
#include "tablestore/database_error.h"
#include "tablestore/password_check.h"
#include "tablestore/store_names.h"

namespace dlr::store {

// A write that did not reach the medium. The creation functions turn it into a false result.
class TStoreFileIO::WriteFailure : public DatabaseError {
 public:
  using DatabaseError::DatabaseError;
};

namespace {

// Positions and lengths are kept in 32-bit fields on disk, so no offset or end may pass the
// largest int32; CheckedEnd compares against this value.
constexpr std::int64_t kMaxPosition = std::numeric_limits<std::int32_t>::max();
// Times a blob is written again when its read-back does not match.
constexpr int kBlobWriteAttempts = 3;

// String and fixed-char fields are the text types that NormalizeFixed cuts at a character boundary
// and NUL-pads; other types are copied as raw bytes.
bool IsFixedText(TFieldType t) {
  return t == TFieldType::ftString || t == TFieldType::ftFixedChar;
}

// The plain record bytes of a fixed field from a caller's buffer: a string cut at a character
// boundary to its size and NUL-padded, a boolean as 0 or 1, anything else its first bytes
// zero-padded to the width.
TFieldValue NormalizeFixed(const TFieldDef& field, std::span<const std::uint8_t> value) {
  // Starts zero-filled, so every byte after the copied data is already padding; Width is the
  // field's width in the record.
  TFieldValue out(field.Width, 0);
  if (IsFixedText(field.Type)) {
    const auto* p = reinterpret_cast<const char*>(value.data());
    // The caller's text ends at its first NUL or at the buffer end, whichever comes first; bytes
    // after an early NUL are ignored.
    const std::string_view text(p,
                                static_cast<std::size_t>(std::find(p, p + value.size(), '\0') - p));
    // Cut to the declared Size without splitting a double-byte character, so a text that is too
    // long loses whole characters only.
    const auto cut =
        base::GbkCodec::TruncateAtCharBoundary(text, static_cast<std::size_t>(field.Size));
    std::copy(cut.begin(), cut.end(), out.begin());
  } else if (field.Type == TFieldType::ftBoolean) {
    // Any non-zero byte in the caller's buffer counts as true, so the stored boolean is exactly 0
    // or 1; an empty buffer gives 0.
    out[0] = std::any_of(value.begin(), value.end(), [](std::uint8_t b) { return b != 0; }) ? 1 : 0;
  } else {
    // Numbers and other fixed types take as many leading bytes as fit: a shorter buffer leaves the
    // rest zero, a longer one is cut at Width.
    std::copy_n(value.begin(), std::min<std::size_t>(value.size(), out.size()), out.begin());
  }
  return out;
}

// The records of an index chain from head, in chain order: stops at -1, at a link outside
// 0 ... RecordTotal - 1 and at a record already visited.
std::vector<std::int32_t> WalkChain(std::int32_t head, const TIndexTab& index) {
  std::vector<std::int32_t> chain;
  const auto total = static_cast<std::int32_t>(index.Items.size());
  // The visited flags stop a cycle in a damaged chain, so the walk takes at most RecordTotal steps
  // and each record appears at most once.
  std::vector<bool> visited(index.Items.size(), false);
  for (std::int32_t cur = head; cur >= 0 && cur < total && !visited[static_cast<std::size_t>(cur)];
       cur = index.Items[static_cast<std::size_t>(cur)].Next) {
    visited[static_cast<std::size_t>(cur)] = true;
    chain.push_back(cur);
  }
  return chain;
}

// Splits the text at the first dot; without a dot the minor part reads as 0, so "2" gives 2 and 0
// and "2.1" gives 2 and 1.
bool ParseVersion(std::string_view text, int& major, int& minor) {
  const auto dot = text.find('.');
  const auto major_text = text.substr(0, dot);
  const auto minor_text =
      dot == std::string_view::npos ? std::string_view("0") : text.substr(dot + 1);
  auto parse = [](std::string_view s, int& out) {
    // Only one to four decimal digits pass, so the value fits an int and from_chars has nothing to
    // reject; signs, spaces, empty parts and a second dot (which lands in the minor text, as in
    // "2.1.3") make the parse fail.
    if (s.empty() || s.size() > 4) return false;
    for (const char c : s)
      if (c < '0' || c > '9') return false;
    std::from_chars(s.data(), s.data() + s.size(), out);
    return true;
  };
  return parse(major_text, major) && parse(minor_text, minor);
}

// Fills the options' random buffer: kRandomBufferSize bytes, each drawn uniformly from 20 to 122
// inclusive by an mt19937 seeded once from random_device.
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
  // Linear search by SameName; returns the first matching position or -1, so with two equal names
  // the earlier field wins.
  for (std::size_t i = 0; i < Fields.size(); ++i)
    if (SameName(Fields[i].Name, name)) return static_cast<int>(i);
  return -1;
}

// Same search over the index definitions: the first index whose name matches by SameName, or -1
// when none does.
int TTableSchema::FindIndex(std::string_view name) const {
  for (std::size_t i = 0; i < Indexes.size(); ++i)
    if (SameName(Indexes[i].Name, name)) return static_cast<int>(i);
  return -1;
}

// ---- Life cycle ------------------------------------------------------------------------------

TStoreFileIO::TStoreFileIO() = default;
// Close releases every lock level still held and drops the stream, so destroying an open object
// leaves no file lock behind.
TStoreFileIO::~TStoreFileIO() {
  Close();
}

// Builds the whole fixed prefix of a new database in memory (file header, ext data block holding
// the comment area, options, empty table tab) and stores it in one step. Returns false when no
// memory stream is registered under the name or the disk file cannot be replaced; bad settings and
// invalid memory names throw instead.
bool TStoreFileIO::CreateDatabase(std::string_view name, TMediumType medium,
                                  const TMemoryStreams* memory_streams,
                                  const TDatabaseSettings& settings) {
  base::GbkCodec codec;
  TDBOptions options;
  options.CompressBlob = settings.CompressBlob ? 1 : 0;
  options.CompressLevel = static_cast<std::uint8_t>(settings.CompressLevel);
  // Compression levels run up to clSuperFast; a higher level is refused before anything is built
  // or written.
  if (options.CompressLevel > static_cast<std::uint8_t>(TCompressLevel::clSuperFast))
    throw DatabaseError("General error");
  if (settings.CompressBlob) TCompressMgr().SetAlgoName(settings.CompressAlgoName);
  // Algorithm names are stored as GBK text, cut to kMaxNameBytes at a character boundary and
  // padded into the fixed-size field.
  options.CompressAlgoName = MakeFixedText<kAlgoNameSize>(base::GbkCodec::TruncateAtCharBoundary(
      codec.FromUtf8(settings.CompressAlgoName), kMaxNameBytes));
  options.Encrypt = settings.Encrypt ? 1 : 0;
  // New databases are created in CTS mode whatever the settings hold; Open accepts any stored mode
  // up to emECB.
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
  // The comment area is encrypted with the password in CTS mode, the same algorithm and mode that
  // Open gives comment_cipher_, so ReadComment can decode it once SetPassword has set the key.
  if (settings.Encrypt) {
    TEncryptMgr cipher;
    cipher.SetAlgoName(settings.EncryptAlgoName);
    cipher.SetMode(TEncryptMode::emCTS);
    cipher.InitKey(settings.Password);
    cipher.EncodeBuffer(ext.Comments);
  }

  // The blocks are laid out back to back in file order; Open later refuses a database shorter than
  // kFirstFreePos.
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(kFirstFreePos));
  const auto header = EncodeFileHeader(NewFileHeader());
  bytes.insert(bytes.end(), header.begin(), header.end());
  const auto ext_bytes = EncodeExtDataBlock(ext);
  bytes.insert(bytes.end(), ext_bytes.begin(), ext_bytes.end());
  const auto option_bytes = EncodeDBOptions(options);
  bytes.insert(bytes.end(), option_bytes.begin(), option_bytes.end());
  const auto tab_bytes = EncodeTableTab(TTableTab{});
  bytes.insert(bytes.end(), tab_bytes.begin(), tab_bytes.end());

  // A memory database needs a name of the memory form and a stream already registered under it;
  // that stream's old bytes are replaced wholesale.
  if (medium == TMediumType::mtMemory) {
    if (!TMemoryStreams::IsMemoryName(name))
      throw DatabaseError(FormatMessage("Invalid database name '%s'", name));
    TMemoryStream* stream = memory_streams ? memory_streams->Find(name) : nullptr;
    if (!stream) return false;
    stream->Bytes() = std::move(bytes);
    return true;
  }
  // ReplaceFileContents signals failure with a true result here, hence the negation: this function
  // returns true on success.
  return !platform::ReplaceFileContents(std::filesystem::path(std::string(name)), bytes);
}

// Opening an already active object does nothing; any failure after the name is stored closes again
// and rethrows, so a failed Open leaves the object inactive.
void TStoreFileIO::Open(std::string_view name, const TOpenParams& params) {
  if (Active()) return;
  name_ = std::string(name);
  try {
    // StartOffset places the database inside a larger stream: every position used below is
    // relative to it, and a negative offset fails the open.
    start_ = params.StartOffset;
    lock_settings_ = params.Lock;
    collation_ = params.KeyCollation;
    read_only_ = params.ReadOnly;
    if (start_ < 0) throw DatabaseError(FormatMessage("Cannot open file %s", name));
    if (params.Medium == TMediumType::mtMemory) {
      if (!TMemoryStreams::IsMemoryName(name))
        throw DatabaseError(FormatMessage("Invalid database name '%s'", name));
      TMemoryStream* stream = params.MemoryStreams ? params.MemoryStreams->Find(name) : nullptr;
      if (!stream) throw DatabaseError(FormatMessage("Cannot open file %s", name));
      stream_ = stream;
    } else {
      if (!read_only_) {
        // Read-write is tried first unless read-only was asked for; the errno test then decides
        // whether a failure falls back to read-only or ends the open.
        disk_ = TDiskStream::Open(name_, TDiskStream::Access::ReadWrite);
        // A file without write permission opens for reading; changes are then refused.
        if (!disk_ && (errno == EACCES || errno == EROFS || errno == EPERM)) read_only_ = true;
      }
      if (read_only_) disk_ = TDiskStream::Open(name_, TDiskStream::Access::ReadOnly);
      if (!disk_) throw DatabaseError(FormatMessage("Cannot open file %s", name));
      // The open lock is taken on the opened descriptor; if it cannot be had, the open fails with
      // the same message as a missing file.
      lock_ = TFileLock(disk_->fd());
      if (!lock_.AcquireOpenLock(params.Exclusive))
        throw DatabaseError(FormatMessage("Cannot open file %s", name));
      stream_ = disk_.get();
    }
    // Taken before anything is read, so that a change made while we read is noticed later.
    stamp_ = stream_->Stamp();
    stamp_trusted_ = true;
    // Size past StartOffset, never negative: a 5000-byte stream with StartOffset 1000 gives 4000,
    // and a stream shorter than the offset gives 0.
    known_size_ = std::max<std::int64_t>(0, stamp_.Size - start_);
    cache_.Clear();
    // Magic first, then version, then the length of the fixed blocks: each check makes the next
    // read meaningful, and only a wrong magic reports the file as no database at all.
    if (!CheckValidStore())
      throw DatabaseError(FormatMessage("Database file '%s' is not a valid database", name));
    CheckStoreVersion();
    if (DatabaseSize() < kFirstFreePos) Corrupt("shorter than its fixed blocks");
    // Options stay cached while open and change only through WriteDBOptions; the table tab is also
    // reread by SyncWithFile and by each change.
    options_ = ReadDBOptions();
    table_tab_ = ReadTableTab();
    if (options_.CompressBlob) compress_.SetAlgoName(FixedTextView(options_.CompressAlgoName));
    if (options_.Encrypt) {
      // A stored mode above emECB is unknown and makes the file count as damaged.
      if (options_.EncryptMode > static_cast<std::uint8_t>(TEncryptMode::emECB))
        Corrupt("unknown encryption mode");
      // Only the algorithm and mode are set here; no key exists until SetPassword accepts the
      // password, so encrypted fields stay unreadable until then.
      const auto algo = codec_.ToUtf8(FixedTextView(options_.EncryptAlgoName));
      encrypt_.SetAlgoName(algo);
      encrypt_.SetMode(static_cast<TEncryptMode>(options_.EncryptMode));
      comment_cipher_.SetAlgoName(algo);
      comment_cipher_.SetMode(TEncryptMode::emCTS);
    }
    // Links records missing from index chains for every index whose keys are readable now; indexes
    // over encrypted fields wait for SetPassword, which runs the repair again.
    RepairIndexChains();
  } catch (...) {
    Close();
    throw;
  }
}

// Unlocks as many times as the lock reports held, resets the lock depth, cache, ciphers and cached
// blocks, and drops the disk stream; a memory stream is only forgotten, since the object never
// owned it.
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
  // Always throws; the message names the file and the damaged part, for example "(table count out
  // of range)" appended to the usual invalid-database text.
  throw DatabaseError(FormatMessage("Database file '%s' is not a valid database", name_) + " (" +
                      std::string(what) + ")");
}

void TStoreFileIO::CheckActive() const {
  if (!Active()) throw DatabaseError("Cannot perform this operation on a closed database");
}

void TStoreFileIO::CheckWritable() const {
  CheckActive();
  if (read_only_) throw DatabaseError("Cannot modify a read-only database");
}

// Asks the stream for its current size and refreshes known_size_ as a side effect, which is why
// this const method writes that member.
std::int64_t TStoreFileIO::DatabaseSize() const {
  if (!stream_) return 0;
  const auto size = stream_->Size();
  known_size_ = size < start_ ? 0 : size - start_;
  return known_size_;
}

bool TStoreFileIO::Covers(std::int64_t pos, std::int64_t n) const {
  // Negative positions or lengths never pass; comparing n with size minus pos avoids the overflow
  // that pos + n could reach.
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
  // Disk reads go through the block cache, which is told where the database ends; memory streams
  // are read directly.
  const bool ok = disk_ ? cache_.Read(*stream_, start_ + known_size_, start_ + pos, out)
                        : stream_->ReadAt(start_ + pos, out);
  // A read that comes back short is reported like a range outside the file.
  if (!ok) Corrupt(std::string(what) + " outside the file");
}

std::vector<std::uint8_t> TStoreFileIO::ReadBytes(std::int64_t pos, std::size_t n,
                                                  std::string_view what) const {
  // Checked before allocating, so a forged size cannot ask for more than the file holds.
  if (!Covers(pos, static_cast<std::int64_t>(n))) Corrupt(std::string(what) + " outside the file");
  std::vector<std::uint8_t> out(n);
  ReadAt(pos, out, what);
  return out;
}

// wrote_ is set before the attempt, so even a failed write makes the outermost Unlock restamp the
// stream.
void TStoreFileIO::WriteAt(std::int64_t pos, std::span<const std::uint8_t> data) {
  CheckWritable();
  flushed_ = false;
  wrote_ = true;
  if (!stream_->WriteAt(start_ + pos, data)) {
    // A failed range is dropped from the cache so that it never claims bytes the file may not
    // hold; WriteFailure then lets the creation functions return false.
    cache_.Invalidate(start_ + pos, data.size());
    throw WriteFailure(FormatMessage("Cannot write file %s", name_));
  }
  cache_.Write(start_ + pos, data);
  // Writes past the end grow known_size_, so Covers accepts later reads of the new tail without
  // asking the stream again.
  known_size_ = std::max(known_size_, pos + static_cast<std::int64_t>(data.size()));
}

void TStoreFileIO::WriteInt32At(std::int64_t pos, std::int32_t value) {
  std::array<std::uint8_t, 4> bytes{};
  PutInt32(bytes, 0, value);
  WriteAt(pos, bytes);
}

// Returns end unchanged while it fits a 32-bit position: 2147483647 passes, 2147483648 throws.
std::int64_t TStoreFileIO::CheckedEnd(std::int64_t end) const {
  if (end > kMaxPosition)
    throw DatabaseError(FormatMessage("Database file '%s' would exceed 2 GB", name_));
  return end;
}

const Collation& TStoreFileIO::KeyCollation() {
  // A default collation is made on first use when Open was given none, and kept for the rest of
  // the session.
  if (!collation_) collation_ = std::make_shared<const Collation>();
  return *collation_;
}

TKeyComparer TStoreFileIO::KeyComparer() {
  return TKeyComparer(KeyCollation(), codec_);
}

// Read-only databases cannot take the writer's lock, so every ChangeLock also refuses them.
void TStoreFileIO::Lock() {
  CheckWritable();
  LockWith(lock_settings_);
}

void TStoreFileIO::LockWith(const TLockSettings& settings) {
  // Nested locking only counts depth; the file lock and the re-sync belong to the outermost call.
  if (lock_depth_ > 0) {
    ++lock_depth_;
    return;
  }
  // Memory databases are only counted, never locked at file level.
  if (disk_) lock_.Lock(settings);
  lock_depth_ = 1;
  try {
    // Whatever another writer did before we got the lock must be seen before we change
    // anything on the strength of what we read earlier.
    SyncWithFile();
  } catch (...) {
    // A failed re-sync undoes this level of locking before the error propagates, so the depth
    // returns to zero.
    Unlock();
    throw;
  }
}

void TStoreFileIO::Unlock() {
  if (lock_depth_ == 0) return;
  // Only the outermost Unlock restamps the stream and releases the file lock; inner ones just
  // count down.
  if (--lock_depth_ > 0) return;
  if (wrote_) {
    // Our own change gets a stamp of its own, taken while no one else can write, so that the
    // next look at the stamp tells our changes from anyone else's.
    wrote_ = false;
    // MarkChanged's result says whether the fresh stamp can be relied on; when it cannot, the next
    // SyncWithFile rereads even if the stamp looks unchanged.
    stamp_trusted_ = stream_->MarkChanged();
    stamp_ = stream_->Stamp();
    known_size_ = std::max<std::int64_t>(0, stamp_.Size - start_);
  }
  if (disk_) lock_.Unlock();
}

// Returns true when the stream's stamp differs from the one last seen, or that one was not
// trusted; it then drops the cache, rereads the table tab and counts the change in
// foreign_changes_.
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

namespace {
// The writer's lock of a disk database for one change; memory databases are not locked.
class ChangeLock {
 public:
  // Lock throws on a read-only database, so constructing a ChangeLock also enforces writability;
  // the destructor unlocks on every exit, including exceptions.
  ChangeLock(TStoreFileIO& io) : io_(io) { io_.Lock(); }
  ~ChangeLock() { io_.Unlock(); }
  ChangeLock(const ChangeLock&) = delete;
  ChangeLock& operator=(const ChangeLock&) = delete;

 private:
  TStoreFileIO& io_;
};
}  // namespace

void TStoreFileIO::Flush() {
  CheckActive();
  // A failed flush is a WriteFailure, like a failed write, and leaves flushed_ false.
  if (!stream_->Flush()) throw WriteFailure(FormatMessage("Cannot write file %s", name_));
  flushed_ = true;
}

// ---- Fixed structures ------------------------------------------------------------------------

bool TStoreFileIO::CheckValidStore() {
  std::array<std::uint8_t, kFileHeaderSize> bytes{};
  // A stream too short for a header is not a database at all, rather than a damaged one, so this
  // returns false instead of throwing.
  if (DatabaseSize() < static_cast<std::int64_t>(kFileHeaderSize)) return false;
  ReadAt(kFileHeaderPos, bytes, "file header");
  // Only the magic text decides here; the version is checked separately by CheckStoreVersion.
  return FixedTextView(DecodeFileHeader(bytes).Magic) == kMagic;
}

std::string TStoreFileIO::ReadDBVersion() {
  std::array<std::uint8_t, kFileHeaderSize> bytes{};
  ReadAt(kFileHeaderPos, bytes, "file header");
  return std::string(FixedTextView(DecodeFileHeader(bytes).Version));
}

// Accepts exactly major 2 with minor 0 or 1: "1.9" is refused as incompatible, "2.2" and "3.0" as
// too new, "2" passes as 2.0, and text that does not parse counts as damage.
void TStoreFileIO::CheckStoreVersion() {
  const auto version = ReadDBVersion();
  int major = 0;
  int minor = 0;
  if (!ParseVersion(version, major, minor)) Corrupt("unreadable version '" + version + "'");
  // Compared as numbers: as text "10.0" would sort below "2.1" and "2.10" above it.
  if (major < 2) throw DatabaseError("Version 1.x is not compatible");
  if (major > 2 || minor > 1) throw DatabaseError("Version of database file is too High");
}

TExtDataBlock TStoreFileIO::ReadExtDataBlock() {
  return DecodeExtDataBlock(ReadBytes(kExtDataBlockPos, kExtDataBlockSize, "ext data block"));
}

// Returns false only on a failed write; other errors, such as a read-only database, still throw.
bool TStoreFileIO::WriteExtDataBlock(const TExtDataBlock& block) {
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
  // The cached options change only after the write succeeded.
  options_ = options;
  return true;
}

TTableTab TStoreFileIO::ReadTableTab() {
  auto tab = DecodeTableTab(ReadBytes(kTableTabPos, kTableTabSize, "table tab"));
  // The count and every header position are checked when the tab is read, so lookups by table
  // index can rely on each header lying after the fixed blocks and wholly inside the file.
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
  // When the stamp changed, SyncWithFile has already reread the tab; otherwise it is reread here
  // anyway.
  if (!SyncWithFile()) table_tab_ = ReadTableTab();
}

TTableHeader TStoreFileIO::ReadTableHeader(int table_index) {
  CheckActive();
  // Valid indexes run from 0 to the cached TableCount minus one; the cache may be stale until
  // RefreshTableTab or a change rereads it.
  if (table_index < 0 || table_index >= table_tab_.TableCount) throw DatabaseError("General error");
  const auto pos = table_tab_.TableHeaderOffset[static_cast<std::size_t>(table_index)];
  return DecodeTableHeader(ReadBytes(pos, kTableHeaderSize, "table header"));
}

bool TStoreFileIO::WriteTableHeader(int table_index, const TTableHeader& header) {
  ChangeLock lock(*this);
  if (table_index < 0 || table_index >= table_tab_.TableCount) throw DatabaseError("General error");
  try {
    WriteAt(table_tab_.TableHeaderOffset[static_cast<std::size_t>(table_index)],
            EncodeTableHeader(header));
  } catch (const WriteFailure&) {
    return false;
  }
  return true;
}

// Reads only the name bytes at the start of the header rather than the whole header, then converts
// them to UTF-8.
std::string TStoreFileIO::TableName(int table_index) {
  CheckActive();
  if (table_index < 0 || table_index >= table_tab_.TableCount) throw DatabaseError("General error");
  const auto pos = table_tab_.TableHeaderOffset[static_cast<std::size_t>(table_index)];
  TName name{};
  const auto bytes = ReadBytes(pos, kNameSize, "table header");
  std::copy(bytes.begin(), bytes.end(), name.begin());
  return codec_.ToUtf8(FixedTextView(name));
}

// Each comparison reads one name from the file; the first match by SameName wins, -1 when none
// matches.
int TStoreFileIO::FindTable(std::string_view name) {
  for (int i = 0; i < table_tab_.TableCount; ++i)
    if (SameName(TableName(i), name)) return i;
  return -1;
}

// Decodes a table header into field and index definitions, with record offsets and widths from
// RecordLayout; a header that TableHeaderFault rejects throws before its counts are used to slice
// anything.
TTableSchema TStoreFileIO::ReadTableSchema(int table_index) {
  TTableSchema s;
  s.TableIndex = table_index;
  s.Header = ReadTableHeader(table_index);
  s.HeaderPos = table_tab_.TableHeaderOffset[static_cast<std::size_t>(table_index)];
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
    // Any nonzero stored mode counts as fdOriginal, which FieldEncrypted and FieldCompressed leave
    // untouched.
    f.Mode = items[i].Mode == 0 ? TFieldMode::fdDefault : TFieldMode::fdOriginal;
    f.Offset = layout.Offsets[i];
    f.Width = layout.Widths[i];
    // Only the first auto-increment field is recorded; CreateTable allows no second one.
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
  // The comment area is the first kCommentsSize bytes of the ext data block.
  auto area = ReadBytes(kExtDataBlockPos, kCommentsSize, "comment");
  if (options_.Encrypt) {
    // An encrypted database refuses its comment before a password is set, rather than returning
    // ciphertext.
    if (!comment_cipher_.Initialized()) throw DatabaseError("Access denied");
    // Decoding with the shared comment cipher happens under process_mutex_, as do the cipher and
    // compressor calls on field data below.
    std::lock_guard guard(process_mutex_);
    comment_cipher_.DecodeBuffer(area);
  }
  const auto* p = reinterpret_cast<const char*>(area.data());
  return codec_.ToUtf8(
      std::string_view(p, static_cast<std::size_t>(std::find(p, p + area.size(), '\0') - p)));
}

// Text is stored as GBK cut to kCommentsSize - 1 bytes at a character boundary, so at least one
// NUL ends it, and the area is zero-filled to its full size before encryption.
void TStoreFileIO::WriteComment(std::string_view utf8) {
  CheckWritable();
  if (options_.Encrypt && !comment_cipher_.Initialized()) throw DatabaseError("Access denied");
  const auto gbk = codec_.FromUtf8(utf8);
  const auto text = base::GbkCodec::TruncateAtCharBoundary(gbk, kCommentsSize - 1);
  std::vector<std::uint8_t> area(kCommentsSize, 0);
  std::copy(text.begin(), text.end(), area.begin());
  if (options_.Encrypt) {
    std::lock_guard guard(process_mutex_);
    comment_cipher_.EncodeBuffer(area);
  }
  // The lock is taken only after the area is built and encrypted, so the file stays locked only
  // for the write itself.
  ChangeLock lock(*this);
  WriteAt(kExtDataBlockPos, area);
}

// ---- Passwords and field encoding ------------------------------------------------------------

bool TStoreFileIO::SetPassword(std::string_view password_utf8) {
  CheckActive();
  if (!options_.Encrypt) return true;
  if (PasswordCheckString(password_utf8) != FixedTextView(options_.HashPassword)) return false;
  {
    std::lock_guard guard(process_mutex_);
    encrypt_.InitKey(password_utf8);
    comment_cipher_.InitKey(password_utf8);
  }
  RepairIndexChains();
  return true;
}

bool TStoreFileIO::DataAccessible() const {
  // Unencrypted data is always accessible; encrypted data once SetPassword has set the key.
  return !options_.Encrypt || encrypt_.Initialized();
}

bool TStoreFileIO::FieldEncrypted(const TFieldDef& field) const {
  // Only fdDefault fields follow the database's encryption; fdOriginal fields are stored as given.
  return options_.Encrypt && field.Mode == TFieldMode::fdDefault;
}

bool TStoreFileIO::FieldCompressed(const TFieldDef& field) const {
  // Only blob-type fdDefault fields are compressed, and only when the options enable blob
  // compression.
  return options_.CompressBlob && field.Mode == TFieldMode::fdDefault && IsBlobType(field.Type);
}

void TStoreFileIO::CheckFieldAccess(const TFieldDef& field) const {
  if (FieldEncrypted(field) && !encrypt_.Initialized()) throw DatabaseError("Access denied");
}

// False when any field of the index is encrypted while no key is set; repair then skips the index
// and ReadIndexOrder appends its unlinked records unsorted.
bool TStoreFileIO::KeysReadable(const TTableSchema& table, int index_no) const {
  for (const int no : table.Indexes[static_cast<std::size_t>(index_no)].FieldNos)
    if (FieldEncrypted(table.Fields[static_cast<std::size_t>(no)]) && !encrypt_.Initialized())
      return false;
  return true;
}

// Encrypts the fixed bytes of a field in place; a field outside encryption is left alone, and an
// encrypted one without a key throws.
void TStoreFileIO::EncryptFixed(const TFieldDef& field, std::span<std::uint8_t> bytes) {
  if (!FieldEncrypted(field)) return;
  CheckFieldAccess(field);
  std::lock_guard guard(process_mutex_);
  encrypt_.EncodeBuffer(bytes);
}

std::vector<std::uint8_t> TStoreFileIO::EncodeBlob(const TFieldDef& field,
                                                   std::span<const std::uint8_t> blob) {
  CheckFieldAccess(field);
  std::lock_guard guard(process_mutex_);
  // Compression comes before encryption, and DecodeBlob undoes the two in the reverse order.
  std::vector<std::uint8_t> out(blob.begin(), blob.end());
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
    // A blob field's record bytes hold only a reference; its stored Length, not the Reserved size,
    // is read from the file.
    const auto ref = DecodeBlobRef(bytes);
    // A negative length would turn into a huge size_t, so it is refused before ReadBytes.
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

// With CRC32 on, reads the stored blob back, decodes it and compares its CRC32 with that of the
// caller's plain blob, rewriting the stored bytes after each mismatch; three mismatched reads end
// in a WriteFailure. With CRC32 off it does nothing.
void TStoreFileIO::VerifyBlob(const TFieldDef& field, const TBlobRef& ref,
                              std::span<const std::uint8_t> blob,
                              std::span<const std::uint8_t> stored) {
  if (!options_.CRC32) return;
  const auto expected = TCrc32Hash::Hash(blob);
  for (int attempt = 0; attempt < kBlobWriteAttempts; ++attempt) {
    auto back = ReadBytes(ref.Offset, static_cast<std::size_t>(ref.Length), "blob");
    if (TCrc32Hash::Hash(DecodeBlob(field, back)) == expected) return;
    WriteAt(ref.Offset, stored);
  }
  throw WriteFailure(FormatMessage("Cannot write file %s", name_));
}

// ---- Reading records and chains --------------------------------------------------------------

std::vector<std::int32_t> TStoreFileIO::ChainBlocks(std::int32_t first, std::int32_t total,
                                                    std::size_t block_size, std::string_view what,
                                                    std::vector<std::uint8_t>* contents) {
  // Follows a chain of fixed-size blocks whose first four bytes hold the next block's position,
  // for as many blocks as total items need; with contents it also gathers every block's bytes,
  // without it reads only the links.
  std::vector<std::int32_t> blocks;
  if (total < 0) Corrupt("negative record total");
  // Rounds up: total 0 visits no block, total kItemsPerBlock one block, total kItemsPerBlock + 1
  // two blocks.
  const std::int64_t count = (std::int64_t{total} + kItemsPerBlock - 1) / kItemsPerBlock;
  // Checked before anything is allocated for the items.
  if (!Covers(0, count * static_cast<std::int64_t>(block_size)))
    Corrupt("record total larger than the file");
  std::set<std::int32_t> seen;
  std::int32_t pos = first;
  for (std::int64_t b = 0; b < count; ++b) {
    // A block inside the fixed prefix, or a position met twice, means the chain is damaged.
    if (pos < kFirstFreePos) Corrupt(std::string(what) + " outside the file");
    if (!seen.insert(pos).second) Corrupt("loop in a chain of " + std::string(what) + "s");
    blocks.push_back(pos);
    if (contents) {
      const auto block = ReadBytes(pos, block_size, what);
      contents->insert(contents->end(), block.begin(), block.end());
      // The next link is taken from the block just gathered, so each block is read only once.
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

// Reads the whole record table of a table in record order; deleted items are included, with their
// flags.
TRecordTab TStoreFileIO::ReadAllRecordTabItems(const TTableHeader& header) {
  TRecordTab tab;
  std::vector<std::uint8_t> bytes;
  tab.BlockOffsets = ChainBlocks(header.RecTabOffset, header.RecordTotal, kRecordTabBlockSize,
                                 "record-table block", &bytes);
  tab.Items.reserve(static_cast<std::size_t>(header.RecordTotal));
  for (std::int32_t k = 0; k < header.RecordTotal; ++k) {
    // Item k lies in block k / kItemsPerBlock, after that block's four-byte link, in slot k %
    // kItemsPerBlock: item kItemsPerBlock + 2 starts one block size plus 4 plus two item sizes
    // into the gathered bytes.
    const auto at = static_cast<std::size_t>(k / kItemsPerBlock) * kRecordTabBlockSize + 4 +
                    static_cast<std::size_t>(k % kItemsPerBlock) * kRecordTabItemSize;
    tab.Items.push_back(DecodeRecordTabItem(std::span(bytes).subspan(at, kRecordTabItemSize)));
  }
  return tab;
}

TIndexTab TStoreFileIO::ReadAllIndexTabItems(const TTableHeader& header, int index_no) {
  // The index number must be below the header's IndexCount; anything else is a caller error rather
  // than damage.
  if (index_no < 0 || index_no >= header.IndexCount) throw DatabaseError("General error");
  TIndexTab tab;
  std::vector<std::uint8_t> bytes;
  // With no record slot the first-block position points at whatever was appended after the
  // index was created; ChainBlocks does not follow it then.
  tab.BlockOffsets =
      ChainBlocks(header.IndexHeader[static_cast<std::size_t>(index_no)].FirstBlockOffset,
                  header.RecordTotal, kIndexTabBlockSize, "index-table block", &bytes);
  tab.Items.reserve(static_cast<std::size_t>(header.RecordTotal));
  for (std::int32_t k = 0; k < header.RecordTotal; ++k) {
    const auto at = static_cast<std::size_t>(k / kItemsPerBlock) * kIndexTabBlockSize + 4 +
                    static_cast<std::size_t>(k % kItemsPerBlock) * kIndexTabItemSize;
    tab.Items.push_back(DecodeIndexTabItem(std::span(bytes).subspan(at, kIndexTabItemSize)));
  }
  return tab;
}

// Live records in record-table order, skipping any with DeleteFlag set; RecIndex is the item's
// position in the table.
std::vector<TRecordRef> TStoreFileIO::LiveRecords(const TRecordTab& records) {
  std::vector<TRecordRef> out;
  for (std::size_t k = 0; k < records.Items.size(); ++k)
    if (records.Items[k].DeleteFlag == 0)
      out.push_back({records.Items[k].DataOffset, static_cast<std::int32_t>(k)});
  return out;
}

// Builds an index's order of live records: first those the chain reaches, in chain order, then
// every live record the chain misses, placed by key search when the keys are readable and appended
// at the end otherwise. Deleted records stay linked on disk but never enter the order.
std::vector<TRecordRef> TStoreFileIO::ReadIndexOrder(const TTableSchema& table,
                                                     const TRecordTab& records, int index_no) {
  std::vector<TRecordRef> order;
  if (records.Items.empty()) return order;
  const auto index = ReadAllIndexTabItems(table.Header, index_no);
  std::vector<bool> linked(records.Items.size(), false);
  for (const auto k : WalkChain(IndexHead(table, index_no), index)) {
    linked[static_cast<std::size_t>(k)] = true;
    const auto& item = records.Items[static_cast<std::size_t>(k)];
    if (item.DeleteFlag == 0) order.push_back({item.DataOffset, k});
  }
  const bool keys = KeysReadable(table, index_no);
  for (std::size_t k = 0; k < records.Items.size(); ++k) {
    const auto& item = records.Items[k];
    if (linked[k] || item.DeleteFlag != 0) continue;
    const TRecordRef ref{item.DataOffset, static_cast<std::int32_t>(k)};
    if (!keys) {
      order.push_back(ref);
      continue;
    }
    const auto key = ReadKey(table, index_no, item.DataOffset);
    const auto at = SearchInsertPos(table, index_no, order, key).InsertPos;
    // Inserting keeps the order sorted for the next search, so several unlinked records each land
    // in key position.
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), ref);
  }
  return order;
}

TFieldValue TStoreFileIO::ReadFieldData(std::int64_t rec_item_pos, const TTableSchema& table,
                                        int field_no) {
  // The record-table item at a given file position leads to the record's data offset; the field is
  // then read from there.
  const auto item =
      DecodeRecordTabItem(ReadBytes(rec_item_pos, kRecordTabItemSize, "record-table item"));
  return ReadRecordField(table, item.DataOffset, field_no);
}

TFieldValue TStoreFileIO::ReadRecordField(const TTableSchema& table, std::int32_t data_offset,
                                          int field_no) {
  if (field_no < 0 || static_cast<std::size_t>(field_no) >= table.Fields.size())
    throw DatabaseError("General error");
  const auto& field = table.Fields[static_cast<std::size_t>(field_no)];
  // Only this field's Width bytes are fetched from the record, not the whole record.
  const auto bytes = ReadBytes(std::int64_t{data_offset} + field.Offset, field.Width, "record");
  return DecodeField(field, bytes);
}

// Fills out in place, reusing its storage for fixed fields; blobs go through the value-returning
// overload.
void TStoreFileIO::ReadRecordField(const TTableSchema& table, std::int32_t data_offset,
                                   int field_no, TFieldValue& out) {
  if (field_no < 0 || static_cast<std::size_t>(field_no) >= table.Fields.size())
    throw DatabaseError("General error");
  const auto& field = table.Fields[static_cast<std::size_t>(field_no)];
  const std::int64_t pos = std::int64_t{data_offset} + field.Offset;
  if (IsBlobType(field.Type)) {
    out = ReadRecordField(table, data_offset, field_no);
    return;
  }
  // Checked before resizing, so a bad offset neither grows the buffer nor reads outside the file.
  if (!Covers(pos, field.Width)) Corrupt("record outside the file");
  out.resize(field.Width);
  ReadAt(pos, out, "record");
  if (FieldEncrypted(field)) {
    CheckFieldAccess(field);
    std::lock_guard guard(process_mutex_);
    encrypt_.DecodeBuffer(out);
  }
}

// Reads the whole record once and decodes each field from its slice; blob fields still read their
// data separately through the reference.
std::vector<TFieldValue> TStoreFileIO::ReadRecordData(const TTableSchema& table,
                                                      std::int32_t data_offset) {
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
  // The record's bytes as stored, with no decryption and no blob resolution.
  return ReadBytes(data_offset, table.RecordSize, "record");
}

// The key in index field order, each value decoded as readers see it: decrypted, with blobs
// resolved to their plain data.
std::vector<TFieldValue> TStoreFileIO::ReadKey(const TTableSchema& table, int index_no,
                                               std::int32_t data_offset) {
  std::vector<TFieldValue> key;
  for (const int no : table.Indexes[static_cast<std::size_t>(index_no)].FieldNos)
    key.push_back(ReadRecordField(table, data_offset, no));
  return key;
}

// Builds a key from caller buffers in the same plain form ReadKey returns for stored records,
// fixed fields normalized and blobs as given, so both compare alike.
std::vector<TFieldValue> TStoreFileIO::KeyOf(const TTableSchema& table, int index_no,
                                             std::span<const TFieldBuffer> fields) {
  std::vector<TFieldValue> key;
  for (const int no : table.Indexes[static_cast<std::size_t>(index_no)].FieldNos) {
    const auto& field = table.Fields[static_cast<std::size_t>(no)];
    const auto& data = fields[static_cast<std::size_t>(no)].Data;
    key.push_back(IsBlobType(field.Type) ? data : NormalizeFixed(field, data));
  }
  return key;
}

// Negative, zero or positive as the given key sorts before, equal to or after the stored record's
// key, under the index options and the key collation.
int TStoreFileIO::CompareKeyWithRecord(const TTableSchema& table, int index_no,
                                       std::span<const TFieldValue> key, std::int32_t data_offset) {
  const auto& index = table.Indexes[static_cast<std::size_t>(index_no)];
  std::vector<TFieldType> types;
  for (const int no : index.FieldNos)
    types.push_back(table.Fields[static_cast<std::size_t>(no)].Type);
  const auto other = ReadKey(table, index_no, data_offset);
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
  // With keys 1, 2, 2, 3 and a new key 2: mid 2 compares equal, so found is set and low becomes 3;
  // mid 3 compares greater, so high becomes 3; the record goes to position 3, after the second 2.
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    // Each reference is range-checked before its record is read, since caller-supplied orders are
    // not checked in advance.
    CheckRef(table, order[mid]);
    const int c = CompareKeyWithRecord(table, index_no, key, order[mid].DataOffset);
    if (c < 0) {
      high = mid;
    } else {
      found = found || c == 0;
      low = mid + 1;
    }
  }
  return {low, found};
}

// Only the block positions of an index chain, found by following the links without reading the
// items.
std::vector<std::int32_t> TStoreFileIO::IndexBlocks(const TTableSchema& table, int index_no) {
  return ChainBlocks(table.Header.IndexHeader[static_cast<std::size_t>(index_no)].FirstBlockOffset,
                     table.Header.RecordTotal, kIndexTabBlockSize, "index-table block", nullptr);
}

// One item read directly from its position in the chain's blocks, without reading the whole index
// table.
TIndexTabItem TStoreFileIO::ReadIndexTabItem(std::span<const std::int32_t> blocks, std::int32_t k) {
  return DecodeIndexTabItem(
      ReadBytes(IndexTabItemPos(blocks, k), kIndexTabItemSize, "index-table item"));
}

// An empty list means no orders were given; otherwise there must be exactly one order per index.
void TStoreFileIO::CheckOrders(const TTableSchema& table, TIndexOrders orders) const {
  if (orders.empty()) return;
  if (orders.size() != table.Indexes.size()) throw DatabaseError("General error");
  // The entries themselves are checked where they are used (CheckRef): a pass over every order
  // would make each change cost as much as the table is long.
}

void TStoreFileIO::CheckRef(const TTableSchema& table, const TRecordRef& ref) const {
  // A reference outside the record table is a caller error, reported before any position is
  // computed from it.
  if (ref.RecIndex < 0 || ref.RecIndex >= table.Header.RecordTotal)
    throw DatabaseError("General error");
}

std::int32_t TStoreFileIO::IndexHead(const TTableSchema& table, int index_no) const {
  return table.Header.IndexHeader[static_cast<std::size_t>(index_no)].HeadRecord;
}

// File position of index item index_no inside the table header: item 2 lies at HeaderPos +
// kHeaderIndexHeaderPos + 2 * kIndexItemSize.
std::int64_t TStoreFileIO::IndexItemPos(const TTableSchema& table, int index_no) const {
  return table.HeaderPos + static_cast<std::int64_t>(kHeaderIndexHeaderPos) +
         std::int64_t{index_no} * static_cast<std::int64_t>(kIndexItemSize);
}

// ---- Creating tables and indexes -------------------------------------------------------------

bool TStoreFileIO::CreateTable(std::string_view name, std::span<const TFieldSpec> fields) {
  CheckWritable();
  const auto table_name = codec_.FromUtf8(name);
  if (!IsValidStoredName(table_name))
    throw DatabaseError(FormatMessage("Invalid table name '%s'", name));
  if (fields.size() > static_cast<std::size_t>(kMaxFields)) throw DatabaseError("Too many fields");
  if (fields.empty()) throw DatabaseError("Field name expected");
  std::vector<std::string> stored_names;  // as they will read back, for the duplicate check
  for (const auto& f : fields) {
    if (!IsCreatableType(f.Type))
      throw DatabaseError(FormatMessage("Field '%s' is of an unsupported type", f.Name));
    const auto gbk = codec_.FromUtf8(f.Name);
    if (!IsValidStoredName(gbk))
      throw DatabaseError(FormatMessage("Invalid field name '%s'", f.Name));
    // String-like types need a size from 1 to kMaxStringSize and blob types must give 0; other
    // types may give anything, since their size is stored as 0.
    if (HasDeclaredSize(f.Type) ? (f.Size < 1 || f.Size > kMaxStringSize)
                                : (IsBlobType(f.Type) && f.Size != 0))
      throw DatabaseError("Invalid field size");
    // Names are compared as they will read back after the round trip through GBK, so two names
    // that encode to the same stored text count as duplicates.
    stored_names.push_back(codec_.ToUtf8(gbk));
  }
  for (std::size_t i = 0; i < fields.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (SameName(stored_names[i], stored_names[j]))
        throw DatabaseError(FormatMessage("Duplicate field name '%s'", fields[i].Name));
  int autoinc = -1;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].Type != TFieldType::ftAutoInc) continue;
    if (autoinc >= 0) throw DatabaseError("Duplicate AutoInc field");
    autoinc = static_cast<int>(i);
  }

  ChangeLock lock(*this);
  // Reread under the lock, so a table another writer just added is counted and its name compared.
  table_tab_ = ReadTableTab();
  if (table_tab_.TableCount >= kMaxTables) throw DatabaseError("Too many tables");
  const auto stored_table_name = codec_.ToUtf8(table_name);
  for (int i = 0; i < table_tab_.TableCount; ++i)
    if (SameName(TableName(i), stored_table_name))
      throw DatabaseError(FormatMessage("Duplicate table name '%s'", name));

  TTableHeader header;
  header.TableName = MakeFixedText<kNameSize>(table_name);
  header.FieldCount = static_cast<std::int32_t>(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto& item = header.FieldTab[i];
    item.Name = MakeFixedText<kNameSize>(codec_.FromUtf8(fields[i].Name));
    item.Type = static_cast<std::uint8_t>(fields[i].Type);
    item.Size = HasDeclaredSize(fields[i].Type) ? fields[i].Size : 0;
    item.Mode = static_cast<std::uint8_t>(fields[i].Mode);
  }
  // The new header goes at the current end of the file, and that end must still fit a 32-bit
  // position.
  const std::int64_t header_pos = DatabaseSize();
  CheckedEnd(header_pos + static_cast<std::int64_t>(kTableHeaderSize));
  if (autoinc >= 0) {
    // The auto-increment field's primary index, as creating it right after the table would
    // leave it: its first-block position is the end of the file behind the new header.
    auto& index = header.IndexHeader[0];
    index.Name = header.FieldTab[static_cast<std::size_t>(autoinc)].Name;
    index.Options = tiPrimary;
    index.FieldNos.fill(-1);
    index.FieldNos[0] = autoinc;
    index.FirstBlockOffset = static_cast<std::int32_t>(header_pos + kTableHeaderSize);
    header.IndexCount = 1;
  }
  const int slot = table_tab_.TableCount;
  try {
    // The header first, then its slot, then the count that makes the table exist.
    WriteAt(header_pos, EncodeTableHeader(header));
    // The slot's header position lies 8 + 4 * slot bytes into the table tab, and the table count
    // is the tab's first four bytes, so the count is written last.
    WriteInt32At(kTableTabPos + 8 + 4 * slot, static_cast<std::int32_t>(header_pos));
    WriteInt32At(kTableTabPos, slot + 1);
  } catch (const WriteFailure&) {
    return false;
  }
  // The cached tab changes only after every write succeeded.
  table_tab_.TableHeaderOffset[static_cast<std::size_t>(slot)] =
      static_cast<std::int32_t>(header_pos);
  table_tab_.TableCount = slot + 1;
  return true;
}

// Adds one index item to a table that has never had a record; option bits other than the four
// known ones are dropped, and a failed write returns false.
bool TStoreFileIO::CreateIndex(std::string_view table_name, std::string_view index_name,
                               std::uint8_t options, std::span<const std::string> field_names) {
  CheckWritable();
  const auto stored_index_name = codec_.FromUtf8(index_name);
  if (!IsValidStoredName(stored_index_name))
    throw DatabaseError(FormatMessage("Invalid index name '%s'", index_name));
  options &= tiPrimary | tiUnique | tiDescending | tiCaseInsensitive;

  ChangeLock lock(*this);
  table_tab_ = ReadTableTab();
  const int t = FindTable(table_name);
  if (t < 0) throw DatabaseError(FormatMessage("Table '%s' not found", table_name));
  const auto table = ReadTableSchema(t);
  if (table.Header.IndexCount >= kMaxIndexes) throw DatabaseError("Too many indexes");
  const auto index_name_back = codec_.ToUtf8(stored_index_name);
  for (const auto& index : table.Indexes) {
    if (SameName(index.Name, index_name_back))
      throw DatabaseError(FormatMessage("Duplicate index name '%s'", index_name));
  }
  if ((options & tiPrimary) != 0)
    for (const auto& index : table.Indexes)
      if ((index.Options & tiPrimary) != 0) throw DatabaseError("Duplicate primary index");
  // Only a table whose RecordTotal is still 0 can get a new index, so the new chain needs no
  // entries.
  if (table.Header.RecordTotal > 0) throw DatabaseError("Fail to create index");
  if (field_names.empty()) throw DatabaseError("Field name expected");
  // Eight field numbers fit in an index item; a longer list would silently lose fields.
  if (field_names.size() > static_cast<std::size_t>(kMaxIndexFields))
    throw DatabaseError("Too many fields");
  TIndexItem item;
  item.Name = MakeFixedText<kNameSize>(stored_index_name);
  item.Options = options;
  item.FieldNos.fill(-1);
  for (std::size_t i = 0; i < field_names.size(); ++i) {
    if (field_names[i].empty()) throw DatabaseError("Field name expected");
    for (std::size_t j = 0; j < i; ++j)
      if (SameName(field_names[i], field_names[j]))
        throw DatabaseError(FormatMessage("Duplicate field name '%s'", field_names[i]));
    const int no = table.FindField(field_names[i]);
    if (no < 0) throw DatabaseError(FormatMessage("Field '%s' not found", field_names[i]));
    item.FieldNos[i] = no;
  }
  // As for the primary index in CreateTable, the first-block position is the current end of the
  // file; with no records it is not followed, and the first append writes the real one.
  item.FirstBlockOffset = static_cast<std::int32_t>(CheckedEnd(DatabaseSize()));
  const int n = table.Header.IndexCount;
  try {
    // The item is written before the count grows, so a failure in between leaves the table with
    // its old indexes.
    WriteAt(IndexItemPos(table, n), EncodeIndexItem(item));
    WriteInt32At(table.HeaderPos + static_cast<std::int64_t>(kHeaderIndexCountPos), n + 1);
  } catch (const WriteFailure&) {
    return false;
  }
  return true;
}

// ---- Changing records ------------------------------------------------------------------------

TAppendResult TStoreFileIO::AppendRecordData(int table_index, std::span<const TFieldBuffer> fields,
                                             TIndexOrders orders) {
  CheckWritable();
  ChangeLock lock(*this);
  table_tab_ = ReadTableTab();
  const auto table = ReadTableSchema(table_index);
  // A buffer is required for every field, in field order.
  if (fields.size() != table.Fields.size()) throw DatabaseError("General error");
  for (const auto& field : table.Fields) CheckFieldAccess(field);
  const std::int32_t k = table.Header.RecordTotal;
  // A record count already at the int32 maximum cannot grow by one more.
  if (k == std::numeric_limits<std::int32_t>::max()) throw DatabaseError("General error");
  CheckOrders(table, orders);
  // Given the orders, the chains are not read whole: only their block links.
  const auto records = orders.empty() ? ReadAllRecordTabItems(table.Header) : TRecordTab{};
  const auto rec_blocks = orders.empty()
                              ? records.BlockOffsets
                              : ChainBlocks(table.Header.RecTabOffset, k, kRecordTabBlockSize,
                                            "record-table block", nullptr);
  // When k is a multiple of kItemsPerBlock, k = 0 included, the new item opens a fresh block in
  // the record table and in every index table.
  const bool new_blocks = k % kItemsPerBlock == 0;

  // Plain values of the fixed fields, with the auto-increment rule applied.
  std::vector<TFieldValue> plain(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (!IsBlobType(table.Fields[i].Type))
      plain[i] = NormalizeFixed(table.Fields[i], fields[i].Data);
  std::int32_t counter = table.Header.AutoIncCounter;
  TAppendResult result;
  if (table.AutoIncField >= 0) {
    auto& value = plain[static_cast<std::size_t>(table.AutoIncField)];
    std::int32_t v = GetInt32(value, 0);
    // Zero asks for the next counter value; a larger explicit value moves the counter up to it, a
    // smaller one is stored as given and leaves the counter alone. With counter 7: 0 becomes 8, 20
    // sets the counter to 20, 3 stays 3.
    if (v == 0) {
      if (counter == std::numeric_limits<std::int32_t>::max()) throw DatabaseError("General error");
      v = ++counter;
      PutInt32(value, 0, v);
    } else if (v > counter) {
      counter = v;
    }
    result.AutoIncValue = v;
  }

  // Where the record goes in each index: after the live record the key search names.
  struct Link {
    std::vector<std::int32_t> blocks;
    std::int32_t pred = -1;  // live record it follows, -1 for the head
    std::int32_t next = -1;  // its own Next
    std::int32_t new_block = 0;
  };
  std::vector<Link> links(table.Indexes.size());
  // The key search sees the normalized fixed values, including any auto-increment value just
  // assigned.
  std::vector<TFieldBuffer> key_fields(fields.begin(), fields.end());
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (!IsBlobType(table.Fields[i].Type)) key_fields[i].Data = plain[i];
  for (std::size_t x = 0; x < table.Indexes.size(); ++x) {
    auto& link = links[x];
    const int xi = static_cast<int>(x);
    link.blocks = IndexBlocks(table, xi);
    std::vector<TRecordRef> read_order;
    if (orders.empty()) read_order = ReadIndexOrder(table, records, xi);
    const std::span<const TRecordRef> order = orders.empty() ? read_order : orders[x];
    // InsertPos is where the record lands among the live records; the record before it becomes its
    // predecessor in the chain.
    const auto at = SearchInsertPos(table, xi, order, KeyOf(table, xi, key_fields)).InsertPos;
    result.IndexPositions.push_back(at);
    if (at > 0) {
      CheckRef(table, order[at - 1]);
      link.pred = order[at - 1].RecIndex;
      // The new record takes over the predecessor's Next, so it slots in right after it.
      link.next = ReadIndexTabItem(link.blocks, link.pred).Next;
    } else {
      // The first record of an empty index ends its chain; otherwise the old head follows.
      const auto head = IndexHead(table, xi);
      // When k is 0 the chain is empty and the record ends it; a head outside 0 ... k - 1 is not
      // followed either.
      link.next = (k > 0 && head >= 0 && head < k) ? head : -1;
    }
  }

  // The tail: [record-table block] record, blobs, [index-table blocks], in that order.
  const std::int64_t end = DatabaseSize();
  // Same bound as Open: the tail never starts inside the fixed blocks.
  if (end < kFirstFreePos) Corrupt("shorter than its fixed blocks");
  std::int64_t pos = end;
  // rec_block stays 0 when no new record-table block is needed; it is used only when new_blocks is
  // set.
  const std::int64_t rec_block = new_blocks ? pos : 0;
  if (new_blocks) pos += static_cast<std::int64_t>(kRecordTabBlockSize);
  const std::int64_t data_offset = pos;
  pos += table.RecordSize;
  std::vector<std::uint8_t> record(table.RecordSize, 0);
  struct Blob {
    std::size_t field;
    TBlobRef ref;
    std::vector<std::uint8_t> stored;
  };
  std::vector<Blob> blobs;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto& field = table.Fields[i];
    if (IsBlobType(field.Type)) {
      Blob blob{i, {}, EncodeBlob(field, fields[i].Data)};
      // Blob offsets and lengths are stored as int32, so each is checked against the 2 GB limit.
      blob.ref.Offset = static_cast<std::int32_t>(CheckedEnd(pos));
      blob.ref.Length =
          static_cast<std::int32_t>(CheckedEnd(static_cast<std::int64_t>(blob.stored.size())));
      // The reservation may exceed the stored length; ModifyRecordData reuses the area for a later
      // blob strictly shorter than it.
      blob.ref.Reserved = static_cast<std::int32_t>(BlobReservation(blob.ref.Length));
      pos += blob.ref.Reserved;
      const auto ref_bytes = EncodeBlobRef(blob.ref);
      std::copy(ref_bytes.begin(), ref_bytes.end(), record.begin() + field.Offset);
      blobs.push_back(std::move(blob));
    } else {
      auto bytes = plain[i];
      EncryptFixed(field, bytes);
      std::copy(bytes.begin(), bytes.end(), record.begin() + field.Offset);
    }
  }
  // Each index gets its own new block behind the blobs, only when new_blocks is set.
  for (auto& link : links) {
    if (!new_blocks) continue;
    link.new_block = static_cast<std::int32_t>(CheckedEnd(pos));
    pos += static_cast<std::int64_t>(kIndexTabBlockSize);
  }
  CheckedEnd(pos);

  // The whole tail is built in one zeroed buffer and written at once; zeros fill the new blocks'
  // links, their unused items and the gaps inside blob reservations.
  std::vector<std::uint8_t> tail(static_cast<std::size_t>(pos - end), 0);
  const auto put = [&](std::int64_t at, std::span<const std::uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), tail.begin() + (at - end));
  };
  const TRecordTabItem rec_item{static_cast<std::int32_t>(data_offset), 0};
  // In a new block the item goes in slot 0, after the four-byte link.
  if (new_blocks) put(rec_block + 4, EncodeRecordTabItem(rec_item));
  put(data_offset, record);
  for (const auto& blob : blobs) put(blob.ref.Offset, blob.stored);
  for (const auto& link : links)
    if (new_blocks) put(link.new_block + 4, EncodeIndexTabItem({k, link.next}));

  // 1. New data at the end of the file, which nothing refers to yet.
  WriteAt(end, tail);
  // Blobs are checked once the tail is written, so a blob that does not read back fails the append
  // before anything refers to the record.
  for (const auto& blob : blobs)
    VerifyBlob(table.Fields[blob.field], blob.ref, fields[blob.field].Data, blob.stored);
  // 2. Chain links to the new blocks and the new items in existing blocks: still unreachable,
  //    as every reader stops at RecordTotal.
  std::int32_t rec_tab_offset = table.Header.RecTabOffset;
  if (new_blocks) {
    // The first record-table block of a table is named by RecTabOffset, which the commit below
    // writes; later blocks are linked from the last one.
    if (k == 0)
      rec_tab_offset = static_cast<std::int32_t>(rec_block);
    else
      WriteInt32At(rec_blocks.back(), static_cast<std::int32_t>(rec_block));
  } else {
    // The block already exists, so only the item in slot k is written.
    WriteAt(RecordTabItemPos(rec_blocks, k), EncodeRecordTabItem(rec_item));
  }
  for (std::size_t x = 0; x < links.size(); ++x) {
    const auto& link = links[x];
    if (!new_blocks) {
      WriteAt(IndexTabItemPos(link.blocks, k), EncodeIndexTabItem({k, link.next}));
    } else if (k == 0) {
      // An index's first block is named in its index item, replacing the end-of-file position
      // CreateTable or CreateIndex left there.
      WriteInt32At(IndexItemPos(table, static_cast<int>(x)) + kIndexItemFirstBlockPos,
                   link.new_block);
    } else {
      WriteInt32At(link.blocks.back(), link.new_block);
    }
  }
  // 3. The commit: the record exists once RecordTotal counts it.
  std::array<std::uint8_t, 12> commit{};
  // RecTabOffset, RecordTotal and AutoIncCounter lie side by side in the header and go in one
  // write, so they change together.
  PutInt32(commit, 0, rec_tab_offset);
  PutInt32(commit, 4, k + 1);
  PutInt32(commit, 8, counter);
  WriteAt(table.HeaderPos + static_cast<std::int64_t>(kHeaderRecTabOffsetPos), commit);
  // 4. The links into key order. Until they are written the record is merely missing from the
  //    chains, which the next Open repairs.
  for (std::size_t x = 0; x < links.size(); ++x) {
    const auto& link = links[x];
    // The predecessor's Next now names k; its old Next was already copied into k's own item.
    if (link.pred >= 0) {
      WriteInt32At(IndexTabItemPos(link.blocks, link.pred) + 4, k);
    } else if (k > 0 || IndexHead(table, static_cast<int>(x)) != 0) {
      WriteInt32At(IndexItemPos(table, static_cast<int>(x)) + kIndexItemHeadPos, k);
    }
  }
  result.RecIndex = k;
  result.DataOffset = static_cast<std::int32_t>(data_offset);
  return result;
}

// Rewrites the changed fields of one live record, in place or with blobs moved to the end of the
// file, and relinks it in every index where its key position changed or the chain misses it;
// reports each index's old and new position and whether it moved.
TModifyResult TStoreFileIO::ModifyRecordData(int table_index, std::int32_t rec_index,
                                             std::span<const TFieldBuffer> fields,
                                             TIndexOrders orders) {
  CheckWritable();
  ChangeLock lock(*this);
  table_tab_ = ReadTableTab();
  auto table = ReadTableSchema(table_index);
  if (fields.size() != table.Fields.size()) throw DatabaseError("General error");
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].Changed) CheckFieldAccess(table.Fields[i]);
  // Every index's key fields must be readable, changed or not, since each index's new key is built
  // from them.
  for (std::size_t x = 0; x < table.Indexes.size(); ++x)
    for (const int no : table.Indexes[x].FieldNos)
      CheckFieldAccess(table.Fields[static_cast<std::size_t>(no)]);
  CheckOrders(table, orders);
  if (rec_index < 0 || rec_index >= table.Header.RecordTotal)
    throw DatabaseError("Bookmark not found");
  const auto records = orders.empty() ? ReadAllRecordTabItems(table.Header) : TRecordTab{};
  const auto rec_blocks = orders.empty()
                              ? records.BlockOffsets
                              : ChainBlocks(table.Header.RecTabOffset, table.Header.RecordTotal,
                                            kRecordTabBlockSize, "record-table block", nullptr);
  const auto item = DecodeRecordTabItem(
      ReadBytes(RecordTabItemPos(rec_blocks, rec_index), kRecordTabItemSize, "record-table item"));
  // A deleted record cannot be modified and is reported as not found.
  if (item.DeleteFlag != 0) throw DatabaseError("Bookmark not found");
  const std::int32_t data_offset = item.DataOffset;
  const auto old_record = ReadBytes(data_offset, table.RecordSize, "record");
  auto record = old_record;

  // The new key of every index and where it puts the record.
  struct Move {
    TIndexTab tab;                  // read when the record moves
    std::vector<TRecordRef> order;  // without the record
    bool linked = false;            // found in the chain on disk
    std::int32_t pred = -1;         // in the chain on disk, before the change
    TModifyResult::Move result;
  };
  std::vector<Move> moves(table.Indexes.size());
  for (std::size_t x = 0; x < table.Indexes.size(); ++x) {
    auto& m = moves[x];
    const int xi = static_cast<int>(x);
    m.order = orders.empty() ? ReadIndexOrder(table, records, xi) : orders[x];
    // The record's position in the order; when it is absent, OldPosition equals the order's size.
    const auto self = std::find_if(m.order.begin(), m.order.end(),
                                   [&](const TRecordRef& r) { return r.RecIndex == rec_index; });
    const bool in_order = self != m.order.end();
    m.result.OldPosition = static_cast<std::size_t>(self - m.order.begin());
    // The search below runs on the order without the record itself.
    if (in_order) m.order.erase(self);
    std::vector<TFieldValue> key;
    for (const int no : table.Indexes[x].FieldNos) {
      const auto& field = table.Fields[static_cast<std::size_t>(no)];
      const auto& buffer = fields[static_cast<std::size_t>(no)];
      if (!buffer.Changed)
        key.push_back(ReadRecordField(table, data_offset, no));
      else
        key.push_back(IsBlobType(field.Type) ? buffer.Data : NormalizeFixed(field, buffer.Data));
    }
    // A record whose key did not change keeps its place among its equals.
    if (in_order && CompareKeyWithRecord(table, xi, key, data_offset) == 0)
      m.result.NewPosition = m.result.OldPosition;
    else
      m.result.NewPosition = SearchInsertPos(table, xi, m.order, key).InsertPos;
    // A record missing from the order counts as moved, so it gets linked in.
    m.result.Moved = !in_order || m.result.NewPosition != m.result.OldPosition;
    // Without the caller's orders the chain is read anyway; with them, only where the record
    // moves, to unlink it through the chain as it is on disk.
    if (!m.result.Moved && !orders.empty()) continue;
    m.tab = ReadAllIndexTabItems(table.Header, xi);
    const auto chain = WalkChain(IndexHead(table, xi), m.tab);
    if (const auto it = std::find(chain.begin(), chain.end(), rec_index); it != chain.end()) {
      m.linked = true;
      m.pred = it == chain.begin() ? -1 : *(it - 1);
    }
    // A record the chain on disk does not reach must be linked even if its position is unchanged.
    if (!m.linked) m.result.Moved = true;
  }

  // 1. Changed blobs, each before the record that will point at it.
  std::int64_t end = DatabaseSize();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto& field = table.Fields[i];
    if (!fields[i].Changed) continue;
    if (!IsBlobType(field.Type)) {
      auto bytes = NormalizeFixed(field, fields[i].Data);
      EncryptFixed(field, bytes);
      std::copy(bytes.begin(), bytes.end(), record.begin() + field.Offset);
      continue;
    }
    const auto old_ref = DecodeBlobRef(std::span(old_record).subspan(field.Offset, kBlobRefSize));
    // The old reference is relied on only when its whole reserved area lies after the fixed blocks
    // and within the file.
    const bool old_sound = old_ref.Offset >= kFirstFreePos && old_ref.Reserved >= 0 &&
                           std::int64_t{old_ref.Offset} + old_ref.Reserved <= end;
    const auto stored = EncodeBlob(field, fields[i].Data);
    const auto length = CheckedEnd(static_cast<std::int64_t>(stored.size()));
    TBlobRef ref = old_ref;
    ref.Length = static_cast<std::int32_t>(length);
    // The old area is reused when the new stored data is strictly shorter than its reservation,
    // say 90 bytes into 100 reserved; 100 into 100 moves.
    if (old_sound && length < old_ref.Reserved) {
      ref.Offset = old_ref.Offset;
      ref.Reserved = old_ref.Reserved;
    } else {
      // At the end of the file, which is where the old place already is when it ends there.
      const std::int64_t at = old_sound && std::int64_t{old_ref.Offset} + old_ref.Reserved == end
                                  ? old_ref.Offset
                                  : end;
      ref.Offset = static_cast<std::int32_t>(at);
      ref.Reserved = static_cast<std::int32_t>(BlobReservation(length));
      // end moves with each relocated blob, so a second changed blob goes behind the first.
      end = CheckedEnd(at + ref.Reserved);
    }
    // The whole reserved area, so that a shorter blob leaves no trace of the longer one.
    std::vector<std::uint8_t> area(static_cast<std::size_t>(ref.Reserved), 0);
    std::copy(stored.begin(), stored.end(), area.begin());
    WriteAt(ref.Offset, area);
    VerifyBlob(field, ref, fields[i].Data, stored);
    const auto ref_bytes = EncodeBlobRef(ref);
    std::copy(ref_bytes.begin(), ref_bytes.end(), record.begin() + field.Offset);
  }

  // 2. Out of the chains it moves in: a crash from here on leaves it merely missing.
  for (std::size_t x = 0; x < moves.size(); ++x) {
    auto& m = moves[x];
    if (!m.result.Moved || !m.linked) continue;
    // Unlinking: the predecessor, or the head, skips to the record's Next, and the in-memory
    // copies follow so that step 4 sees the chain without it.
    const auto next = m.tab.Items[static_cast<std::size_t>(rec_index)].Next;
    if (m.pred < 0) {
      WriteInt32At(IndexItemPos(table, static_cast<int>(x)) + kIndexItemHeadPos, next);
      table.Header.IndexHeader[x].HeadRecord = next;
    } else {
      WriteInt32At(IndexTabItemPos(m.tab.BlockOffsets, m.pred) + 4, next);
      m.tab.Items[static_cast<std::size_t>(m.pred)].Next = next;
    }
  }
  // 3. The record itself.
  if (record != old_record) WriteAt(data_offset, record);
  // 4. Into the chains at the new key position.
  const std::int32_t total = table.Header.RecordTotal;
  for (std::size_t x = 0; x < moves.size(); ++x) {
    auto& m = moves[x];
    if (!m.result.Moved) continue;
    const auto at = m.result.NewPosition;
    std::int32_t next = -1;
    std::int32_t pred = -1;
    if (at > 0) {
      CheckRef(table, m.order[at - 1]);
      pred = m.order[at - 1].RecIndex;
      // The predecessor's Next comes from m.tab, which step 2 already updated.
      next = m.tab.Items[static_cast<std::size_t>(pred)].Next;
    } else {
      const auto head = table.Header.IndexHeader[x].HeadRecord;
      // The record never follows itself, so its own number is not taken as the next even when it
      // is still the head.
      if (head >= 0 && head < total && head != rec_index) next = head;
    }
    // The record's own item first, then the link to it, so the chain is not cut at any point.
    WriteAt(IndexTabItemPos(m.tab.BlockOffsets, rec_index), EncodeIndexTabItem({rec_index, next}));
    if (pred >= 0)
      WriteInt32At(IndexTabItemPos(m.tab.BlockOffsets, pred) + 4, rec_index);
    else
      WriteInt32At(IndexItemPos(table, static_cast<int>(x)) + kIndexItemHeadPos, rec_index);
  }
  TModifyResult result;
  for (const auto& m : moves) result.Indexes.push_back(m.result);
  return result;
}

// Deletion only sets DeleteFlag: the item stays in the record table and the index chains, and
// readers skip it; deleting twice reports the record as not found.
void TStoreFileIO::DeleteRecordData(int table_index, std::int32_t rec_index) {
  CheckWritable();
  ChangeLock lock(*this);
  table_tab_ = ReadTableTab();
  const auto table = ReadTableSchema(table_index);
  if (rec_index < 0 || rec_index >= table.Header.RecordTotal)
    throw DatabaseError("Bookmark not found");
  const auto blocks = ChainBlocks(table.Header.RecTabOffset, table.Header.RecordTotal,
                                  kRecordTabBlockSize, "record-table block", nullptr);
  const auto pos = RecordTabItemPos(blocks, rec_index);
  auto item = DecodeRecordTabItem(ReadBytes(pos, kRecordTabItemSize, "record-table item"));
  if (item.DeleteFlag != 0) throw DatabaseError("Bookmark not found");
  item.DeleteFlag = 1;
  WriteAt(pos, EncodeRecordTabItem(item));
}

// Sets the flag at a given item position, without checking which table it belongs to or whether it
// is already set.
void TStoreFileIO::WriteDeleteFlag(std::int64_t rec_item_pos) {
  CheckWritable();
  ChangeLock lock(*this);
  auto item = DecodeRecordTabItem(ReadBytes(rec_item_pos, kRecordTabItemSize, "record-table item"));
  item.DeleteFlag = 1;
  WriteAt(rec_item_pos, EncodeRecordTabItem(item));
}

// ---- Repair ----------------------------------------------------------------------------------

void TStoreFileIO::RepairIndexChains() {
  // Closed and read-only databases are left as they are.
  if (!Active() || read_only_) return;
  // One try: a writer holding the lock may be in the middle of an append, and its record is
  // then not missing but on its way; the orders read meanwhile place it anyway.
  try {
    LockWith(TLockSettings{1, 0});
  } catch (const WriteFailure&) {
    throw;
  } catch (const DatabaseError&) {
    return;
  }
  try {
    for (int t = 0; t < table_tab_.TableCount; ++t) {
      try {
        RepairTable(t);
      } catch (const WriteFailure&) {
        throw;
      } catch (const DatabaseError&) {
        // A damaged table is reported when it is read; it does not stop the others.
      }
    }
  } catch (...) {
    // The lock is released on every path before an error leaves.
    Unlock();
    throw;
  }
  Unlock();
}

// For each index with readable keys, walks its chain and links every live record the walk misses
// at its key position, writing the record's item before the link to it, as AppendRecordData's last
// step does.
void TStoreFileIO::RepairTable(int table_index) {
  auto table = ReadTableSchema(table_index);
  const std::int32_t total = table.Header.RecordTotal;
  // A table without records has no chains to repair.
  if (total == 0) return;
  const auto records = ReadAllRecordTabItems(table.Header);
  for (std::size_t x = 0; x < table.Indexes.size(); ++x) {
    const int xi = static_cast<int>(x);
    if (!KeysReadable(table, xi)) continue;
    auto tab = ReadAllIndexTabItems(table.Header, xi);
    const auto chain = WalkChain(IndexHead(table, xi), tab);
    std::vector<bool> linked(records.Items.size(), false);
    std::vector<TRecordRef> order;
    for (const auto k : chain) {
      linked[static_cast<std::size_t>(k)] = true;
      const auto& item = records.Items[static_cast<std::size_t>(k)];
      if (item.DeleteFlag == 0) order.push_back({item.DataOffset, k});
    }
    for (std::size_t k = 0; k < records.Items.size(); ++k) {
      const auto& item = records.Items[k];
      if (linked[k] || item.DeleteFlag != 0) continue;
      const auto rec = static_cast<std::int32_t>(k);
      const auto key = ReadKey(table, xi, item.DataOffset);
      const auto at = SearchInsertPos(table, xi, order, key).InsertPos;
      std::int32_t next = -1;
      if (at > 0) {
        const auto pred = order[at - 1].RecIndex;
        next = tab.Items[static_cast<std::size_t>(pred)].Next;
        WriteAt(IndexTabItemPos(tab.BlockOffsets, rec), EncodeIndexTabItem({rec, next}));
        WriteInt32At(IndexTabItemPos(tab.BlockOffsets, pred) + 4, rec);
        tab.Items[static_cast<std::size_t>(pred)].Next = rec;
      } else {
        const auto head = table.Header.IndexHeader[x].HeadRecord;
        // The old head is kept as the next record only when the walk reached it.
        if (head >= 0 && head < total && linked[static_cast<std::size_t>(head)]) next = head;
        WriteAt(IndexTabItemPos(tab.BlockOffsets, rec), EncodeIndexTabItem({rec, next}));
        WriteInt32At(IndexItemPos(table, xi) + kIndexItemHeadPos, rec);
        table.Header.IndexHeader[x].HeadRecord = rec;
      }
      // The local copies are updated so the next missing record sees this one in both the chain
      // and the order.
      tab.Items[k] = {rec, next};
      linked[k] = true;
      order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), {item.DataOffset, rec});
    }
  }
}

}  // namespace dlr::store
