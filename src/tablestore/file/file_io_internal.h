// What the three parts of the file I/O share (reading and the basics in file_io.cpp, changes in
// file_io_change.cpp, repair in file_io_repair.cpp): the write-failure type, the writer's lock
// for one change and two helpers. Private to the file layer; include it from nowhere else.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tablestore/file/file_io.h"
#include "tablestore/format/database_error.h"

namespace dlr::store {

// A write that did not reach the medium. The creation functions turn it into a false result.
class TStoreFileIO::WriteFailure : public DatabaseError {
 public:
  using DatabaseError::DatabaseError;
};

namespace file_io {

// The writer's lock of a disk database for one change; memory databases are not locked.
class ChangeLock {
 public:
  ChangeLock(TStoreFileIO& io) : io_(io) { io_.Lock(); }
  ~ChangeLock() { io_.Unlock(); }
  ChangeLock(const ChangeLock&) = delete;
  ChangeLock& operator=(const ChangeLock&) = delete;

 private:
  TStoreFileIO& io_;
};

inline bool IsFixedText(TFieldType t) {
  return t == TFieldType::ftString || t == TFieldType::ftFixedChar;
}

// The plain record bytes of a fixed field from a caller's buffer: a string cut at a character
// boundary to its size and NUL-padded, a boolean as 0 or 1, anything else its first bytes
// zero-padded to the width.
TFieldValue NormalizeFixed(const TFieldDef& field, std::span<const std::uint8_t> value);

// The records of an index chain from head, in chain order: stops at -1, at a link outside
// 0 ... RecordTotal - 1 and at a record already visited.
std::vector<std::int32_t> WalkChain(std::int32_t head, const TIndexTab& index);

}  // namespace file_io
}  // namespace dlr::store
