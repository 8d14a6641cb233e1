// Writes the seed corpus of store_file_fuzz into the directory given as the only argument:
// small databases made by the store's own writer, covering every field type, indexes, blobs,
// deleted and modified records, compression and each cipher.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tablestore/file/file_io.h"
#include "tablestore/format/database_error.h"

using namespace dlr::store;

namespace {

// The bytes of s, unchanged.
TFieldValue Bytes(std::string_view s) {
  return TFieldValue(s.begin(), s.end());
}

// The low width bytes of v, least significant first: width 2 and v 757 give 0xF5 then 0x02.
TFieldValue Int(std::size_t width, std::int64_t v) {
  TFieldValue b(width, 0);
  for (std::size_t i = 0; i < width; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
  return b;
}

// Builds one buffer per schema field, each with true as its second member, and the content varies
// with n. Blobs get n * 40 bytes of 'b', so row 0's blob is empty. Strings end in n in decimal.
// Every other type gets (n * 7919) % 1000 in its width, which is 757 for n = 3.
std::vector<TFieldBuffer> Row(const TTableSchema& table, int n) {
  std::vector<TFieldBuffer> row;
  for (const auto& f : table.Fields) {
    if (IsBlobType(f.Type))
      row.push_back({Bytes(std::string(static_cast<std::size_t>(n * 40), 'b')), true});
    else if (f.Type == TFieldType::ftString || f.Type == TFieldType::ftFixedChar)
      row.push_back({Bytes("\xBC\xD7\xD7\xD3" + std::to_string(n)), true});  // 甲子 in GBK
    else
      row.push_back({Int(f.Width, (n * 7919) % 1000), true});
  }
  return row;
}

// Builds one database in a memory stream and copies its bytes to dir/name. It returns false when
// CreateDatabase, CreateTable or CreateIndex refuses, or when the file cannot be written. A
// records value below 0 leaves the database without a table, and 0 gives the table and index with
// no rows.
bool Write(const std::string& dir, const std::string& name, const TDatabaseSettings& settings,
           int records) {
  TMemoryStreams registry;
  TMemoryStream stream;
  const auto mem = registry.Register(stream);
  if (!TStoreFileIO::CreateDatabase(mem, TMediumType::mtMemory, &registry, settings)) return false;
  TOpenParams params;
  params.Medium = TMediumType::mtMemory;
  params.MemoryStreams = &registry;
  TStoreFileIO io;
  io.Open(mem, params);
  io.SetPassword(settings.Password);
  if (records >= 0) {
    const std::vector<TNewField> fields = {
        {"Id", TFieldType::ftAutoInc},
        {"Ri", TFieldType::ftFixedChar, 8},
        {"Gan", TFieldType::ftString, 4},
        {"Ju", TFieldType::ftSmallint},
        {"N", TFieldType::ftInteger},
        {"W", TFieldType::ftWord},
        {"B", TFieldType::ftBoolean},
        {"F", TFieldType::ftFloat},
        {"C", TFieldType::ftCurrency},
        {"D", TFieldType::ftDate},
        {"T", TFieldType::ftTime},
        {"DT", TFieldType::ftDateTime},
        {"L", TFieldType::ftLargeint},
        {"Text", TFieldType::ftMemo},
        {"Pic", TFieldType::ftGraphic, 0, TFieldMode::fdOriginal},
    };
    if (!io.CreateTable("Anli", fields)) return false;
    const std::vector<std::string> key = {"Ri", "Ju"};
    if (!io.CreateIndex("Anli", "ByRi", tiCaseInsensitive | tiDescending, key)) return false;
    // Read back after CreateTable and CreateIndex, so that Row uses the widths and types the store
    // assigned.
    const auto table = io.ReadTableSchema(0);
    for (int n = 0; n < records; ++n) io.AppendRecordData(0, Row(table, n));
    // Record 1 is deleted before record 0 is rewritten with the values of row 9, which leaves one
    // deleted and one modified record.
    if (records > 2) {
      io.DeleteRecordData(0, 1);
      io.ModifyRecordData(0, 0, Row(table, 9));
    }
    io.WriteComment("seed");
  }
  io.Close();
  // Copied only after Close, so the stream holds everything the store wrote.
  std::ofstream out(dir + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(stream.Bytes().data()),
            static_cast<std::streamsize>(stream.Bytes().size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  try {
    TDatabaseSettings plain;
    TDatabaseSettings packed;
    packed.CompressBlob = true;
    packed.CRC32 = true;
    // The && chain stops at the first failed seed and leaves the later ones unwritten.
    bool ok = Write(dir, "empty.dat", plain, -1) && Write(dir, "no-records.dat", plain, 0) &&
              Write(dir, "records.dat", plain, 4) && Write(dir, "compressed.dat", packed, 3);
    for (const char* cipher : {"Blowfish", "Twofish", "Gost"}) {
      // Starts from packed, so each encrypted seed also has CompressBlob and CRC32 set.
      TDatabaseSettings secret = packed;
      secret.Encrypt = true;
      secret.EncryptAlgoName = cipher;
      secret.Password = "fuzz";
      // Once ok is false, Write is not called again.
      ok = ok && Write(dir, std::string("encrypted-") + cipher + ".dat", secret, 3);
    }
    if (!ok) {
      std::fprintf(stderr, "could not write the seeds\n");
      return 1;
    }
  } catch (const DatabaseError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
