/*
 * Keeps settings in a std::map from name to a string-or-integer variant. A write replaces the
 * value whatever type it held before. The transparent std::less<> lets lookups take a string_view
 * without building a std::string.
 */
#include "ui/model/settings_store.h"

namespace dlr::ui {

std::optional<std::string> MemorySettingsStore::ReadString(std::string_view name) const {
  const auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  if (const auto* s = std::get_if<std::string>(&it->second)) return *s;
  // An integer answers a string read with its decimal text, e.g. 3 gives "3".
  return std::to_string(std::get<std::int32_t>(it->second));
}

std::optional<std::int32_t> MemorySettingsStore::ReadInteger(std::string_view name) const {
  const auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  if (const auto* i = std::get_if<std::int32_t>(&it->second)) return *i;
  // A stored string, even "3", never answers an integer read.
  return std::nullopt;
}

void MemorySettingsStore::WriteString(std::string_view name, std::string_view value) {
  values_.insert_or_assign(std::string(name), Value(std::string(value)));
}

void MemorySettingsStore::WriteInteger(std::string_view name, std::int32_t value) {
  values_.insert_or_assign(std::string(name), Value(value));
}

void MemorySettingsStore::Erase(std::string_view name) {
  const auto it = values_.find(name);
  // Erasing a name that is not stored does nothing.
  if (it != values_.end()) values_.erase(it);
}

}  // namespace dlr::ui
