// Parses arbitrary texts as filters and evaluates every one that parses against a small fixed
// record holding one field of each type, under every combination of the string options and in
// a locale with "." and one with "," as decimal separator. Anything but a DatabaseError
// escaping, a crash or a sanitizer report is a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tablestore/filter/field_provider.h"
#include "tablestore/filter/filter_locale.h"
#include "tablestore/filter/filter_parser.h"
#include "tablestore/format/database_error.h"
#include "tablestore/value/collation.h"
#include "tablestore/value/date.h"

using namespace dlr::store;

namespace {

// Serves the filter a record through two parallel vectors: the position of a name in names_ is the
// field index that FindField hands out and ReadField later takes back.
class FixedRecord : public TFilterFieldProvider {
 public:
  // Each field is added with its type and then set with the same type again. Ri and ri differ only
  // in case, and Full Name holds a space and an empty value.
  FixedRecord() {
    Add("Ri", TFieldType::ftFixedChar).SetString(TFieldType::ftFixedChar, "甲子");
    Add("Gan", TFieldType::ftString).SetString(TFieldType::ftString, "子");
    Add("Text", TFieldType::ftMemo).SetString(TFieldType::ftMemo, "line one\r\nline two");
    Add("ri", TFieldType::ftSmallint).SetInteger(TFieldType::ftSmallint, 5);
    Add("ju", TFieldType::ftSmallint).SetInteger(TFieldType::ftSmallint, 3);
    Add("n", TFieldType::ftInteger).SetInteger(TFieldType::ftInteger, -7);
    Add("w", TFieldType::ftWord).SetInteger(TFieldType::ftWord, 65535);
    Add("id", TFieldType::ftAutoInc).SetInteger(TFieldType::ftAutoInc, 1);
    Add("big", TFieldType::ftLargeint).SetInteger(TFieldType::ftLargeint, INT64_MAX);
    Add("f", TFieldType::ftFloat).SetFloat(TFieldType::ftFloat, 2.5);
    Add("c", TFieldType::ftCurrency).SetFloat(TFieldType::ftCurrency, -1e300);
    Add("d", TFieldType::ftDate).SetInteger(TFieldType::ftDate, DayNumberFromCivil(2020, 1, 2));
    Add("t", TFieldType::ftTime).SetInteger(TFieldType::ftTime, 37'800'000);
    Add("dt", TFieldType::ftDateTime).SetFloat(TFieldType::ftDateTime, 6.4e13);
    Add("b", TFieldType::ftBoolean).SetBoolean(true);
    Add("Full Name", TFieldType::ftString).SetString(TFieldType::ftString, "");
  }

  // Compares the lengths first, then the bytes with bit 0x20 forced on both sides, so Text, TEXT
  // and text all match. The first match in insertion order wins, so a lookup of ri yields the
  // ftFixedChar field Ri at index 0.
  std::optional<TFilterField> FindField(std::string_view name) const override {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (names_[i].size() != name.size()) continue;
      bool same = true;
      for (std::size_t k = 0; k < name.size() && same; ++k)
        same = (names_[i][k] | 0x20) == (name[k] | 0x20);
      if (same) return TFilterField{static_cast<int>(i), values_[i].type()};
    }
    return std::nullopt;
  }

  // The index is used unchecked; it is valid only as FindField returned it for this record.
  void ReadField(int index, TStoreValue& out) override {
    out = values_[static_cast<std::size_t>(index)];
  }

 private:
  TStoreValue& Add(std::string name, TFieldType type) {
    names_.push_back(std::move(name));
    values_.emplace_back();
    // Gives the new value its type before the caller's setter replaces the content.
    values_.back().SetInteger(type, 0);
    return values_.back();
  }

  std::vector<std::string> names_;
  std::vector<TStoreValue> values_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // These are built once per process and shared by every input. The clock returns a constant, so
  // an input always evaluates the same way.
  static const Collation collation;
  static const TFilterLocale chinese("zh_CN");
  static const TFilterLocale german("de_DE");
  static FixedRecord record;
  const auto clock = [] { return 6.4e13; };

  // Viewed in place: not copied and not NUL-terminated.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const TFilterLocale* locale : {&chinese, &german}) {
    try {
      // A parse failure is caught by the outer handler, so the other locale is still tried.
      TExprNodes filter = TFilterParser(*locale, clock).Parse(text, record);
      for (TStrCompOptions options = 0; options < 4; ++options) {
        try {
          // Caught per option, so an evaluation error under one option value does not skip the
          // remaining ones.
          filter.Calculate(record, collation, options);
        } catch (const DatabaseError&) {
        }
      }
    } catch (const DatabaseError&) {
    }
  }
  return 0;
}
