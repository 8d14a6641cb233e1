// The small key-value store behind the program's stored settings: named strings and 32-bit
// integers, as the per-user settings location holds them. The window logic reads and writes
// through this interface only, so it runs without Qt; the desktop program plugs in a QSettings
// adapter and the tests an in-memory store.
//
// Guarantees of every implementation: a read never throws for a missing or mistyped value (it
// answers "none"); a write stores the value under the name, replacing what was there. Writes may
// throw when the location cannot be written. Not thread-safe: one owner, one thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace dlr::ui {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  // The string stored under `name`; none when there is no value.
  virtual std::optional<std::string> ReadString(std::string_view name) const = 0;
  // The integer stored under `name`; none when there is no value or it is not a 32-bit integer.
  virtual std::optional<std::int32_t> ReadInteger(std::string_view name) const = 0;

  virtual void WriteString(std::string_view name, std::string_view value) = 0;
  virtual void WriteInteger(std::string_view name, std::int32_t value) = 0;
  // Makes the writes so far durable (a store that writes at once does nothing).
  virtual void Flush() {}
};

// Settings kept in memory: for tests and for a run that must not touch the user's settings.
// A value is either a string or an integer, as the stores of the platforms keep them apart.
class MemorySettingsStore final : public SettingsStore {
 public:
  using Value = std::variant<std::string, std::int32_t>;

  std::optional<std::string> ReadString(std::string_view name) const override;
  std::optional<std::int32_t> ReadInteger(std::string_view name) const override;
  void WriteString(std::string_view name, std::string_view value) override;
  void WriteInteger(std::string_view name, std::int32_t value) override;

  void Erase(std::string_view name);
  const std::map<std::string, Value, std::less<>>& values() const { return values_; }

 private:
  std::map<std::string, Value, std::less<>> values_;
};

}  // namespace dlr::ui
