/*
 * Implements the database verbs that change records. Insert appends one record per JSON object on
 * standard input. Update first checks every --set assignment and then writes them to each visible
 * record. Delete removes each visible record. Each verb flushes the database and prints its count
 * before returning, and also before rethrowing when a record fails, so the work already done stays
 * and the count shows how much there was.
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

// Turns a value in dump's JSON form into the text SetAsString takes: numbers as their JSON text,
// and a one-key object holding day or ms as key:value, e.g. {"day": 5} becomes "day:5".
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
      // Blank lines are skipped but still counted, so an error names the line's place in the
      // input.
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      Json row;
      try {
        row = Json::parse(line);
      } catch (const Json::parse_error&) {
        throw UsageError("not a JSON object");
      }
      // Arrays and plain values are refused like bad JSON.
      if (!row.is_object()) throw UsageError("not a JSON object");
      t.Append();
      for (const auto& [name, value] : row.items()) {
        auto& field = t.FieldByName(name);
        // A null leaves the field as Append made it.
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
    // Drops the record being edited; the records posted before it stay, and their count is printed
    // before the error goes on.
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
    // The records deleted before the failure stay, and their count is printed before the error
    // goes on.
    t.Database().Flush();
    std::cout << Count(deleted, "deleted") << '\n';
    throw;
  }
  t.Database().Flush();
  std::cout << Count(deleted, "deleted") << '\n';
}

}  // namespace dlr::cli::db_verbs
