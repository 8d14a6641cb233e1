/*
 * Connects a named database to its file layer on demand and keeps one table I/O object per table
 * number for the datasets on it. Open copies the connection properties and the session's lock,
 * memory-stream and collation settings into the open parameters, then unlocks encrypted data.
 * Datasets register through Acquire and Release, and the last Release disconnects unless
 * KeepConnection is set. Close closes the datasets still registered before it drops the table
 * objects and the file, and the update depth counts nested brackets so that AfterChange flushes
 * only outside them.
 */
#include "tablestore/dataset/database.h"

#include "tablestore/dataset/session.h"
#include "tablestore/dataset/table.h"
#include "tablestore/format/database_error.h"

namespace dlr::store {

TStoreDatabase::TStoreDatabase(TStoreSession& session, std::string name)
    : session_(session), name_(std::move(name)), file_name_(name_) {}

TStoreDatabase::~TStoreDatabase() {
  Close();
}

void TStoreDatabase::CheckDisconnected() const {
  if (Connected())
    throw DatabaseError(ErrorKind::kUsage, "Cannot perform this operation on an open database");
}

void TStoreDatabase::SetFileName(std::string_view file_name) {
  CheckDisconnected();
  file_name_ = std::string(file_name);
}

void TStoreDatabase::SetMediumType(TMediumType medium) {
  CheckDisconnected();
  medium_ = medium;
}

void TStoreDatabase::SetExclusive(bool exclusive) {
  CheckDisconnected();
  exclusive_ = exclusive;
}

void TStoreDatabase::SetReadOnly(bool read_only) {
  CheckDisconnected();
  read_only_ = read_only;
}

void TStoreDatabase::SetPassword(std::string_view password) {
  CheckDisconnected();
  password_ = std::string(password);
}

void TStoreDatabase::SetStartOffset(std::int64_t offset) {
  CheckDisconnected();
  start_offset_ = offset;
}

void TStoreDatabase::Open() {
  // A second Open on a connected database returns at once, which lets TableNames and TableIO call
  // it on every use.
  if (Connected()) return;
  if (file_name_.empty()) throw DatabaseError(ErrorKind::kUsage, "Database name missing");
  TOpenParams params;
  params.Medium = medium_;
  params.StartOffset = start_offset_;
  params.ReadOnly = read_only_;
  params.Exclusive = exclusive_;
  params.Lock = session_.LockSettings();
  params.MemoryStreams = session_.MemoryStreams();
  params.KeyCollation = session_.KeyCollation();
  io_.Open(file_name_, params);
  try {
    // If unlocking throws ("Access denied" or OperationCancelled), the file is closed before
    // rethrowing, so the database stays disconnected and its properties can still be changed.
    if (io_.DBOptions().Encrypt) UnlockData();
  } catch (...) {
    io_.Close();
    throw;
  }
}

void TStoreDatabase::UnlockData() {
  for (const auto& password : session_.Passwords())
    if (io_.SetPassword(password)) return;
  // A non-empty own Password that fails raises "Access denied" at once, without asking the
  // callback.
  if (!password_.empty()) {
    if (io_.SetPassword(password_)) return;
    throw DatabaseError(ErrorKind::kAccessDenied, "Access denied");
  }
  if (const auto& ask = session_.PasswordCallback()) {
    const auto password = ask(name_);
    // An empty optional means the user cancelled; an empty string is still tried as a password.
    if (!password) throw OperationCancelled();
    if (io_.SetPassword(*password)) return;
  }
  throw DatabaseError(ErrorKind::kAccessDenied, "Access denied");
}

void TStoreDatabase::Close() {
  // Each dataset's Close calls Release, which calls Close again once the list is empty; the flag
  // stops that inner call from tearing down in the middle of this one.
  if (closing_) return;
  closing_ = true;
  // The datasets first: they hold the table objects that go now.
  for (auto* dataset : std::vector<TStoreTable*>(datasets_)) dataset->Close();
  datasets_.clear();
  tables_.clear();
  io_.Close();
  // A bracket still open is dropped, so the next connection starts outside any bracket.
  update_depth_ = 0;
  closing_ = false;
}

void TStoreDatabase::Acquire(TStoreTable& dataset) {
  datasets_.push_back(&dataset);
}

void TStoreDatabase::Release(TStoreTable& dataset) {
  std::erase(datasets_, &dataset);
  if (datasets_.empty() && !keep_connection_) Close();
}

std::vector<std::string> TStoreDatabase::TableNames() {
  Open();
  io_.SyncWithFile();
  std::vector<std::string> names;
  for (int t = 0; t < io_.TableCount(); ++t) names.push_back(io_.TableName(t));
  return names;
}

TStoreTableIO& TStoreDatabase::TableIO(std::string_view table_name) {
  Open();
  // A table created by another opener since we connected is found too.
  io_.SyncWithFile();
  const int t = io_.FindTable(table_name);
  if (t < 0)
    throw DatabaseError(ErrorKind::kNotFound, FormatMessage("Table '%s' not found", table_name));
  // The object for a table number is created once and reused, so every dataset on that table
  // shares it.
  auto& table = tables_[t];
  if (!table) table = std::make_unique<TStoreTableIO>(io_, t);
  table->Open();
  return *table;
}

void TStoreDatabase::EndUpdate() {
  if (update_depth_ == 0) return;
  // An EndUpdate with no bracket open is ignored; only the outermost one calls AfterChange.
  if (--update_depth_ == 0) AfterChange();
}

void TStoreDatabase::AfterChange() {
  if (flush_cache_always_ && update_depth_ == 0 && Connected() && !io_.Flushed()) Flush();
}

void TStoreDatabase::Flush() {
  if (!Connected())
    throw DatabaseError(ErrorKind::kUsage, "Cannot perform this operation on a closed database");
  io_.Flush();
}

}  // namespace dlr::store
