// The one exception type of the table store. Every failure of the store, from a malformed file
// to a refused password, is reported as a DatabaseError whose message is the store's own English
// text (for example "Table 'Anli' not found"); callers show it as it stands. The only other
// exception, OperationCancelled, is no failure: the user called the operation off.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace dlr::store {

class DatabaseError : public std::runtime_error {
 public:
  explicit DatabaseError(const std::string& message) : std::runtime_error(message) {}
};

// An operation that the user called off (the password prompt cancelled): it is abandoned
// without a message, so it is no DatabaseError; callers that show errors let it pass silently.
class OperationCancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation cancelled"; }
};

// The message pattern with its one "%s" replaced by arg, e.g.
// FormatMessage("Table '%s' not found", "Anli").
inline std::string FormatMessage(std::string_view pattern, std::string_view arg) {
  std::string out(pattern);
  if (const auto pos = out.find("%s"); pos != std::string::npos) out.replace(pos, 2, arg);
  return out;
}

}  // namespace dlr::store
