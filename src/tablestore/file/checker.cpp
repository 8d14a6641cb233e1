/*
 * Checks an open database file and records each inconsistency as a line of text in a TCheckReport,
 * continuing past most read failures. Run reads the table list, then each table's schema.
 * CheckTable walks the record table: it checks delete flags, record and blob bounds, shared places
 * and the auto-increment counter, and marks the records that read whole. CheckIndex then follows
 * each index's chain from its head, checks that every live record is reached once, and compares
 * the keys of the marked records along the chain.
 */
#include "tablestore/file/checker.h"

#include <algorithm>
#include <map>

#include "tablestore/format/database_error.h"
#include "tablestore/format/names.h"

namespace dlr::store {
namespace {

class Checker {
 public:
  Checker(TStoreFileIO& io, TCheckReport& report) : io_(io), report_(report) {}

  void Run() {
    // Nothing in an encrypted file can be read without access, so this is raised rather than
    // reported.
    if (io_.DBOptions().Encrypt && !io_.DataAccessible())
      throw DatabaseError(ErrorKind::kAccessDenied, "Access denied");
    size_ = io_.DatabaseSize();
    if (io_.DBOptions().CompressLevel > static_cast<std::uint8_t>(TCompressLevel::clSuperFast))
      Problem("options: unknown compression level " +
              std::to_string(io_.DBOptions().CompressLevel));
    // Without the table list no table can be found, so the check ends here.
    try {
      io_.RefreshTableTab();
    } catch (const DatabaseError& e) {
      Problem(std::string("table tab: ") + e.what());
      return;
    }
    report_.Tables = io_.TableCount();
    std::vector<std::string> names;
    for (int t = 0; t < io_.TableCount(); ++t) {
      std::string label = "table " + std::to_string(t);
      TTableSchema table;
      try {
        table = io_.ReadTableSchema(t);
      } catch (const DatabaseError& e) {
        Problem(label + ": " + e.what());
        continue;
      }
      label = "table '" + table.Name + "'";
      // Each earlier table of the same name adds one problem.
      for (const auto& name : names)
        if (SameName(name, table.Name)) Problem(label + ": a second table of that name");
      names.push_back(table.Name);
      CheckTable(table, label);
    }
  }

 private:
  void Problem(std::string text) { report_.Problems.push_back(std::move(text)); }

  // Joins the key's values as text with commas, stopping at the shorter of the key and the index's
  // field list.
  std::string KeyText(const TTableSchema& table, int index_no,
                      const std::vector<TFieldValue>& key) {
    std::string out;
    const auto& nos = table.Indexes[static_cast<std::size_t>(index_no)].FieldNos;
    for (std::size_t i = 0; i < key.size() && i < nos.size(); ++i) {
      if (i > 0) out += ",";
      out += FieldValueText(table.Fields[static_cast<std::size_t>(nos[i])].Type, key[i], codec_);
    }
    return out;
  }

