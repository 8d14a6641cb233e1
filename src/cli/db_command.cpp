#include "cli/db_command.h"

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

namespace dlr::cli {
namespace {

using base::GbkCodec;
using store::DatabaseError;
using store::ErrorKind;
using store::FormatMessage;
using store::TFieldDef;
using store::TFieldType;
using store::TFieldValue;
using store::TStoreFileIO;

inline constexpr int kExitProblemsFound = 1;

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

std::string Pad(std::int64_t v, int width) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < width)
    s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
  return s;
}

std::optional<std::string> DateText(std::int64_t day) {
  const auto civil = store::CivilFromDayNumber(day);
  if (!civil || civil->year < 1 || civil->year > 9999) return std::nullopt;
  return Pad(civil->year, 4) + "-" + Pad(civil->month, 2) + "-" + Pad(civil->day, 2);
}

std::optional<std::string> TimeText(std::int64_t ms) {
  if (ms < 0 || ms >= store::kMsPerDay) return std::nullopt;
  const auto c = store::ClockFromMs(ms);
  return Pad(c.hour, 2) + ":" + Pad(c.minute, 2) + ":" + Pad(c.second, 2) + "." +
         Pad(c.millisecond, 3);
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
      if (const auto text = DateText(day)) return *text;
      return Json{{"day", day}};
    }
    case TFieldType::ftTime: {
      const std::int64_t ms = store::GetInt32(v, 0);
      if (const auto text = TimeText(ms)) return *text;
      return Json{{"ms", ms}};
    }
    case TFieldType::ftDateTime: {
      const double value = store::GetDouble(v, 0);
      if (const auto split = store::SplitDateTime(value)) {
        const auto date = DateText(split->day);
        const auto time = TimeText(split->ms);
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

// ---- Verbs ---------------------------------------------------------------------------------

std::string CanonicalCipher(const std::string& name) {
  for (const char* known : {"Blowfish", "Twofish", "Gost"}) {
    if (base::EqualsIgnoringAsciiCase(known, name)) return known;
  }
  return name;
}

void RunCreate(const CreateOptions& o) {
  if (std::filesystem::exists(o.file) && !o.force)
    throw UsageError(o.file + " exists; add --force to replace it");
  store::TDatabaseSettings s;
  s.CompressBlob = o.compress;
  const std::pair<const char*, store::TCompressLevel> levels[] = {
      {"max", store::TCompressLevel::clMaximum},
      {"normal", store::TCompressLevel::clNormal},
      {"fast", store::TCompressLevel::clFast},
      {"superfast", store::TCompressLevel::clSuperFast}};
  for (const auto& [name, level] : levels)
    if (o.level == name) s.CompressLevel = level;
  s.Encrypt = !o.encrypt.empty();
  s.EncryptAlgoName = s.Encrypt ? CanonicalCipher(o.encrypt) : std::string();
  s.Password = o.password;
  s.CRC32 = o.crc32;
  if (!TStoreFileIO::CreateDatabase(o.file, store::TMediumType::mtDisk, nullptr, s))
    WriteFailed(o.file);
  if (o.has_comment) {
    TStoreFileIO io;
    io.Open(o.file);
    io.SetPassword(o.password);
    io.WriteComment(o.comment);
    io.Flush();
  }
}

store::TFieldSpec ParseFieldSpec(const std::string& field_text) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(field_text);
  while (std::getline(in, part, ':')) parts.push_back(part);
  if (parts.size() < 2)
    throw UsageError("field '" + field_text + "' is not NAME:TYPE[:SIZE][:original]");
  store::TFieldSpec field;
  field.Name = parts[0];
  // An unknown type name reaches the store, which names the field in its message.
  field.Type = store::FieldTypeFromName(parts[1]).value_or(TFieldType::ftUnknown);
  for (std::size_t i = 2; i < parts.size(); ++i) {
    const auto& p = parts[i];
    std::int32_t size = 0;
    const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), size);
    if (!p.empty() && ec == std::errc() && end == p.data() + p.size()) {
      field.Size = size;
    } else if (p == "original") {
      field.Mode = store::TFieldMode::fdOriginal;
    } else {
      throw UsageError("field '" + field_text + "' is not NAME:TYPE[:SIZE][:original]");
    }
  }
  return field;
}

