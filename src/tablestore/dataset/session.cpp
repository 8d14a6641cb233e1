/*
 * Keeps a session's shared settings and owns its databases by name, with a list that owns sessions
 * by name. Names are matched with SameName both to find an entry and to refuse a duplicate. The
 * locale cannot change while any database is connected, because each database takes the session's
 * collation when it opens. Closing the session closes each database but keeps it in the list,
 * while removing one destroys it.
 */
#include "tablestore/dataset/session.h"

#include <algorithm>
#include <stdexcept>

#include "tablestore/dataset/database.h"
#include "tablestore/format/database_error.h"
#include "tablestore/format/names.h"

namespace dlr::store {

TStoreSession::TStoreSession(std::string name) : name_(std::move(name)) {
  // The default goes through SetLocale, so a locale that cannot be built makes the constructor
  // throw DatabaseError.
  SetLocale(kDefaultCollationLocale);
}

TStoreSession::~TStoreSession() {
  Close();
}

void TStoreSession::AddPassword(std::string password) {
  // Duplicates are skipped by exact comparison, so passwords differing only in case are both kept.
  if (std::find(passwords_.begin(), passwords_.end(), password) == passwords_.end())
    passwords_.push_back(std::move(password));
}

void TStoreSession::RemovePassword(std::string_view password) {
  // Every equal entry goes; an unknown password changes nothing.
  std::erase(passwords_, std::string(password));
}

void TStoreSession::SetLocale(std::string_view locale) {
  if (AnyConnected())
    throw DatabaseError(ErrorKind::kUsage, "Cannot perform this operation on an open database");
  // Both objects are built before any member is assigned, so if either constructor throws, the old
  // collation, filter locale and locale name all stay as they were.
  try {
    auto collation = std::make_shared<const Collation>(locale);
    auto filter_locale = std::make_unique<TFilterLocale>(locale);
    collation_ = std::move(collation);
    filter_locale_ = std::move(filter_locale);
    locale_ = std::string(locale);
  } catch (const std::runtime_error& e) {
    // The library's message is passed on unchanged as a DatabaseError.
    throw DatabaseError(ErrorKind::kUsage, e.what());
  }
}

TStoreDatabase& TStoreSession::AddDatabase(std::string_view name) {
  if (name.empty()) throw DatabaseError(ErrorKind::kUsage, "Database name missing");
  if (FindDatabase(name))
    throw DatabaseError(ErrorKind::kConstraint,
                        FormatMessage("Duplicate database name '%s'", name));
  databases_.push_back(std::make_unique<TStoreDatabase>(*this, std::string(name)));
  // A new database copies the session's current KeepConnections; later changes to the session
  // default do not reach databases already added.
  databases_.back()->SetKeepConnection(keep_connections_);
  return *databases_.back();
}

TStoreDatabase* TStoreSession::FindDatabase(std::string_view name) {
  for (const auto& db : databases_)
    if (SameName(db->DatabaseName(), name)) return db.get();
  return nullptr;
}

TStoreDatabase& TStoreSession::OpenDatabase(std::string_view name) {
  // Only finds or adds the database object; connecting is left to its Open.
  if (auto* db = FindDatabase(name)) return *db;
  return AddDatabase(name);
}

void TStoreSession::RemoveDatabase(std::string_view name) {
  // Erasing destroys the database, whose destructor closes it and the datasets still open on it.
  std::erase_if(databases_, [&](const auto& db) { return SameName(db->DatabaseName(), name); });
}

std::vector<std::string> TStoreSession::DatabaseNames() const {
  std::vector<std::string> out;
  for (const auto& db : databases_) out.push_back(db->DatabaseName());
  return out;
}

void TStoreSession::Close() {
  // The databases stay in the list and can connect again later.
  for (auto& db : databases_) db->Close();
}

bool TStoreSession::AnyConnected() const {
  return std::any_of(databases_.begin(), databases_.end(),
                     [](const auto& db) { return db->Connected(); });
}

TStoreSession& TStoreSessionList::AddSession(std::string_view name) {
  if (name.empty()) throw DatabaseError(ErrorKind::kUsage, "Session name missing");
  if (FindSession(name))
    throw DatabaseError(ErrorKind::kConstraint, FormatMessage("Duplicate session name '%s'", name));
  sessions_.push_back(std::make_unique<TStoreSession>(std::string(name)));
  return *sessions_.back();
}

TStoreSession* TStoreSessionList::FindSession(std::string_view name) {
  for (const auto& session : sessions_)
    if (SameName(session->SessionName(), name)) return session.get();
  return nullptr;
}

TStoreSession& TStoreSessionList::Session(std::string_view name) {
  if (auto* session = FindSession(name)) return *session;
  // Unlike the other messages, this one puts no quotes around the name.
  throw DatabaseError(ErrorKind::kUsage, FormatMessage("Invalid session name %s", name));
}

void TStoreSessionList::RemoveSession(std::string_view name) {
  std::erase_if(sessions_, [&](const auto& s) { return SameName(s->SessionName(), name); });
}

std::vector<std::string> TStoreSessionList::SessionNames() const {
  std::vector<std::string> out;
  for (const auto& session : sessions_) out.push_back(session->SessionName());
  return out;
}

}  // namespace dlr::store
