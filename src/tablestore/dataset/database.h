// TStoreDatabase: one database of a session, opened from its file (or a memory stream) when the
// first dataset needs it, with one TStoreTableIO per table that every dataset on that table
// shares. It decides whether data may be read: an encrypted database is unlocked by the
// session's passwords, else by its own Password ("Access denied" when that is wrong), else by
// asking the session's password callback, whose cancel abandons the open with
// OperationCancelled and no message.
//
// Connection properties (FileName, MediumType, Exclusive, ReadOnly, Password, StartOffset) can
// only be changed while disconnected ("Cannot perform this operation on an open database").
// With FlushCacheAlways every change is forced to the storage device, except inside an update
// bracket (BeginUpdate ... EndUpdate), which flushes once at its end. A database disconnects
// when its last dataset closes, unless KeepConnection is set; closing it (or its session) closes
// the datasets still open on it.
//
// Callers' contract: owned by its session; one thread at a time. Errors raise DatabaseError.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tablestore/dataset/table_io.h"
#include "tablestore/file/file_io.h"

namespace dlr::store {

class TStoreSession;
class TStoreTable;

class TStoreDatabase {
 public:
  TStoreDatabase(TStoreSession& session, std::string name);
  ~TStoreDatabase();
  TStoreDatabase(const TStoreDatabase&) = delete;
  TStoreDatabase& operator=(const TStoreDatabase&) = delete;

  TStoreSession& Session() const { return session_; }
  const std::string& DatabaseName() const { return name_; }
  const std::string& FileName() const { return file_name_; }
  void SetFileName(std::string_view file_name);
  TMediumType MediumType() const { return medium_; }
  void SetMediumType(TMediumType medium);
  bool Exclusive() const { return exclusive_; }
  void SetExclusive(bool exclusive);
  // Also true once connected to a file that could only be opened for reading.
  bool ReadOnly() const { return read_only_ || (io_.Active() && io_.ReadOnly()); }
  void SetReadOnly(bool read_only);
  const std::string& Password() const { return password_; }
  void SetPassword(std::string_view password);
  std::int64_t StartOffset() const { return start_offset_; }
  void SetStartOffset(std::int64_t offset);
  bool FlushCacheAlways() const { return flush_cache_always_; }
  void SetFlushCacheAlways(bool flush) { flush_cache_always_ = flush; }
  bool KeepConnection() const { return keep_connection_; }
  void SetKeepConnection(bool keep) { keep_connection_ = keep; }

  void Open();
  void Close();
  bool Connected() const { return io_.Active(); }

  // The names of the tables, in the order of creation.
  std::vector<std::string> TableNames();
  // The open TStoreTableIO of the table of that name (case ignored): "Table '%s' not found".
  TStoreTableIO& TableIO(std::string_view table_name);

  // An update bracket: changes inside it are flushed once, at the outermost EndUpdate.
  void BeginUpdate() { ++update_depth_; }
  void EndUpdate();
  bool InUpdate() const { return update_depth_ > 0; }
  // Called after every change: flushes when FlushCacheAlways and no bracket is open.
  void AfterChange();
  void Flush();

  // The file layer, for tools that read structures directly (the check, the command line).
  TStoreFileIO& FileIO() { return io_; }

  // Datasets register while they are open; closing the database closes them first.
  void Acquire(TStoreTable& dataset);
  void Release(TStoreTable& dataset);

 private:
  void CheckDisconnected() const;
  void UnlockData();

  TStoreSession& session_;
  std::string name_;
  std::string file_name_;
  TMediumType medium_ = TMediumType::mtDisk;
  bool exclusive_ = false;
  bool read_only_ = false;
  std::string password_;
  std::int64_t start_offset_ = 0;
  bool flush_cache_always_ = false;
  bool keep_connection_ = false;
  int update_depth_ = 0;
  std::vector<TStoreTable*> datasets_;
  bool closing_ = false;
  TStoreFileIO io_;
  std::map<int, std::unique_ptr<TStoreTableIO>> tables_;
};

}  // namespace dlr::store
