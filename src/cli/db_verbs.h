// What the files of `dlr db` share: the options of each verb, opening a database or a table as
// the options say, the text and JSON forms of values, and the verbs themselves (db_create.cpp,
// db_read.cpp, db_change.cpp), which db_command.cpp binds to the command line. Internal to the
// command line; every function raises the store's DatabaseError as it comes.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/gbk_codec.h"
#include "cli/command_line.h"
#include "tablestore/dataset/table.h"
#include "tablestore/file/file_io.h"
#include "tablestore/format/database_error.h"
#include "tablestore/format/field_type.h"

namespace dlr::cli::db_verbs {

using base::GbkCodec;
using store::DatabaseError;
using store::ErrorKind;
using store::FormatMessage;
using store::TFieldDef;
using store::TFieldType;
using store::TFieldValue;
using store::TStoreFileIO;

inline constexpr int kExitProblemsFound = 1;

// ---- Options -------------------------------------------------------------------------------

struct CreateOptions {
  std::string file;
  bool compress = false;
  std::string level = "normal";
  std::string encrypt;
  std::string password;
  bool crc32 = false;
  std::string comment;
  bool has_comment = false;
  bool force = false;
};

struct CreateTableOptions {
  std::string file;
  std::string table;
  std::vector<std::string> fields;
};

struct CreateIndexOptions {
  std::string file;
  std::string table;
  std::string index;
  std::vector<std::string> fields;
  bool primary = false;
  bool unique = false;
  bool descending = false;
  bool case_insensitive = false;
};

// What the verbs on an existing database share: the file, where the database starts in it,
// the password, and for the verbs on a table its name, order, filter and changes.
struct ReadOptions {
  std::string file;
  std::int64_t offset = 0;
  std::optional<std::string> password;
  bool json = false;
  std::string table;
  std::string index;
  std::string filter;
  bool case_insensitive = false;
  bool no_partial = false;
  std::vector<std::string> sets;  // FIELD=VALUE
};

// Asks for the password on the terminal without echo; nothing when the user ends the input
// (Ctrl-D), which cancels. Only called when standard input is a terminal: a script would hang,
// or read its data as a password.
std::optional<std::string> AskPassword(const std::string& file);

// Opens the database for reading and, when it is encrypted, unlocks its data.
void OpenForReading(TStoreFileIO& io, const ReadOptions& o);

// A session holding the one database of the options: read-only or not, at its offset, with the
// given password, or else asking on the terminal when there is one.
void PrepareSession(store::TStoreSession& session, const ReadOptions& o, bool read_only);

// Opens the table of the options in the order of --index (refused when the table has no such
// index, although the dataset would fall back to its primary one) and narrowed by --filter.
void OpenTable(store::TStoreTable& t, const ReadOptions& o);

// The records the dataset shows, as bookmarks, so that changing them cannot disturb the walk.
std::vector<store::TRecordRef> VisibleRecords(store::TStoreTable& t);

std::string TextOf(base::GbkCodec& codec, const TFieldValue& v, bool up_to_nul);

// A float that JSON cannot hold as a number.
std::optional<std::string> NonFiniteText(double v);

Json FloatJson(double v);

Json ValueJson(base::GbkCodec& codec, const TFieldDef& f, const TFieldValue& v);

// The value as one line of text: JSON strings unquoted, with tab, line ends and backslash
// escaped so that a record stays on its line.
std::string ValueText(const Json& j);

std::string TypeName(TFieldType type);

Json IndexOptionsJson(std::uint8_t options);

void BindRead(CLI::App& app, ReadOptions& o, bool json = true);

// --table and the filter options of the verbs that walk a table's records.
void BindTable(CLI::App& app, ReadOptions& o, bool filter_required);

// Runs a verb: a password prompt that the user cancelled ends it without a message.
int Guarded(const std::function<int()>& run);

// "1 record added", "2 records added".
std::string Count(int n, const char* done);

// The store could not write the file: raises its DatabaseError.
[[noreturn]] void WriteFailed(const std::string& file);

// ---- Verbs ---------------------------------------------------------------------------------

void RunCreate(const CreateOptions& o);

void RunCreateTable(const CreateTableOptions& o);

void RunCreateIndex(const CreateIndexOptions& o);

void RunInfo(const ReadOptions& o);

void RunDump(const ReadOptions& o);

void RunInsert(const ReadOptions& o);

void RunUpdate(const ReadOptions& o);

void RunDelete(const ReadOptions& o);

// The exit status: 0 when the file is sound, 1 when problems were found.
int RunCheck(const ReadOptions& o);

}  // namespace dlr::cli::db_verbs
