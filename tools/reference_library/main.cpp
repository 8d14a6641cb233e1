// make_reference_library FILE: writes the reference library 002.dat with the table store, from
// the chart engine. The file is written under a side name and renamed into place, so a build
// that is interrupted never leaves a half-written library behind.
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "reference_text.h"
#include "tablestore/dataset/database.h"
#include "tablestore/dataset/session.h"
#include "tablestore/dataset/table.h"
#include "tablestore/file/file_io.h"
#include "tablestore/format/database_error.h"

namespace {

namespace store = dlr::store;

// Creates the store file and defines table zzb with a primary index on (ri, ju). It then reopens
// the file through a session and appends one row per pillar and course number, 60 × 12 = 720 rows.
// Any failure throws, and deleting the partly written file is left to main.
void Write(const std::filesystem::path& file) {
  const std::string name = file.string();
  if (!store::TStoreFileIO::CreateDatabase(name, store::TMediumType::mtDisk, nullptr, {}))
    throw store::DatabaseError(store::FormatMessage("Cannot write file %s", name));
  {
    store::TStoreFileIO io;
    io.Open(name);
    const std::vector<store::TNewField> fields = {
        {"ri", store::TFieldType::ftSmallint, 0, store::TFieldMode::fdDefault},
        {"ju", store::TFieldType::ftSmallint, 0, store::TFieldMode::fdDefault},
        {"text", store::TFieldType::ftMemo, 0, store::TFieldMode::fdDefault},
    };
    const std::vector<std::string> key = {"ri", "ju"};
    if (!io.CreateTable("zzb", fields) || !io.CreateIndex("zzb", "index", store::tiPrimary, key))
      throw store::DatabaseError(store::FormatMessage("Cannot write file %s", name));
    io.Flush();
  }
  store::TStoreSession session;
  store::TStoreTable table(session);
  table.SetDatabaseName(name);
  table.SetTableName("zzb");
  table.SetIndexName("index");
  table.Open();
  auto& db = table.Database();
  // ReferenceText can throw inside the loop, leaving EndUpdate unreached; main then deletes the
  // side file.
  db.BeginUpdate();
  for (int ri = 1; ri <= dlr::reference::kPillarCount; ++ri) {
    for (int ju = 1; ju <= dlr::reference::kCourseCount; ++ju) {
      table.Append();
      table.FieldByName("ri").SetAsInteger(ri);
      table.FieldByName("ju").SetAsInteger(ju);
      table.FieldByName("text").SetAsString(dlr::reference::ReferenceText(ri, ju));
      table.Post();
    }
  }
  db.EndUpdate();
  db.Flush();
  table.Close();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_reference_library FILE\n";
    return 2;
  }
  const std::filesystem::path target(argv[1]);
  // The side file is the target name plus .new, for example lib/002.dat.new, in the same
  // directory; rename then replaces any existing target.
  std::filesystem::path side = target;
  side += ".new";
  try {
    // Parent directories are created first; a bare file name has an empty parent and needs none.
    if (const auto dir = target.parent_path(); !dir.empty())
      std::filesystem::create_directories(dir);
    Write(side);
    std::filesystem::rename(side, target);
  } catch (const std::exception& e) {
    // Removal errors are ignored so that the original failure is the one reported; failure exits
    // with 1, bad usage with 2.
    std::error_code ignored;
    std::filesystem::remove(side, ignored);
    std::cerr << "make_reference_library: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
