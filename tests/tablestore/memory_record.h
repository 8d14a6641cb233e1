// A record held in memory, standing in for the dataset in filter tests: named fields of given
// types, the current values, and a count of the reads per field so tests can see which parts of
// an expression were evaluated.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tablestore/filter/field_provider.h"
#include "tablestore/value/value.h"

namespace dlr::store::testing {

class MemoryRecord : public TFilterFieldProvider {
 public:
  // Adds a field and returns its index.
  int Add(std::string name, TFieldType type) {
    names_.push_back(std::move(name));
    values_.emplace_back();
    values_.back().SetInteger(type, 0);
    if (ValueKindOf(type) == TValueKind::vkString) values_.back().SetString(type, "");
    if (ValueKindOf(type) == TValueKind::vkFloat) values_.back().SetFloat(type, 0);
    if (ValueKindOf(type) == TValueKind::vkBoolean) values_.back().SetBoolean(false);
    reads_.push_back(0);
    return static_cast<int>(names_.size()) - 1;
  }

  TStoreValue& operator[](std::string_view name) { return values_[Index(name)]; }
  int reads(std::string_view name) const { return reads_[Index(name)]; }
  int total_reads() const {
    int total = 0;
    for (int r : reads_) total += r;
    return total;
  }

  std::optional<TFilterField> FindField(std::string_view name) const override {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (names_[i].size() != name.size()) continue;
      bool same = true;
      for (std::size_t k = 0; k < name.size() && same; ++k)
        same = Lower(names_[i][k]) == Lower(name[k]);
      if (same) return TFilterField{static_cast<int>(i), values_[i].type()};
    }
    return std::nullopt;
  }

  void ReadField(int index, TStoreValue& out) override {
    ++reads_[static_cast<std::size_t>(index)];
    out = values_[static_cast<std::size_t>(index)];
  }

 private:
  static char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
  std::size_t Index(std::string_view name) const {
    return static_cast<std::size_t>(FindField(name)->index);
  }

  std::vector<std::string> names_;
  std::vector<TStoreValue> values_;
  std::vector<int> reads_;
};

}  // namespace dlr::store::testing
