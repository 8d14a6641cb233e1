#include "cli/db_command.h"

#include <termios.h>
#include <unistd.h>

#include <botan/base64.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "tablestore/database_error.h"
#include "tablestore/field_type.h"
#include "tablestore/gbk_codec.h"
#include "tablestore/store_date.h"
#include "tablestore/store_file_io.h"

namespace dlr::cli {
namespace {

using store::DatabaseError;
using store::FormatMessage;
using store::GbkCodec;
using store::TFieldDef;
using store::TFieldType;
using store::TFieldValue;
using store::TStoreFileIO;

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

// What info and dump share: the file, where the database starts in it, and the password.
struct ReadOptions {
  std::string file;
  std::int64_t offset = 0;
  std::optional<std::string> password;
  bool json = false;
  std::string table;
  std::string index;
};

// ---- Opening -------------------------------------------------------------------------------

// Asks for the password on the terminal without echo. Never asks when standard input is not a
// terminal: a script would hang, or read its data as a password.
std::string AskPassword(const std::string& file) {
  if (::isatty(STDIN_FILENO) == 0) throw DatabaseError("Access denied");
  std::cerr << "Password for " << file << ": " << std::flush;
  termios saved{};
  const bool restore = ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (restore) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string password;
  std::getline(std::cin, password);
  if (restore) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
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
  const std::string password = o.password ? *o.password : AskPassword(o.file);
  if (!io.SetPassword(password)) throw DatabaseError("Access denied");
}

[[noreturn]] void WriteFailed(const std::string& file) {
  throw DatabaseError(FormatMessage("Cannot write file %s", file));
}

// ---- Values --------------------------------------------------------------------------------

std::string TextOf(GbkCodec& codec, const TFieldValue& v, bool up_to_nul) {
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

Json ValueJson(GbkCodec& codec, const TFieldDef& f, const TFieldValue& v) {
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
    std::string lower_known(known);
    std::string lower_name(name);
    for (auto* s : {&lower_known, &lower_name})
      for (auto& c : *s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower_known == lower_name) return known;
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

store::TFieldSpec ParseFieldSpec(const std::string& spec) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(spec);
  while (std::getline(in, part, ':')) parts.push_back(part);
  if (parts.size() < 2) throw UsageError("field '" + spec + "' is not NAME:TYPE[:SIZE][:original]");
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
      throw UsageError("field '" + spec + "' is not NAME:TYPE[:SIZE][:original]");
    }
  }
  return field;
}

void RunCreateTable(const CreateTableOptions& o) {
  std::vector<store::TFieldSpec> fields;
  for (const auto& spec : o.fields) fields.push_back(ParseFieldSpec(spec));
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
  GbkCodec codec;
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
  TStoreFileIO io;
  OpenForReading(io, o);
  const int t = io.FindTable(o.table);
  if (t < 0) throw DatabaseError(FormatMessage("Table '%s' not found", o.table));
  const auto table = io.ReadTableSchema(t);
  const auto records = io.ReadAllRecordTabItems(table.Header);
  std::vector<store::TRecordRef> order;
  if (o.index.empty()) {
    order = TStoreFileIO::LiveRecords(records);
  } else {
    const int x = table.FindIndex(o.index);
    if (x < 0) throw DatabaseError(FormatMessage("Index '%s' not found", o.index));
    order = io.ReadIndexOrder(table, records, x);
  }
  GbkCodec codec;
  if (!o.json) {
    std::string header;
    for (const auto& f : table.Fields) header += (header.empty() ? "" : "\t") + ValueText(f.Name);
    std::cout << header << '\n';
  }
  for (const auto& r : order) {
    const auto values = io.ReadRecordData(table, r.DataOffset);
    if (o.json) {
      Json row = Json::object();
      for (std::size_t i = 0; i < values.size(); ++i)
        row[table.Fields[i].Name] = ValueJson(codec, table.Fields[i], values[i]);
      PrintJsonLine(std::cout, row);
    } else {
      std::string line;
      for (std::size_t i = 0; i < values.size(); ++i)
        line += (i == 0 ? "" : "\t") + ValueText(ValueJson(codec, table.Fields[i], values[i]));
      std::cout << line << '\n';
    }
  }
}

void BindRead(CLI::App& app, ReadOptions& o) {
  app.add_option("FILE", o.file, "Database file")->required();
  app.add_option("--offset", o.offset, "Where the database starts in the file")
      ->check(CLI::NonNegativeNumber);
  app.add_option_function<std::string>(
      "--password", [&o](const std::string& p) { o.password = p; },
      "Password of an encrypted database");
  app.add_flag("--json", o.json, "Print JSON");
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
    RunInfo(*info);
    exit_status = kExitOk;
  });

  auto dump = std::make_shared<ReadOptions>();
  CLI::App* d = db->add_subcommand("dump", "The live records of a table");
  UseLastValueOfRepeatedOptions(*d);
  BindRead(*d, *dump);
  d->add_option("--table", dump->table, "Table name")->required();
  d->add_option("--index", dump->index, "Print in the order of this index");
  d->callback([dump, &exit_status] {
    RunDump(*dump);
    exit_status = kExitOk;
  });
}

}  // namespace dlr::cli
