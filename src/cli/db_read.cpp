/*
 * Implements the verbs that only read: info, dump and check. info and check open the file directly
 * through OpenForReading, which may prompt for a password. dump goes through a read-only session
 * and dataset table, so the index order and the filter apply. info builds one JSON value and
 * derives its text form from that same value, so the two outputs list the same facts.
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

// record_total is the table's slot count from its header, while records counts only the live
// entries among all record items read for that table.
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
      // Each index stores field numbers; they are turned into names by position in the table's
      // field list.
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

// Reads back only the keys InfoJson writes. For example, a table with 3 live records in 5 slots
// and counter 7 prints "Table T: 3 records (5 slots), autoinc 7".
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
  // The comment goes through ValueText, so its line ends are escaped and it stays on one line.
  out << "Comment: " << ValueText(info["comment"]) << '\n';
  for (const auto& t : info["tables"]) {
    out << "\nTable " << t["name"].get<std::string>() << ": " << t["records"].get<std::size_t>()
        << " records (" << t["record_total"].get<int>() << " slots), autoinc "
        << t["autoinc"].get<int>() << '\n';
    for (const auto& f : t["fields"]) {
      out << "  " << f["name"].get<std::string>() << "  " << f["type"].get<std::string>();
      // A size of 0 is left out, so only sized fields print as "NAME  TYPE(SIZE)".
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
  // With --json the whole description is one JSON line; otherwise it is the multi-line text.
  if (o.json)
    PrintJsonLine(std::cout, info);
  else
    std::cout << InfoText(info);
}

void RunDump(const ReadOptions& o) {
  store::TStoreSession session;
  // Passing true opens the session read-only; a missing password is asked for on the terminal when
  // one is present.
  PrepareSession(session, o, true);
  store::TStoreTable t(session);
  OpenTable(t, o);
  const auto& fields = t.TableIO().FieldDefs();
  base::GbkCodec codec;
  if (!o.json) {
    std::string header;
    // The header escapes field names the way rows escape values, so its tab-separated columns line
    // up with each record line.
    for (const auto& f : fields) header += (header.empty() ? "" : "\t") + ValueText(f.Name);
    std::cout << header << '\n';
  }
  // The walk follows the order and filter that OpenTable set on the dataset.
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
// The exit status: 0 when the file is sound, 1 when problems were found.
int RunCheck(const ReadOptions& o) {
  // Opened like info, so an encrypted file prompts or is refused before any structure is walked.
  TStoreFileIO io;
  OpenForReading(io, o);
  const auto report = store::CheckDatabase(io);
  // Each problem is escaped onto its own line, and a final summary line follows even when the list
  // is empty.
  for (const auto& problem : report.Problems) std::cout << ValueText(problem) << '\n';
  std::cout << report.Tables << " tables, " << report.Records << " records (" << report.Slots
            << " slots), " << report.Problems.size() << " problems\n";
  return report.Sound() ? kExitOk : kExitProblemsFound;
}

}  // namespace dlr::cli::db_verbs
