// The one exception type of the table store. Every failure of the store, from a malformed file
// to a refused password, is reported as a DatabaseError whose message is the store's own English
// text (for example "Table 'Anli' not found"); callers show it as it stands.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace dlr::store {

class DatabaseError : public std::runtime_error {
 public:
  explicit DatabaseError(const std::string& message) : std::runtime_error(message) {}
};

// The message pattern with its one "%s" replaced by arg, e.g.
// FormatMessage("Table '%s' not found", "Anli").
inline std::string FormatMessage(std::string_view pattern, std::string_view arg) {
  std::string out(pattern);
  if (const auto pos = out.find("%s"); pos != std::string::npos) out.replace(pos, 2, arg);
  return out;
}

}  // namespace dlr::store
