/*
 * Implements the verbs that build a database: a new file, a table in it and an index on a table,
 * all through TStoreFileIO. RunCreate turns CreateOptions into store settings and creates the
 * file, then reopens it only when a comment must be written. RunCreateTable and RunCreateIndex
 * translate the command-line text into store descriptions, open the existing file, add the
 * structure and flush. A false return from a store call becomes the I/O error raised by
 * WriteFailed.
 */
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

// Maps any letter case to the listed spelling, e.g. "twofish" gives "Twofish"; a name outside the
// list comes back unchanged.
std::string CanonicalCipher(const std::string& name) {
  for (const char* known : {"Blowfish", "Twofish", "Gost"}) {
    if (base::EqualsIgnoringAsciiCase(known, name)) return known;
  }
  return name;
}

void RunCreate(const CreateOptions& o) {
  // The existence check comes before any settings are built, so a refused run never touches the
  // file.
  if (std::filesystem::exists(o.file) && !o.force)
    throw UsageError(o.file + " exists; add --force to replace it");
  store::TDatabaseSettings s;
  s.CompressBlob = o.compress;
  const std::pair<const char*, store::TCompressLevel> levels[] = {
      {"max", store::TCompressLevel::clMaximum},
      {"normal", store::TCompressLevel::clNormal},
      {"fast", store::TCompressLevel::clFast},
      {"superfast", store::TCompressLevel::clSuperFast}};
  // The last matching name sets the level. The CLI check allows only these four names, so one
  // always matches.
  for (const auto& [name, level] : levels)
    if (o.level == name) s.CompressLevel = level;
  // An empty --encrypt means no encryption; the password is copied as given either way.
  s.Encrypt = !o.encrypt.empty();
  s.EncryptAlgoName = s.Encrypt ? CanonicalCipher(o.encrypt) : std::string();
  s.Password = o.password;
  s.CRC32 = o.crc32;
  if (!TStoreFileIO::CreateDatabase(o.file, store::TMediumType::mtDisk, nullptr, s))
    WriteFailed(o.file);
  // The comment is written by reopening the created file: the password is set first, and Flush
  // commits the write.
  if (o.has_comment) {
    TStoreFileIO io;
    io.Open(o.file);
    io.SetPassword(o.password);
    io.WriteComment(o.comment);
    io.Flush();
  }
}

// Splits on ':' into NAME, TYPE and optional trailing parts, e.g. "Price:Float:8:original" gives
// Size 8 and Mode fdOriginal. The trailing parts may come in any order; a repeated number
// overrides the earlier one.
store::TNewField ParseFieldText(const std::string& field_text) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(field_text);
  while (std::getline(in, part, ':')) parts.push_back(part);
  // "Name" alone and "Name:" both yield one part, because getline produces no empty part after a
  // final colon.
  if (parts.size() < 2)
    throw UsageError("field '" + field_text + "' is not NAME:TYPE[:SIZE][:original]");
  store::TNewField field;
  field.Name = parts[0];
  // An unknown type name reaches the store, which names the field in its message.
  field.Type = store::FieldTypeFromName(parts[1]).value_or(TFieldType::ftUnknown);
  for (std::size_t i = 2; i < parts.size(); ++i) {
    const auto& p = parts[i];
    std::int32_t size = 0;
    const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), size);
    // The whole part must be a number: "12x" stops early, and a value beyond int32 sets an error
    // code; both fall through to the "original" test and then to the usage error.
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
  std::vector<store::TNewField> fields;
  // Every field is parsed before the file is opened, so one malformed field leaves the database
  // untouched.
  for (const auto& field_text : o.fields) fields.push_back(ParseFieldText(field_text));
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

}  // namespace dlr::cli::db_verbs