  void CheckTable(const TTableSchema& table, const std::string& label) {
    const auto& header = table.Header;
    const std::int32_t total = header.RecordTotal;
    // Slots counts every record-table item, deleted ones included; Records below counts only items
    // with a zero delete flag.
    report_.Slots += total;
    TRecordTab records;
    try {
      records = io_.ReadAllRecordTabItems(header);
    } catch (const DatabaseError& e) {
      Problem(label + ": record table: " + e.what());
      return;
    }
    // Records that can be read, for the index checks.
    std::vector<bool> live(static_cast<std::size_t>(total), false);
    std::map<std::int32_t, std::int32_t> places;
    std::int64_t max_autoinc = 0;
    for (std::int32_t k = 0; k < total; ++k) {
      const auto& item = records.Items[static_cast<std::size_t>(k)];
      const std::string record = label + ": record " + std::to_string(k);
      // A flag above 1 is reported, and the next line then treats the record as deleted, so it is
      // not checked further.
      if (item.DeleteFlag > 1)
        Problem(record + ": delete flag " + std::to_string(item.DeleteFlag) +
                " is neither 0 nor 1");
      if (item.DeleteFlag != 0) continue;
      ++report_.Records;
      // A record must start at or after kFirstFreePos and end inside the file. With a file of
      // 10000 bytes and records of 200 bytes, offset 9900 ends at 10100 and is reported.
      if (item.DataOffset < kFirstFreePos ||
          std::int64_t{item.DataOffset} + table.RecordSize > size_) {
        Problem(record + ": lies outside the file");
        continue;
      }
      // places maps each offset to the first record found there; a later record at the same offset
      // is reported but still checked.
      if (const auto [it, fresh] = places.emplace(item.DataOffset, k); !fresh)
        Problem(record + ": shares its place in the file with record " +
                std::to_string(it->second));
      if (CheckRecord(table, item.DataOffset, record)) live[static_cast<std::size_t>(k)] = true;
      // Only records that read whole count toward the highest auto-increment value.
      if (table.AutoIncField >= 0 && live[static_cast<std::size_t>(k)]) {
        TStoreValue v;
        DecodeFieldValue(TFieldType::ftAutoInc,
                         io_.ReadRecordField(table, item.DataOffset, table.AutoIncField), codec_,
                         v);
        max_autoinc = std::max(max_autoinc, v.AsInteger());
      }
    }
    // Reported only when a stored value exceeds the counter; an equal counter is accepted.
    if (table.AutoIncField >= 0 && max_autoinc > header.AutoIncCounter)
      Problem(label + ": auto-increment counter " + std::to_string(header.AutoIncCounter) +
              " is below the value " + std::to_string(max_autoinc) + " of a record");
    for (std::size_t x = 0; x < table.Indexes.size(); ++x)
      CheckIndex(table, records, live, static_cast<int>(x), label);
  }

  // False when the record cannot be read whole.
  bool CheckRecord(const TTableSchema& table, std::int32_t data_offset, const std::string& label) {
    bool sound = true;
    try {
      const auto stored = io_.ReadStoredRecord(table, data_offset);
      for (const auto& field : table.Fields) {
        if (!IsBlobType(field.Type)) continue;
        const auto ref = DecodeBlobRef(std::span(stored).subspan(field.Offset, kBlobRefSize));
        const std::string blob = label + ": blob of field '" + field.Name + "'";
        if (ref.Offset < kFirstFreePos || ref.Length < 0 ||
            std::int64_t{ref.Offset} + ref.Length > size_) {
          Problem(blob + " lies outside the file");
          sound = false;
        } else if (ref.Length > ref.Reserved) {
          Problem(blob + " is longer than the space reserved for it");
        }
      }
      // The full read runs only when every blob reference lies inside the file; an error from it
      // marks the record unreadable.
      if (sound) io_.ReadRecordData(table, data_offset);
    } catch (const DatabaseError& e) {
      Problem(label + ": " + e.what());
      return false;
    }
    return sound;
  }

