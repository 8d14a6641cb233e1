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
// GbkCodec is the caller's and is not for concurrent use.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tablestore/field_type.h"
#include "tablestore/gbk_codec.h"
#include "tablestore/store_value.h"

namespace dlr::store {

class Collation;

// A field's value in the record format.
using TFieldValue = std::vector<std::uint8_t>;

// Stores the value of plain record bytes of a field of the given type in out (reusing its
// string buffer). A type that has no value kind (a code no table can create) reads as text.
void DecodeFieldValue(TFieldType type, std::span<const std::uint8_t> plain, GbkCodec& codec,
                      TStoreValue& out);

// Compares two fields' plain record bytes by the one rule of CompFieldValues: -1, 0 or 1 as a
// sorts before, equal to or after b; with partial, strings compare on as many characters as a
// has.
int CompFieldData(TFieldType type, std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                  const Collation& collation, GbkCodec& codec, bool case_insensitive = false,
                  bool partial = false);

}  // namespace dlr::store
