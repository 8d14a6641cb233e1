// TStoreSession: the defaults that the databases of a program share (the lock's retries and
// wait, the passwords to try on encrypted databases, the collation locale of index keys and
// filters) and the databases themselves, by name. The program owns its session (it may create
// one default session for its whole life); there is no process-wide session, so two sessions in
// one process are independent.
//
// The collation locale defaults to Chinese (PRC) whatever the machine's locale: index chains on
// disk are sorted by the writer's collation, so a store following the process locale would
// insert at the wrong place and miss duplicates on a machine with another one.
//
// A program that wants several sessions by name keeps them in a TStoreSessionList of its own.
//
// Callers' contract: one thread at a time; the session outlives its databases' datasets (it
// frees the databases when destroyed); a memory stream registry given to it outlives it.
// Errors raise DatabaseError with the store's messages ("Database name missing", "Duplicate
// database name '%s'", "Cannot perform this operation on an open database", "Session name
// missing", "Duplicate session name '%s'", "Invalid session name %s").
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tablestore/file/file_lock.h"
#include "tablestore/file/stream.h"
#include "tablestore/filter/filter_locale.h"
#include "tablestore/value/collation.h"

namespace dlr::store {

class TStoreDatabase;

// Asked for the password of an encrypted database (by the database's name) when none of the
// known ones fits: the password, or nothing when the user cancels.
using TPasswordCallback = std::function<std::optional<std::string>(const std::string& database)>;

class TStoreSession {
 public:
  explicit TStoreSession(std::string name = {});
  ~TStoreSession();
  TStoreSession(const TStoreSession&) = delete;
  TStoreSession& operator=(const TStoreSession&) = delete;

  const std::string& SessionName() const { return name_; }

  int LockRetryCount() const { return lock_.LockRetryCount; }
  void SetLockRetryCount(int count) { lock_.LockRetryCount = count < 0 ? 0 : count; }
  int LockWaitTime() const { return lock_.LockWaitTime; }
  void SetLockWaitTime(int ms) { lock_.LockWaitTime = ms < 0 ? 0 : ms; }
  const TLockSettings& LockSettings() const { return lock_; }

  // The default of KeepConnection for the databases created from now on.
  bool KeepConnections() const { return keep_connections_; }
  void SetKeepConnections(bool keep) { keep_connections_ = keep; }

  // Passwords tried in turn on every encrypted database before its own Password.
  void AddPassword(std::string password);
  void RemovePassword(std::string_view password);
  void RemoveAllPasswords() { passwords_.clear(); }
  const std::vector<std::string>& Passwords() const { return passwords_; }

  const TPasswordCallback& PasswordCallback() const { return password_callback_; }
  void SetPasswordCallback(TPasswordCallback callback) { password_callback_ = std::move(callback); }

  // The locale of string comparisons and of filter texts (ICU name, default "zh_CN"). Changing
  // it while a database is connected fails with "Cannot perform this operation on an open
  // database"; an unknown locale raises DatabaseError.
  const std::string& Locale() const { return locale_; }
  void SetLocale(std::string_view locale);
  std::shared_ptr<const Collation> KeyCollation() const { return collation_; }
  TFilterLocale& FilterLocale() { return *filter_locale_; }

  // Where memory databases (mtMemory) are looked up by name.
  const TMemoryStreams* MemoryStreams() const { return memory_streams_; }
  void SetMemoryStreams(const TMemoryStreams* streams) { memory_streams_ = streams; }

  // A new database of that name ("Database name missing" when empty, "Duplicate database name
  // '%s'" when taken, case ignored). Its FileName starts as the name.
  TStoreDatabase& AddDatabase(std::string_view name);
  TStoreDatabase* FindDatabase(std::string_view name);
  // The database of that name, added when there is none: how a dataset finds its database.
  TStoreDatabase& OpenDatabase(std::string_view name);
  // Closes and frees the database; unknown names are ignored.
  void RemoveDatabase(std::string_view name);
  std::vector<std::string> DatabaseNames() const;
  // Closes every database.
  void Close();
  bool AnyConnected() const;

 private:
  std::string name_;
  TLockSettings lock_;
  bool keep_connections_ = false;
  std::vector<std::string> passwords_;
  TPasswordCallback password_callback_;
  std::string locale_;
  std::shared_ptr<const Collation> collation_;
  std::unique_ptr<TFilterLocale> filter_locale_;
  const TMemoryStreams* memory_streams_ = nullptr;
  std::vector<std::unique_ptr<TStoreDatabase>> databases_;
};

// Sessions by name (case ignored), owned by the list.
class TStoreSessionList {
 public:
  // "Session name missing" for an empty name, "Duplicate session name '%s'" for a taken one.
  TStoreSession& AddSession(std::string_view name);
  TStoreSession* FindSession(std::string_view name);
  // "Invalid session name <name>" when there is no such session.
  TStoreSession& Session(std::string_view name);
  void RemoveSession(std::string_view name);
  std::vector<std::string> SessionNames() const;

 private:
  std::vector<std::unique_ptr<TStoreSession>> sessions_;
};

}  // namespace dlr::store