void RunCreateTable(const CreateTableOptions& o) {
  std::vector<store::TFieldSpec> fields;
  for (const auto& field_text : o.fields) fields.push_back(ParseFieldSpec(field_text));
  TStoreFileIO io;
  io.Open(o.file);
  if (!io.CreateTable(o.table, fields)) WriteFailed(o.file);
  io.Flush();
}

void RunCreateIndex(const CreateIndexOptions& o) {
  std::uint8_t options = 0;
  if (o.primary) options |= store::tiPrimary;
  if (o.unique) options |= store::tiUnique;
  if (o.descending) options |= store::tiDescending;
  if (o.case_insensitive) options |= store::tiCaseInsensitive;
  TStoreFileIO io;
  io.Open(o.file);
  if (!io.CreateIndex(o.table, o.index, options, o.fields)) WriteFailed(o.file);
  io.Flush();
}

Json InfoJson(TStoreFileIO& io) {
  base::GbkCodec codec;
  const auto& o = io.DBOptions();
  Json info;
  info["version"] = io.ReadDBVersion();
  info["options"] = {
      {"compress_blob", o.CompressBlob != 0},
      {"compress_level", o.CompressLevel},
      {"compress_algo", codec.ToUtf8(store::FixedTextView(o.CompressAlgoName))},
      {"encrypt", o.Encrypt != 0},
      {"encrypt_mode", o.EncryptMode},
      {"encrypt_algo", codec.ToUtf8(store::FixedTextView(o.EncryptAlgoName))},
      {"crc32", o.CRC32 != 0},
  };
  info["comment"] = io.ReadComment();
  Json tables = Json::array();
  for (int t = 0; t < io.TableCount(); ++t) {
    const auto table = io.ReadTableSchema(t);
    const auto records = io.ReadAllRecordTabItems(table.Header);
    Json fields = Json::array();
    for (const auto& f : table.Fields)
      fields.push_back(
          {{"name", f.Name},
           {"type", TypeName(f.Type)},
           {"size", f.Size},
           {"mode", f.Mode == store::TFieldMode::fdOriginal ? "original" : "default"}});
    Json indexes = Json::array();
    for (const auto& index : table.Indexes) {
      Json names = Json::array();
      for (const int no : index.FieldNos)
        names.push_back(table.Fields[static_cast<std::size_t>(no)].Name);
      indexes.push_back(
          {{"name", index.Name}, {"options", IndexOptionsJson(index.Options)}, {"fields", names}});
    }
    tables.push_back({{"name", table.Name},
                      {"record_total", table.Header.RecordTotal},
                      {"records", TStoreFileIO::LiveRecords(records).size()},
                      {"autoinc", table.Header.AutoIncCounter},
                      {"fields", fields},
                      {"indexes", indexes}});
  }
  info["tables"] = tables;
  return info;
}

