/*
 * Relinks live records that an index chain does not reach, each at the place its key sorts to
 * among the records the chain already holds. RepairIndexChains takes the writer's lock without
 * waiting, repairs each table in turn and then releases the lock. RepairTable walks each readable
 * index chain and splices every unlinked live record into it, writing the file and its in-memory
 * copies together.
 */
#include "tablestore/file/file_io.h"

#include <algorithm>
#include <set>

#include "tablestore/file/file_io_internal.h"
#include "tablestore/format/database_error.h"
#include "tablestore/format/names.h"

namespace dlr::store {

using file_io::ChangeLock;
using file_io::NormalizeFixed;
using file_io::WalkChain;

// ---- Repair ----------------------------------------------------------------------------------

void TStoreFileIO::RepairIndexChains() {
  if (!Active() || read_only_) return;
  // One try: a writer holding the lock may be in the middle of an append, and its record is
  // then not missing but on its way; the orders read meanwhile place it anyway.
  try {
    LockWith(TLockSettings{1, 0});
  } catch (const WriteFailure&) {
    throw;
  } catch (const DatabaseError&) {
    // Another writer holds the lock, so the repair is skipped rather than waited for.
    return;
  }
  try {
    for (int t = 0; t < table_tab_.TableCount; ++t) {
      try {
        RepairTable(t);
      } catch (const WriteFailure&) {
        throw;
      } catch (const DatabaseError&) {
        // A damaged table is reported when it is read; it does not stop the others.
      }
    }
  } catch (...) {
    // Releases the lock on any exception, including a rethrown WriteFailure.
    Unlock();
    throw;
  }
  Unlock();
}

void TStoreFileIO::RepairTable(int table_index) {
  auto table = ReadTableSchema(table_index);
  const std::int32_t total = table.Header.RecordTotal;
  if (total == 0) return;
  const auto records = ReadAllRecordTabItems(table.Header);
  for (std::size_t x = 0; x < table.Indexes.size(); ++x) {
    const int xi = static_cast<int>(x);
    if (!KeysReadable(table, xi)) continue;
    auto tab = ReadAllIndexTabItems(table.Header, xi);
    const auto chain = WalkChain(IndexHead(table, xi), tab);
    // linked marks every record the walk reached, deleted or not, so none of them is relinked;
    // order keeps only the live ones, which are the keys new records sort against.
    std::vector<bool> linked(records.Items.size(), false);
    std::vector<TRecordRef> order;
    for (const auto k : chain) {
      linked[static_cast<std::size_t>(k)] = true;
      const auto& item = records.Items[static_cast<std::size_t>(k)];
      if (item.DeleteFlag == 0) order.push_back({item.DataOffset, k});
    }
    // Unlinked records are taken in record order, and each joins order once it is spliced in, so a
    // later one sorts against it too.
    for (std::size_t k = 0; k < records.Items.size(); ++k) {
      const auto& item = records.Items[k];
      if (linked[k] || item.DeleteFlag != 0) continue;
      const auto rec = static_cast<std::int32_t>(k);
      const auto key = ReadKey(table, xi, item.DataOffset);
      const auto at = SearchInsertPos(table, xi, order, key).InsertPos;
      std::int32_t next = -1;
      // The record is spliced after its predecessor and takes over the predecessor's old
      // successor, which may be a deleted record: for the chain 0→2→5 and record 3 sorting between
      // 0 and 2, pred is 0 and next is 2, giving 0→3→2→5.
      if (at > 0) {
        const auto pred = order[at - 1].RecIndex;
        next = tab.Items[static_cast<std::size_t>(pred)].Next;
        WriteAt(IndexTabItemPos(tab.BlockOffsets, rec), EncodeIndexTabItem({rec, next}));
        // The link field sits 4 bytes into an index tab item, after the record number.
        WriteInt32At(IndexTabItemPos(tab.BlockOffsets, pred) + 4, rec);
        tab.Items[static_cast<std::size_t>(pred)].Next = rec;
      } else {
        const auto head = table.Header.IndexHeader[x].HeadRecord;
        // Sorting before every live record makes rec the new head; it is followed by the old head
        // only when that head is a record the walk reached.
        if (head >= 0 && head < total && linked[static_cast<std::size_t>(head)]) next = head;
        WriteAt(IndexTabItemPos(tab.BlockOffsets, rec), EncodeIndexTabItem({rec, next}));
        WriteInt32At(IndexItemPos(table, xi) + static_cast<std::int64_t>(kIndexItemHeadPos), rec);
        table.Header.IndexHeader[x].HeadRecord = rec;
      }
      tab.Items[k] = {rec, next};
      linked[k] = true;
      order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), {item.DataOffset, rec});
    }
  }
}

}  // namespace dlr::store
