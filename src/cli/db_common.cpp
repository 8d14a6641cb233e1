#include "cli/db_verbs.h"

#include <botan/base64.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "base/ascii.h"
#include "base/gbk_codec.h"
#include "platform/terminal.h"
#include "tablestore/dataset/table.h"
#include "tablestore/file/checker.h"
#include "tablestore/file/file_io.h"
#include "tablestore/format/database_error.h"
#include "tablestore/format/field_type.h"
#include "tablestore/value/date.h"

namespace dlr::cli::db_verbs {

// Runs a verb: a password prompt that the user cancelled ends it without a message.
int Guarded(const std::function<int()>& run) {
  try {
    return run();
  } catch (const store::OperationCancelled&) {
    return kExitBadInput;
  }
}

// "1 record added", "2 records added".
std::string Count(int n, const char* done) {
  return std::to_string(n) + (n == 1 ? " record " : " records ") + done;
}

// ---- Opening -------------------------------------------------------------------------------

// Asks for the password on the terminal without echo; nothing when the user ends the input
// (Ctrl-D), which cancels. Only called when standard input is a terminal: a script would hang,
// or read its data as a password.
std::optional<std::string> AskPassword(const std::string& file) {
  std::cerr << "Password for " << file << ": " << std::flush;
  auto password = platform::ReadLineWithoutEcho(std::cin);
  std::cerr << '\n';
  return password;
}

// Opens the database for reading and, when it is encrypted, unlocks its data.
void OpenForReading(TStoreFileIO& io, const ReadOptions& o) {
  store::TOpenParams params;
  params.ReadOnly = true;
  params.StartOffset = o.offset;
  io.Open(o.file, params);
  if (!io.DBOptions().Encrypt) return;
  std::optional<std::string> password = o.password;
  if (!password && platform::StdinIsTerminal()) {
    password = AskPassword(o.file);
    if (!password) throw store::OperationCancelled();
  }
  if (!password || !io.SetPassword(*password))
    throw DatabaseError(ErrorKind::kAccessDenied, "Access denied");
}

// A session holding the one database of the options: read-only or not, at its offset, with the
// given password, or else asking on the terminal when there is one.
void PrepareSession(store::TStoreSession& session, const ReadOptions& o, bool read_only) {
  auto& db = session.AddDatabase(o.file);
  db.SetReadOnly(read_only);
  db.SetStartOffset(o.offset);
  if (o.password)
    db.SetPassword(*o.password);
  else if (platform::StdinIsTerminal())
    session.SetPasswordCallback([](const std::string& file) { return AskPassword(file); });
}

// Opens the table of the options in the order of --index (refused when the table has no such
// index, although the dataset would fall back to its primary one) and narrowed by --filter.
void OpenTable(store::TStoreTable& t, const ReadOptions& o) {
  t.SetDatabaseName(o.file);
  t.SetTableName(o.table);
  t.SetIndexName(o.index);
  t.Open();
  if (!o.index.empty() && t.TableIO().FindIndex(o.index) < 0)
    throw DatabaseError(ErrorKind::kNotFound, FormatMessage("Index '%s' not found", o.index));
  store::TStrCompOptions options = 0;
  if (o.case_insensitive) options |= store::scCaseInsensitive;
  if (o.no_partial) options |= store::scNoPartialCompare;
  t.SetFilterOptions(options);
  if (!o.filter.empty()) {
    t.SetFilter(o.filter);
    t.SetFiltered(true);
  }
}

// The records the dataset shows, as bookmarks, so that changing them cannot disturb the walk.
std::vector<store::TRecordRef> VisibleRecords(store::TStoreTable& t) {
  std::vector<store::TRecordRef> out;
  for (t.First(); !t.Eof(); t.Next()) out.push_back(*t.CurrentRecord());
  return out;
}

[[noreturn]] void WriteFailed(const std::string& file) {
  throw DatabaseError(ErrorKind::kIo, FormatMessage("Cannot write file %s", file));
}

// ---- Values --------------------------------------------------------------------------------

std::string TextOf(base::GbkCodec& codec, const TFieldValue& v, bool up_to_nul) {
  const auto* p = reinterpret_cast<const char*>(v.data());
  std::size_t n = v.size();
  if (up_to_nul) n = static_cast<std::size_t>(std::find(p, p + n, '\0') - p);
  return codec.ToUtf8(std::string_view(p, n));
}

// A float that JSON cannot hold as a number.
std::optional<std::string> NonFiniteText(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  return std::nullopt;
}

Json FloatJson(double v) {
  if (const auto text = NonFiniteText(v)) return *text;
  return v;
}

Json ValueJson(base::GbkCodec& codec, const TFieldDef& f, const TFieldValue& v) {
  // Text and binary blobs, dates and times as their text forms; numbers and booleans as JSON's.
  switch (f.Type) {
    case TFieldType::ftSmallint:
      return store::GetInt16(v, 0);
    case TFieldType::ftWord:
      return store::GetUInt16(v, 0);
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
      return store::GetInt32(v, 0);
    case TFieldType::ftLargeint:
      return store::GetInt64(v, 0);
    case TFieldType::ftBoolean:
      return store::GetUInt16(v, 0) != 0;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
      return FloatJson(store::GetDouble(v, 0));
    case TFieldType::ftDate: {
      const std::int64_t day = store::GetInt32(v, 0);
      if (const auto text = store::IsoDateText(day)) return *text;
      return Json{{"day", day}};
    }
    case TFieldType::ftTime: {
      const std::int64_t ms = store::GetInt32(v, 0);
      if (const auto text = store::IsoTimeText(ms)) return *text;
      return Json{{"ms", ms}};
    }
    case TFieldType::ftDateTime: {
      const double value = store::GetDouble(v, 0);
      if (const auto split = store::SplitDateTime(value)) {
        const auto date = store::IsoDateText(split->day);
        const auto time = store::IsoTimeText(split->ms);
        if (date && time) return *date + "T" + *time;
      }
      // A whole count prints as an integer, like the other {"ms": n} forms.
      if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.0e15)
        return Json{{"ms", static_cast<std::int64_t>(value)}};
      return Json{{"ms", FloatJson(value)}};
    }
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
      return TextOf(codec, v, true);
    case TFieldType::ftMemo:
    case TFieldType::ftFmtMemo:
      return TextOf(codec, v, false);
    default:
      return Botan::base64_encode(v.data(), v.size());
  }
}

