// The value of one field in its two forms: the plain bytes of the record format (as the file
// layer hands them over, decrypted; a blob as its whole decoded content) and a TStoreValue, the
// form in which filters compute and in which index keys and field values are compared.
//
// DecodeFieldValue is the only way from record bytes to a value: the key order of the indexes,
// the uniqueness checks and the filters all read values through it and compare them with
// CompFieldValues, so that an index and a filter can never disagree about two values.
//
// A fixed string reads up to its first NUL, a blob or memo as its whole content, both converted
// from GBK; a number shorter than its type's width reads as if padded with zeros, so malformed
// input cannot make a read go out of bounds. Nothing here throws except std::bad_alloc. The
// base::GbkCodec is the caller's and is not for concurrent use.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/gbk_codec.h"
#include "tablestore/format/field_type.h"
#include "tablestore/value/value.h"

namespace dlr::store {

class Collation;

// A field's value in the record format.
using TFieldValue = std::vector<std::uint8_t>;

// Stores the value of plain record bytes of a field of the given type in out (reusing its
// string buffer). A type that has no value kind (a code no table can create) reads as text.
void DecodeFieldValue(TFieldType type, std::span<const std::uint8_t> plain, base::GbkCodec& codec,
                      TStoreValue& out);

// The text form of a field's value, as datasets give it (AsString) and the command line prints
// it: a string or memo as it stands (UTF-8); an integer in decimal; a float in the shortest
// form that reads back, "NaN", "Infinity" or "-Infinity"; a boolean "true" or "false"; a date
// "2020-02-04", a time "01:02:03.004", a date-time "2020-02-04T01:02:03.004"; a date or time
// without a calendar reading as "day:N" or "ms:N"; a binary blob (every blob type but the
// memos) in Base64.
std::string FieldValueText(TFieldType type, std::span<const std::uint8_t> plain,
                           base::GbkCodec& codec);

// Reads a text form back into plain record bytes for a field of that type and declared size.
// Besides the forms above it takes blanks around numbers, dates and times, "True"/"False" in any
// case and 1/0 for a boolean, dates and times in the ISO forms of ReadIsoTemporal ("2020-1-2
// 10:30"), and a date alone for a date-time. A string is converted to GBK and cut at a
// character boundary to the size. Anything else raises DatabaseError "'<text>' is not a valid
// <type> value".
TFieldValue FieldValueFromText(TFieldType type, std::int32_t size, std::string_view text,
                               base::GbkCodec& codec);

// Compares two fields' plain record bytes by the one rule of CompFieldValues: -1, 0 or 1 as a
// sorts before, equal to or after b; with partial, strings compare on as many characters as a
// has.
int CompFieldData(TFieldType type, std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                  const Collation& collation, base::GbkCodec& codec, bool case_insensitive = false,
                  bool partial = false);

}  // namespace dlr::store