std::string InfoText(const Json& info) {
  std::ostringstream out;
  const auto& o = info["options"];
  out << "Version: " << info["version"].get<std::string>() << '\n';
  out << "Compression: "
      << (o["compress_blob"].get<bool>() ? o["compress_algo"].get<std::string>() + " (level " +
                                               std::to_string(o["compress_level"].get<int>()) + ")"
                                         : std::string("none"))
      << '\n';
  out << "Encryption: "
      << (o["encrypt"].get<bool>() ? o["encrypt_algo"].get<std::string>() + " (mode " +
                                         std::to_string(o["encrypt_mode"].get<int>()) + ")"
                                   : std::string("none"))
      << '\n';
  out << "CRC32: " << (o["crc32"].get<bool>() ? "yes" : "no") << '\n';
  out << "Comment: " << ValueText(info["comment"]) << '\n';
  for (const auto& t : info["tables"]) {
    out << "\nTable " << t["name"].get<std::string>() << ": " << t["records"].get<std::size_t>()
        << " records (" << t["record_total"].get<int>() << " slots), autoinc "
        << t["autoinc"].get<int>() << '\n';
    for (const auto& f : t["fields"]) {
      out << "  " << f["name"].get<std::string>() << "  " << f["type"].get<std::string>();
      if (f["size"].get<int>() != 0) out << '(' << f["size"].get<int>() << ')';
      if (f["mode"] == "original") out << " original";
      out << '\n';
    }
    for (const auto& i : t["indexes"]) {
      out << "  index " << i["name"].get<std::string>();
      std::string options;
      for (const auto& opt : i["options"])
        options += (options.empty() ? "" : ", ") + opt.get<std::string>();
      if (!options.empty()) out << " (" << options << ')';
      out << ':';
      for (const auto& f : i["fields"]) out << ' ' << f.get<std::string>();
      out << '\n';
    }
  }
  return out.str();
}

void RunInfo(const ReadOptions& o) {
  TStoreFileIO io;
  OpenForReading(io, o);
  const Json info = InfoJson(io);
  if (o.json)
    PrintJsonLine(std::cout, info);
  else
    std::cout << InfoText(info);
}

void RunDump(const ReadOptions& o) {
  store::TStoreSession session;
  PrepareSession(session, o, true);
  store::TStoreTable t(session);
  OpenTable(t, o);
  const auto& fields = t.TableIO().FieldDefs();
  base::GbkCodec codec;
  if (!o.json) {
    std::string header;
    for (const auto& f : fields) header += (header.empty() ? "" : "\t") + ValueText(f.Name);
    std::cout << header << '\n';
  }
  for (t.First(); !t.Eof(); t.Next()) {
    const auto values = t.TableIO().ReadRecordData(*t.CurrentRecord());
    if (o.json) {
      Json row = Json::object();
      for (std::size_t i = 0; i < values.size(); ++i)
        row[fields[i].Name] = ValueJson(codec, fields[i], values[i]);
      PrintJsonLine(std::cout, row);
    } else {
      std::string line;
      for (std::size_t i = 0; i < values.size(); ++i)
        line += (i == 0 ? "" : "\t") + ValueText(ValueJson(codec, fields[i], values[i]));
      std::cout << line << '\n';
    }
  }
}

// A JSON value of a dump line as the text form of a field value: strings as they stand,
// numbers and booleans as written, {"day": N} and {"ms": N} as "day:N" and "ms:N".
std::string JsonValueText(const Json& v, const std::string& field) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  if (v.is_number()) return v.dump();
  if (v.is_object() && v.size() == 1 && (v.contains("day") || v.contains("ms")))
    return v.begin().key() + ":" + JsonValueText(v.begin().value(), field);
  throw UsageError("the value of field '" + field + "' is none of the forms that dump writes");
}

void RunInsert(const ReadOptions& o) {
  store::TStoreSession session;
  PrepareSession(session, o, false);
  store::TStoreTable t(session);
  OpenTable(t, o);
  int added = 0;
  int line_no = 0;
  const auto finish = [&] {
    t.Database().Flush();
    std::cout << Count(added, "added") << '\n';
  };
  try {
    for (std::string line; std::getline(std::cin, line);) {
      ++line_no;
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      Json row;
      try {
        row = Json::parse(line);
      } catch (const Json::parse_error&) {
        throw UsageError("not a JSON object");
      }
      if (!row.is_object()) throw UsageError("not a JSON object");
      t.Append();
      for (const auto& [name, value] : row.items()) {
        auto& field = t.FieldByName(name);
        if (!value.is_null()) field.SetAsString(JsonValueText(value, name));
      }
      t.Post();
      ++added;
    }
  } catch (const std::exception& e) {
    // Every record before the bad line is complete on its own and stays.
    t.Cancel();
    finish();
    throw UsageError("line " + std::to_string(line_no) + ": " + e.what());
  }
  finish();
}

