/*
 * Checks sessions and session lists through their public calls: lookups by name that ignore case,
 * the message each rejected name gives, the store's defaults and the password list, and the
 * refusal to change locale or file name while a database is open. Failures are compared as message
 * text through ErrorOf, where "(no error)" means the call went through.
 */
#include "tablestore/dataset/session.h"
#include "error_of.h"

#include <gtest/gtest.h>

#include <functional>

#include "tablestore/dataset/database.h"
#include "tablestore/format/database_error.h"

namespace dlr::store {
namespace {

using fixtures::ErrorOf;

TEST(SessionTest, SessionsAndDatabasesAreFoundByNameIgnoringCase) {
  TStoreSessionList sessions;
  auto& cases = sessions.AddSession("Cases");
  // Addresses are compared because a lookup under another case must return the very object that
  // was added, not a copy.
  EXPECT_EQ(&sessions.Session("CASES"), &cases);
  EXPECT_EQ(ErrorOf([&] { sessions.AddSession(""); }), "Session name missing");
  // The duplicate check ignores case as well, and the message quotes the name as passed, not the
  // stored "Cases".
  EXPECT_EQ(ErrorOf([&] { sessions.AddSession("cases"); }), "Duplicate session name 'cases'");
  EXPECT_EQ(ErrorOf([&] { sessions.Session("Other"); }), "Invalid session name Other");
  sessions.RemoveSession("cases");
  // FindSession answers nullptr for an unknown name where Session throws.
  EXPECT_EQ(sessions.FindSession("Cases"), nullptr);

  TStoreSession session;
  auto& db = session.AddDatabase("Anli");
  // A database added by name uses that name as its file name until SetFileName changes it.
  EXPECT_EQ(db.FileName(), "Anli");
  EXPECT_EQ(&session.OpenDatabase("anli"), &db);
  EXPECT_EQ(ErrorOf([&] { session.AddDatabase(""); }), "Database name missing");
  EXPECT_EQ(ErrorOf([&] { session.AddDatabase("ANLI"); }), "Duplicate database name 'ANLI'");
  EXPECT_EQ(session.DatabaseNames(), std::vector<std::string>{"Anli"});
  session.RemoveDatabase("anli");
  EXPECT_TRUE(session.DatabaseNames().empty());
}

TEST(SessionTest, DefaultsAreThoseOfTheStoreAndTheLocaleIsChinese) {
  TStoreSession session;
  EXPECT_EQ(session.LockRetryCount(), 20);
  EXPECT_EQ(session.LockWaitTime(), 100);
  EXPECT_FALSE(session.KeepConnections());
  EXPECT_EQ(session.Locale(), "zh_CN");
  // Pinyin order, whatever the machine's locale.
  EXPECT_LT(session.KeyCollation()->Compare("丙", "甲"), 0);
  session.AddPassword("a");
  session.AddPassword("b");
  // A password already held is not added again, so the list keeps first-added order with no
  // repeats.
  session.AddPassword("a");
  EXPECT_EQ(session.Passwords(), (std::vector<std::string>{"a", "b"}));
  session.RemovePassword("a");
  EXPECT_EQ(session.Passwords(), std::vector<std::string>{"b"});
  // With nothing connected the locale may change, and the filter locale follows it.
  session.SetLocale("en_US");
  EXPECT_EQ(session.FilterLocale().locale(), "en_US");
}

TEST(SessionTest, TheLocaleCannotChangeUnderAConnectedDatabase) {
  TMemoryStreams streams;
  TMemoryStream stream;
  const auto name = streams.Register(stream);
  ASSERT_TRUE(TStoreFileIO::CreateDatabase(name, TMediumType::mtMemory, &streams, {}));
  TStoreSession session;
  session.SetMemoryStreams(&streams);
  auto& db = session.AddDatabase(name);
  db.SetMediumType(TMediumType::mtMemory);
  db.Open();
  EXPECT_EQ(ErrorOf([&] { session.SetLocale("en_US"); }),
            "Cannot perform this operation on an open database");
  EXPECT_EQ(ErrorOf([&] { db.SetFileName("x"); }),
            "Cannot perform this operation on an open database");
  // Closing the session disconnects its databases, which lifts the lock on SetLocale; Flush then
  // needs an open database and fails.
  session.Close();
  EXPECT_FALSE(db.Connected());
  EXPECT_EQ(ErrorOf([&] { session.SetLocale("en_US"); }), "(no error)");
  EXPECT_EQ(ErrorOf([&] { db.Flush(); }), "Cannot perform this operation on a closed database");
}

}  // namespace
}  // namespace dlr::store
