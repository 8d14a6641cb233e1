// A walk over every structure of an open database that reports each fault it finds instead of
// stopping at the first: the table tab and headers, the record-table chains and their items,
// every live record and the blob references in it (inside the file, within their reserved
// space, readable and decodable), the auto-increment counter, and every index chain (items,
// links, loops, a live record missing from it, its records in key order, no key taken twice in
// a unique or primary index). `dlr db check` prints the report; the crash tests use it.
//
// The check only reads. It takes no lock, so a writer at work meanwhile can make it report a
// change half done (such as a record not yet linked into an index, which the next writable open
// links in); run it when the file is at rest. An encrypted database must have its password set
// (TStoreFileIO::SetPassword), else CheckDatabase raises DatabaseError "Access denied"; nothing
// else escapes from it but std::bad_alloc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tablestore/file/file_io.h"

namespace dlr::store {

struct TCheckReport {
  std::vector<std::string> Problems;  // one line each, naming the table, index and record
  int Tables = 0;
  std::int64_t Records = 0;  // live records
  std::int64_t Slots = 0;    // record slots, deleted ones included
  bool Sound() const { return Problems.empty(); }
};

TCheckReport CheckDatabase(TStoreFileIO& io);

}  // namespace dlr::store
