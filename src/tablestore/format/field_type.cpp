/*
 * Converts between the seventeen creatable field types and their names through one table, searched
 * linearly in both directions; every other type code has no name.
 */
#include "tablestore/format/field_type.h"

#include "base/ascii.h"

#include <array>
#include <utility>

namespace dlr::store {
namespace {

constexpr std::array<std::pair<TFieldType, std::string_view>, 17> kNames = {{
    {TFieldType::ftString, "String"},
    {TFieldType::ftSmallint, "Smallint"},
    {TFieldType::ftInteger, "Integer"},
    {TFieldType::ftWord, "Word"},
    {TFieldType::ftBoolean, "Boolean"},
    {TFieldType::ftFloat, "Float"},
    {TFieldType::ftCurrency, "Currency"},
    {TFieldType::ftDate, "Date"},
    {TFieldType::ftTime, "Time"},
    {TFieldType::ftDateTime, "DateTime"},
    {TFieldType::ftAutoInc, "AutoInc"},
    {TFieldType::ftBlob, "Blob"},
    {TFieldType::ftMemo, "Memo"},
    {TFieldType::ftGraphic, "Graphic"},
    {TFieldType::ftFmtMemo, "FmtMemo"},
    {TFieldType::ftFixedChar, "FixedChar"},
    {TFieldType::ftLargeint, "Largeint"},
}};

}  // namespace

// Codes outside the table, such as ftBCD, give an empty view.
std::string_view FieldTypeName(TFieldType t) {
  for (const auto& [type, name] : kNames)
    if (type == t) return name;
  return {};
}

// "datetime" finds ftDateTime, but "ftString" finds nothing, since no name in the table carries
// the prefix.
std::optional<TFieldType> FieldTypeFromName(std::string_view name) {
  for (const auto& [type, type_name] : kNames)
    if (base::EqualsIgnoringAsciiCase(type_name, name)) return type;
  return std::nullopt;
}

}  // namespace dlr::store
