// The store's message of the DatabaseError an operation raises, for tests that compare messages.
#pragma once

#include <functional>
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

}  // namespace dlr::store::fixtures