// The value as one line of text: JSON strings unquoted, with tab, line ends and backslash
// escaped so that a record stays on its line.
std::string ValueText(const Json& j) {
  std::string raw;
  if (j.is_string()) {
    raw = j.get<std::string>();
  } else if (j.is_object()) {
    raw = j.begin().key() + ":" + ValueText(j.begin().value());
  } else {
    raw = j.dump();
  }
  std::string out;
  for (const char c : raw) {
    switch (c) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string TypeName(TFieldType type) {
  const auto name = store::FieldTypeName(type);
  return name.empty() ? std::to_string(static_cast<int>(type)) : std::string(name);
}

Json IndexOptionsJson(std::uint8_t options) {
  Json out = Json::array();
  if (options & store::tiPrimary) out.push_back("primary");
  if (options & store::tiUnique) out.push_back("unique");
  if (options & store::tiDescending) out.push_back("descending");
  if (options & store::tiCaseInsensitive) out.push_back("case_insensitive");
  return out;
}

void BindRead(CLI::App& app, ReadOptions& o, bool json) {
  app.add_option("FILE", o.file, "Database file")->required();
  app.add_option("--offset", o.offset, "Where the database starts in the file")
      ->check(CLI::NonNegativeNumber);
  app.add_option_function<std::string>(
      "--password", [&o](const std::string& p) { o.password = p; },
      "Password of an encrypted database");
  if (json) app.add_flag("--json", o.json, "Print JSON");
}

// --table and the filter options of the verbs that walk a table's records.
void BindTable(CLI::App& app, ReadOptions& o, bool filter_required) {
  app.add_option("--table", o.table, "Table name")->required();
  auto* filter = app.add_option("--filter", o.filter, "Only the records this expression selects");
  if (filter_required) filter->required();
  app.add_flag("--case-insensitive", o.case_insensitive, "Compare texts ignoring letter case");
  app.add_flag("--no-partial", o.no_partial, "Take '*' in a text constant as it stands");
}

}  // namespace dlr::cli::db_verbs
