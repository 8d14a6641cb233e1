// Turns a filter text such as "(Ri='甲子') and (Gan='子')" into an expression tree over the
// fields of a dataset, checking the types of every operator and function while it builds.
//
// Grammar, loosest binding first (keywords in any case):
//   expression  = conjunction { OR conjunction }
//   conjunction = negation { AND negation }
//   negation    = [ NOT ] comparison
//   comparison  = sum [ ( = | <> | < | <= | > | >= ) sum | LIKE sum
//                     | IN "(" expression { "," expression } ")" ]   -- comparisons do not chain
//   sum         = product { ( + | - ) product }
//   product     = primary { ( * | / ) primary }
//   primary     = function "(" [ expression { "," expression } ] ")" | TRUE | FALSE
//               | field | [bracketed field name] | number | 'string' | "(" expression ")"
//
// A filter must yield a boolean. Parse either returns a complete tree or raises DatabaseError
// with one of the store's messages ("Expression expected but %s found", "Type mismatch in
// expression", "Field '%s' not found", ...); a caller that keeps its previous tree until Parse
// returns therefore keeps its filter unchanged on error. Nesting deeper than kMaxFilterDepth
// fails with "Expression nested too deeply" instead of exhausting the stack.
//
// A TFilterParser borrows its locale, which must outlive it, and holds no state between calls;
// Parse is const, but it uses the locale's ICU formatters, so one parser (and its locale) should
// serve one thread at a time. The returned tree refers to fields by the provider's indexes and
// is evaluated against the same provider (or one with the same fields).
#pragma once

#include <functional>
#include <string_view>

#include "tablestore/filter/expr_node.h"
#include "tablestore/filter/field_provider.h"
#include "tablestore/filter/filter_locale.h"

namespace dlr::store {

inline constexpr int kMaxFilterDepth = 256;

class TFilterParser {
 public:
  // clock gives the value of GETDATE() (an ftDateTime value), read once per Parse.
  explicit TFilterParser(const TFilterLocale& locale,
                         std::function<double()> clock = LocalNowDateTime);

  TExprNodes Parse(std::string_view text, const TFilterFieldProvider& fields) const;

 private:
  const TFilterLocale& locale_;
  std::function<double()> clock_;
};

}  // namespace dlr::store
