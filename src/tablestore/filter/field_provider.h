// What a filter needs from the dataset it filters: the fields of the table by name, and the
// values of the current record. The dataset implements this interface; the filter parser asks
// FindField once per field name while it builds an expression, and the evaluation asks
// ReadField once per field node and record (fewer with AND and OR cutting evaluation short).
//
// Implementations decide how a record is read and decoded; they hand over values in the form
// of TStoreValue (strings as UTF-8, a blob or memo field as its whole text). ReadField may throw
// DatabaseError when the record cannot be read; the error reaches the caller of the evaluation.
#pragma once

#include <optional>
#include <string_view>

#include "tablestore/format/field_type.h"
#include "tablestore/value/value.h"

namespace dlr::store {

struct TFilterField {
  int index = -1;  // the field's number, handed back to ReadField
  TFieldType type = TFieldType::ftUnknown;
};

class TFilterFieldProvider {
 public:
  virtual ~TFilterFieldProvider() = default;

  // The field whose name equals name without regard to letter case, or nothing; the parser
  // then fails with "Field '<name>' not found".
  virtual std::optional<TFilterField> FindField(std::string_view name) const = 0;

  // Stores the value of field `index` of the current record in out, with the field's type and
  // the representation that ValueKindOf gives for it. out may hold the previous record's value;
  // assigning a string through TStoreValue::SetString reuses its buffer.
  virtual void ReadField(int index, TStoreValue& out) = 0;

 protected:
  TFilterFieldProvider() = default;
  TFilterFieldProvider(const TFilterFieldProvider&) = default;
  TFilterFieldProvider& operator=(const TFilterFieldProvider&) = default;
};

}  // namespace dlr::store
