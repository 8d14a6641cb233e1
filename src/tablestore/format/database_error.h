// The one exception type of the table store. Every failure of the store, from a malformed file
// to a refused password, is reported as a DatabaseError whose message is the store's own English
// text (for example "Table 'Anli' not found"); callers show it as it stands. Beside the text it
// carries a kind, so that callers decide what to do (an exit status, a hint, a retry) without
// reading the text. The only other exception, OperationCancelled, is no failure: the user
// called the operation off.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace dlr::store {

// What went wrong, as far as a caller can act on it.
enum class ErrorKind {
  kCorrupt,       // the file is no database, or a structure or a stored value is damaged
  kNotFound,      // a named table, field, index, record, algorithm or session does not exist
  kAccessDenied,  // a wrong or missing password, or a change to a read-only database
  kLocked,        // another writer held the lock through every retry
  kIo,            // the medium refused a read or a write, or a file could not be opened
  kConstraint,    // a rule of the data: uniqueness, a duplicate name, a limit of the format
  kUsage,         // the caller's mistake: an operation in the wrong state, a malformed filter
};

class DatabaseError : public std::runtime_error {
 public:
  DatabaseError(ErrorKind kind, const std::string& message)
      : std::runtime_error(message), kind_(kind) {}
  // A usage error: for callers outside the store that report their own misuse of it.
  explicit DatabaseError(const std::string& message) : DatabaseError(ErrorKind::kUsage, message) {}

  ErrorKind kind() const noexcept { return kind_; }

 private:
  ErrorKind kind_;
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
