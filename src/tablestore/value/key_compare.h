// Ordering of field values and index keys, as the indexes keep their records in order: the file
// layer uses it to link a record into an index chain, the dataset layer for its key searches
// and uniqueness checks, so both place a record at the same position.
//
// Values are given in the record format of the file, already decrypted (a string field as its
// GBK bytes up to the terminator or the end, a number as its little-endian bytes); a blob field
// as its whole decoded content, compared as text. They are read with DecodeFieldValue and
// compared with CompFieldValues (field_value.h, value.h): the one rule that filters use
// too, so that an index and a filter never disagree. A value shorter than its type's width
// reads as if padded with zeros, so malformed input cannot make a comparison read out of bounds.
//
// Results are -1, 0 or 1 as the first value sorts before, equal to or after the second: the
// "equal, then less than" test of the expression evaluator, so a NaN compares as greater than
// everything and unequal to itself. Strings compare by the Collation, without regard to case on
// request. A TKeyComparer borrows its Collation and base::GbkCodec and must not outlive them; it is
// not for concurrent use (the codec and its scratch values are not). Nothing here throws except
// std::bad_alloc.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/gbk_codec.h"
#include "tablestore/format/field_type.h"
#include "tablestore/value/collation.h"
#include "tablestore/value/field_value.h"
#include "tablestore/value/value.h"

namespace dlr::store {

class TKeyComparer {
 public:
  TKeyComparer(const Collation& collation, base::GbkCodec& codec)
      : collation_(collation), codec_(codec) {}

  // Compares two values of a field of the given type. With partial, a string comparison looks
  // only at as many characters of b as a has (a prefix search).
  int CompareValues(TFieldType type, std::span<const std::uint8_t> a,
                    std::span<const std::uint8_t> b, bool case_insensitive = false,
                    bool partial = false) const;

  // Compares two keys of an index: the values of its fields in key order (types[i] is the type
  // of the i-th key field). The first unequal field decides; tiDescending in options reverses
  // the sign and tiCaseInsensitive makes string fields ignore case. Missing values compare as
  // empty.
  int CompareKeys(std::uint8_t index_options, std::span<const TFieldType> types,
                  std::span<const TFieldValue> a, std::span<const TFieldValue> b) const;

 private:
  const Collation& collation_;
  base::GbkCodec& codec_;
  // Scratch values, kept so that comparing keys record after record reuses their buffers.
  mutable TStoreValue a_;
  mutable TStoreValue b_;
};

}  // namespace dlr::store