void RunUpdate(const ReadOptions& o) {
  store::TStoreSession session;
  PrepareSession(session, o, false);
  store::TStoreTable t(session);
  OpenTable(t, o);
  // Every assignment is checked before the first record changes.
  base::GbkCodec codec;
  std::vector<std::pair<int, std::string>> sets;
  for (const auto& set : o.sets) {
    const auto eq = set.find('=');
    if (eq == std::string::npos || eq == 0)
      throw UsageError("--set '" + set + "' is not FIELD=VALUE");
    auto& field = t.FieldByName(set.substr(0, eq));
    const auto value = set.substr(eq + 1);
    (void)store::FieldValueFromText(field.DataType(), field.Size(), value, codec);
    sets.emplace_back(field.FieldNo(), value);
  }
  int updated = 0;
  try {
    for (const auto& record : VisibleRecords(t)) {
      t.GotoBookmark(record);
      t.Edit();
      for (const auto& [no, value] : sets)
        t.Fields(static_cast<std::size_t>(no)).SetAsString(value);
      t.Post();
      ++updated;
    }
  } catch (...) {
    t.Cancel();
    t.Database().Flush();
    std::cout << Count(updated, "updated") << '\n';
    throw;
  }
  t.Database().Flush();
  std::cout << Count(updated, "updated") << '\n';
}

void RunDelete(const ReadOptions& o) {
  store::TStoreSession session;
  PrepareSession(session, o, false);
  store::TStoreTable t(session);
  OpenTable(t, o);
  int deleted = 0;
  try {
    for (const auto& record : VisibleRecords(t)) {
      t.GotoBookmark(record);
      t.Delete();
      ++deleted;
    }
  } catch (...) {
    t.Database().Flush();
    std::cout << Count(deleted, "deleted") << '\n';
    throw;
  }
  t.Database().Flush();
  std::cout << Count(deleted, "deleted") << '\n';
}

// The exit status: 0 when the file is sound, 1 when problems were found.
int RunCheck(const ReadOptions& o) {
  TStoreFileIO io;
  OpenForReading(io, o);
  const auto report = store::CheckDatabase(io);
  for (const auto& problem : report.Problems) std::cout << ValueText(problem) << '\n';
  std::cout << report.Tables << " tables, " << report.Records << " records (" << report.Slots
            << " slots), " << report.Problems.size() << " problems\n";
  return report.Sound() ? kExitOk : kExitProblemsFound;
}

void BindRead(CLI::App& app, ReadOptions& o, bool json = true) {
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

}  // namespace

