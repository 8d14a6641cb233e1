// Field types of the table store, by the codes that the file stores for them, and the width a
// field of each type takes in a record. Shared by the file layer, the filter expressions and
// the dataset. Pure data and constexpr functions; no state.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace dlr::store {

enum class TFieldType : std::uint8_t {
  ftUnknown = 0,
  ftString = 1,
  ftSmallint = 2,
  ftInteger = 3,
  ftWord = 4,
  ftBoolean = 5,
  ftFloat = 6,
  ftCurrency = 7,
  ftBCD = 8,
  ftDate = 9,
  ftTime = 10,
  ftDateTime = 11,
  ftBytes = 12,
  ftVarBytes = 13,
  ftAutoInc = 14,
  ftBlob = 15,
  ftMemo = 16,
  ftGraphic = 17,
  ftFmtMemo = 18,
  ftParadoxOle = 19,
  ftDBaseOle = 20,
  ftTypedBinary = 21,
  ftCursor = 22,
  ftFixedChar = 23,
  ftWideString = 24,
  ftLargeint = 25,
  ftADT = 26,
  ftArray = 27,
  ftReference = 28,
  ftDataSet = 29,
  ftOraBlob = 30,
  ftOraClob = 31,
  ftVariant = 32,
  ftInterface = 33,
  ftIDispatch = 34,
  ftGuid = 35,
};

// Data-processing mode of a field: fdDefault takes part in the database's compression and
// encryption, fdOriginal is stored as is.
enum class TFieldMode : std::uint8_t { fdDefault = 0, fdOriginal = 1 };

// Index option bits as stored in an index item.
enum TIndexOption : std::uint8_t {
  tiPrimary = 1 << 0,
  tiUnique = 1 << 1,
  tiDescending = 1 << 2,
  tiCaseInsensitive = 1 << 3,
};

// Types that a new table may declare.
constexpr bool IsCreatableType(TFieldType t) {
  switch (t) {
    case TFieldType::ftString:
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftBoolean:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftAutoInc:
    case TFieldType::ftBlob:
    case TFieldType::ftMemo:
    case TFieldType::ftGraphic:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftFixedChar:
    case TFieldType::ftLargeint:
      return true;
    default:
      return false;
  }
}

// Types laid out as a 20-byte blob reference.
constexpr bool IsBlobType(TFieldType t) {
  switch (t) {
    case TFieldType::ftBlob:
    case TFieldType::ftMemo:
    case TFieldType::ftGraphic:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftParadoxOle:
    case TFieldType::ftDBaseOle:
    case TFieldType::ftTypedBinary:
    case TFieldType::ftOraBlob:
    case TFieldType::ftOraClob:
      return true;
    default:
      return false;
  }
}

// Types whose declared size is kept in the field item.
constexpr bool HasDeclaredSize(TFieldType t) {
  return t == TFieldType::ftString || t == TFieldType::ftFixedChar ||
         t == TFieldType::ftWideString || t == TFieldType::ftGuid;
}

// Bytes the field takes in a record, or nothing for a type that cannot be laid out (the
// caller reports "General error").
constexpr std::optional<std::uint32_t> FieldWidth(TFieldType t, std::uint32_t declared_size) {
  if (IsBlobType(t)) return 20;
  switch (t) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
      return declared_size + 1;
    case TFieldType::ftSmallint:
    case TFieldType::ftWord:
    case TFieldType::ftBoolean:
      return 2;
    case TFieldType::ftInteger:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftAutoInc:
      return 4;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftDateTime:
    case TFieldType::ftLargeint:
      return 8;
    default:
      return std::nullopt;
  }
}

// "String", "Smallint", ... (the name without its "ft" prefix), or "" for an unnamed code.
std::string_view FieldTypeName(TFieldType t);
// The type whose name (without "ft", case ignored) is name.
std::optional<TFieldType> FieldTypeFromName(std::string_view name);

}  // namespace dlr::store
