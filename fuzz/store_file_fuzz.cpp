// Opens arbitrary bytes as an in-memory database and reads every table, field and record, then
// tries one append, modify and delete per table, as a user of the store would; then opens each
// table again as a dataset, walks it in its index order reading every field as text, filters it
// on its first field and appends through it. Anything but a DatabaseError escaping, a crash, a
// hang or a sanitizer report is a fault.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tablestore/dataset/table.h"
#include "tablestore/file/file_io.h"
#include "tablestore/format/database_error.h"
#include "tablestore/value/collation.h"

using namespace dlr::store;

namespace {

// One collation for every input: creating an ICU collator costs more than reading a file.
std::shared_ptr<const Collation> SharedCollation() {
  static const auto collation = std::make_shared<const Collation>();
  return collation;
}

void Exercise(TStoreFileIO& io, int t) {
  const auto table = io.ReadTableSchema(t);
  const auto records = io.ReadAllRecordTabItems(table.Header);
  for (std::size_t x = 0; x < table.Indexes.size(); ++x)
    io.ReadIndexOrder(table, records, static_cast<int>(x));
  const auto live = TStoreFileIO::LiveRecords(records);
  for (const auto& r : live) io.ReadRecordData(table, r.DataOffset);

  std::vector<TFieldBuffer> fields(table.Fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i)
    fields[i].Data.assign(table.Fields[i].Width, 0x41);
  try {
    io.AppendRecordData(t, fields);
  } catch (const DatabaseError&) {
  }
  if (live.empty()) return;
  try {
    io.ModifyRecordData(t, live.front().RecIndex, fields);
  } catch (const DatabaseError&) {
  }
  try {
    io.DeleteRecordData(t, live.back().RecIndex);
  } catch (const DatabaseError&) {
  }
}

void ExerciseDataset(TStoreSession& session, const std::string& database,
                     const std::string& table_name) {
  TStoreTable t(session);
  t.SetDatabaseName(database);
  t.SetTableName(table_name);
  t.SetIndexName(table_name);  // no such index mostly: the primary one, or append order
  try {
    t.Open();
    for (t.First(); !t.Eof(); t.Next())
      for (std::size_t i = 0; i < t.FieldCount(); ++i) t.Fields(i).AsString();
    if (t.FieldCount() > 0) {
      const auto& name = t.Fields(0).FieldName();
      t.SetFilter("[" + name + "] = [" + name + "]");
      t.SetFiltered(true);
      t.SetFiltered(false);
    }
    t.Append();
    t.Post();
  } catch (const DatabaseError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TMemoryStreams registry;
  TMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  const auto name = registry.Register(stream);
  TOpenParams params;
  params.Medium = TMediumType::mtMemory;
  params.MemoryStreams = &registry;
  params.KeyCollation = SharedCollation();
  TStoreFileIO io;
  try {
    io.Open(name, params);
    io.SetPassword("fuzz");  // the password of the encrypted seeds
    io.ReadComment();
  } catch (const DatabaseError&) {
    if (!io.Active()) return 0;
  }
  std::vector<std::string> tables;
  for (int t = 0; t < io.TableCount(); ++t) {
    try {
      tables.push_back(io.TableName(t));
      Exercise(io, t);
    } catch (const DatabaseError&) {
    }
  }
  io.Close();

  // One session for every input, like the collation: it holds the ICU collator and formats.
  static TStoreSession session;
  session.AddPassword("fuzz");
  session.SetMemoryStreams(&registry);
  session.AddDatabase(name).SetMediumType(TMediumType::mtMemory);
  for (const auto& table : tables) ExerciseDataset(session, name, table);
  session.RemoveDatabase(name);
  session.SetMemoryStreams(nullptr);
  return 0;
}