void AddDbCommand(CLI::App& app, const GlobalOptions& /*global*/, int& exit_status) {
  CLI::App* db = app.add_subcommand("db", "Table-store database files");
  db->require_subcommand(1);

  auto create = std::make_shared<CreateOptions>();
  CLI::App* c = db->add_subcommand("create", "Create an empty database");
  UseLastValueOfRepeatedOptions(*c);
  c->add_option("FILE", create->file, "Database file")->required();
  auto* compress = c->add_flag("--compress", create->compress, "Compress blob fields");
  c->add_option("--level", create->level, "Compression level")
      ->check(CLI::IsMember({"max", "normal", "fast", "superfast"}))
      ->needs(compress);
  auto* encrypt = c->add_option("--encrypt", create->encrypt, "Cipher of field data")
                      ->check(CLI::IsMember({"Blowfish", "Twofish", "Gost"}, CLI::ignore_case));
  auto* password = c->add_option("--password", create->password, "Password of the data");
  encrypt->needs(password);
  password->needs(encrypt);
  c->add_flag("--crc32", create->crc32, "Verify blob writes by reading them back");
  c->add_option_function<std::string>(
      "--comment",
      [create](const std::string& text) {
        create->comment = text;
        create->has_comment = true;
      },
      "Database comment");
  c->add_flag("--force", create->force, "Replace an existing file");
  c->callback([create, &exit_status] {
    RunCreate(*create);
    exit_status = kExitOk;
  });

  auto table = std::make_shared<CreateTableOptions>();
  CLI::App* ct = db->add_subcommand("create-table", "Add a table to a database");
  ct->add_option("FILE", table->file, "Database file")->required();
  ct->add_option("TABLE", table->table, "Table name")->required();
  ct->add_option("FIELDS", table->fields, "Fields as NAME:TYPE[:SIZE][:original]")->required();
  ct->callback([table, &exit_status] {
    RunCreateTable(*table);
    exit_status = kExitOk;
  });

  auto index = std::make_shared<CreateIndexOptions>();
  CLI::App* ci = db->add_subcommand("create-index", "Add an index to a table without records");
  ci->add_option("FILE", index->file, "Database file")->required();
  ci->add_option("TABLE", index->table, "Table name")->required();
  ci->add_option("INDEX", index->index, "Index name")->required();
  ci->add_option("FIELDS", index->fields, "Indexed fields in key order")->required();
  ci->add_flag("--primary", index->primary, "Primary index");
  ci->add_flag("--unique", index->unique, "Unique keys");
  ci->add_flag("--descending", index->descending, "Descending order");
  ci->add_flag("--case-insensitive", index->case_insensitive, "Ignore letter case");
  ci->callback([index, &exit_status] {
    RunCreateIndex(*index);
    exit_status = kExitOk;
  });

  auto info = std::make_shared<ReadOptions>();
  CLI::App* in = db->add_subcommand("info", "Options, tables, fields and indexes of a database");
  UseLastValueOfRepeatedOptions(*in);
  BindRead(*in, *info);
  in->callback([info, &exit_status] {
    exit_status = Guarded([&] {
      RunInfo(*info);
      return kExitOk;
    });
  });

  auto dump = std::make_shared<ReadOptions>();
  CLI::App* d = db->add_subcommand("dump", "The live records of a table");
  UseLastValueOfRepeatedOptions(*d);
  BindRead(*d, *dump);
  BindTable(*d, *dump, false);
  d->add_option("--index", dump->index, "Print in the order of this index");
  d->callback([dump, &exit_status] {
    exit_status = Guarded([&] {
      RunDump(*dump);
      return kExitOk;
    });
  });

  auto insert = std::make_shared<ReadOptions>();
  CLI::App* is = db->add_subcommand(
      "insert", "Append records given as JSON objects, one per line of standard input");
  UseLastValueOfRepeatedOptions(*is);
  BindRead(*is, *insert, false);
  is->add_option("--table", insert->table, "Table name")->required();
  is->callback([insert, &exit_status] {
    exit_status = Guarded([&] {
      RunInsert(*insert);
      return kExitOk;
    });
  });

  auto update = std::make_shared<ReadOptions>();
  CLI::App* up = db->add_subcommand("update", "Set fields of the records a filter selects");
  UseLastValueOfRepeatedOptions(*up);
  BindRead(*up, *update, false);
  BindTable(*up, *update, true);
  up->add_option("--set", update->sets, "FIELD=VALUE, the value in dump's text form")
      ->required()
      ->take_all();
  up->callback([update, &exit_status] {
    exit_status = Guarded([&] {
      RunUpdate(*update);
      return kExitOk;
    });
  });

  auto remove = std::make_shared<ReadOptions>();
  CLI::App* de = db->add_subcommand("delete", "Delete the records a filter selects");
  UseLastValueOfRepeatedOptions(*de);
  BindRead(*de, *remove, false);
  BindTable(*de, *remove, true);
  de->callback([remove, &exit_status] {
    exit_status = Guarded([&] {
      RunDelete(*remove);
      return kExitOk;
    });
  });

  auto check = std::make_shared<ReadOptions>();
  CLI::App* ch =
      db->add_subcommand("check", "Walk every structure of a database and report faults");
  UseLastValueOfRepeatedOptions(*ch);
  BindRead(*ch, *check, false);
  ch->callback([check, &exit_status] { exit_status = Guarded([&] { return RunCheck(*check); }); });
}

}  // namespace dlr::cli