  void CheckIndex(const TTableSchema& table, const TRecordTab& records,
                  const std::vector<bool>& live, int index_no, const std::string& table_label) {
    const auto& index = table.Indexes[static_cast<std::size_t>(index_no)];
    const std::string label = table_label + ", index '" + index.Name + "'";
    const std::int32_t total = table.Header.RecordTotal;
    // With no records there is no chain to check, and the head is not examined.
    if (total == 0) return;
    TIndexTab tab;
    try {
      tab = io_.ReadAllIndexTabItems(table.Header, index_no);
    } catch (const DatabaseError& e) {
      Problem(label + ": " + e.what());
      return;
    }
    // Item k of the index table must name record k.
    for (std::int32_t k = 0; k < total; ++k)
      if (tab.Items[static_cast<std::size_t>(k)].RecIndex != k)
        Problem(label + ": item " + std::to_string(k) + " names record " +
                std::to_string(tab.Items[static_cast<std::size_t>(k)].RecIndex));

    // The chain from the head, which must reach every record once.
    std::vector<bool> visited(static_cast<std::size_t>(total), false);
    std::vector<std::int32_t> chain;
    const std::int32_t head =
        table.Header.IndexHeader[static_cast<std::size_t>(index_no)].HeadRecord;
    // Every head outside 0 to total - 1, -1 included, is reported, and then the walk below does
    // not start.
    if (head < 0 || head >= total)
      Problem(label + ": head " + std::to_string(head) + " is no record");
    for (std::int32_t cur = head; cur >= 0 && cur < total;) {
      // The visited marks stop a cycle: the walk ends at the first record reached twice.
      if (visited[static_cast<std::size_t>(cur)]) {
        Problem(label + ": the chain loops back to record " + std::to_string(cur));
        break;
      }
      visited[static_cast<std::size_t>(cur)] = true;
      chain.push_back(cur);
      const std::int32_t next = tab.Items[static_cast<std::size_t>(cur)].Next;
      // -1 ends the chain normally; any other value outside the records is reported and ends the
      // walk.
      if (next < -1 || next >= total) {
        Problem(label + ": record " + std::to_string(cur) + " links to " + std::to_string(next) +
                ", which is no record");
        break;
      }
      cur = next;
    }
    // Only records with a zero delete flag must be on the chain; deleted records found on it are
    // accepted.
    for (std::int32_t k = 0; k < total; ++k)
      if (records.Items[static_cast<std::size_t>(k)].DeleteFlag == 0 &&
          !visited[static_cast<std::size_t>(k)])
        Problem(label + ": record " + std::to_string(k) +
                " is missing from the chain (a writable open links it in)");

    // Key order of the live records along the chain.
    std::vector<TFieldType> types;
    for (const int no : index.FieldNos)
      types.push_back(table.Fields[static_cast<std::size_t>(no)].Type);
    const auto comparer = io_.KeyComparer();
    // Equal neighbouring keys are a problem only for primary or unique indexes.
    const bool unique = (index.Options & (tiPrimary | tiUnique)) != 0;
    std::vector<TFieldValue> previous;
    std::int32_t previous_record = -1;
    // Records that did not read whole, or whose key cannot be read, are skipped. previous keeps
    // the last key that was read, so the records on either side of a skipped one are still
    // compared.
    for (const auto k : chain) {
      if (!live[static_cast<std::size_t>(k)]) continue;
      std::vector<TFieldValue> key;
      try {
        key = io_.ReadKey(table, index_no, records.Items[static_cast<std::size_t>(k)].DataOffset);
      } catch (const DatabaseError&) {
        continue;  // reported with the record
      }
      if (previous_record >= 0) {
        const int c = comparer.CompareKeys(index.Options, types, previous, key);
        if (c > 0)
          Problem(label + ": record " + std::to_string(previous_record) + " comes before record " +
                  std::to_string(k) + " but its key '" + KeyText(table, index_no, previous) +
                  "' sorts after '" + KeyText(table, index_no, key) + "'");
        else if (c == 0 && unique)
          Problem(label + ": records " + std::to_string(previous_record) + " and " +
                  std::to_string(k) + " share the key '" + KeyText(table, index_no, key) + "'");
      }
      previous = std::move(key);
      previous_record = k;
    }
  }

  TStoreFileIO& io_;
  TCheckReport& report_;
  std::int64_t size_ = 0;
  base::GbkCodec codec_;
};

}  // namespace

TCheckReport CheckDatabase(TStoreFileIO& io) {
  TCheckReport report;
  // Run fills the report through the reference it holds; an exception from Run, such as the access
  // check, leaves this function and no report is returned.
  Checker(io, report).Run();
  return report;
}

}  // namespace dlr::store
