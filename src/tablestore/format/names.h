// The names of tables, fields and indexes: what makes one valid, and when two are the same.
// Names are kept in the file as GBK bytes in a 33-byte array, so a name holds at most 32 bytes;
// they are compared without regard to letter case. Pure functions, safe from any thread;
// nothing here throws.
#pragma once

#include <string_view>

namespace dlr::store {

// A stored name (GBK) is valid when it is non-empty, has no character below 32 and fits its
// 32 bytes. A longer name is refused rather than cut, so that two long names that share their
// first 32 bytes cannot end up as one.
bool IsValidStoredName(std::string_view gbk);

// Whether two names (UTF-8) are equal ignoring letter case (full Unicode case folding).
bool SameName(std::string_view a_utf8, std::string_view b_utf8);

}  // namespace dlr::store
