// The message or the kind of the DatabaseError an operation raises: the message where the text is
// the point, the kind where only the sort of failure is.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "tablestore/format/database_error.h"

namespace dlr::store::fixtures {

// The message, or "(no error)" when the operation raises none.
inline std::string ErrorOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const DatabaseError& e) {
    return e.what();
  }
  return "(no error)";
}

// The kind, or nothing when the operation raises no DatabaseError.
inline std::optional<ErrorKind> KindOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const DatabaseError& e) {
    return e.kind();
  }
  return std::nullopt;
}

}  // namespace dlr::store::fixtures
