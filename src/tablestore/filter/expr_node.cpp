/*
 * Evaluates a parsed filter tree against the dataset's current record. An Evaluator built for each
 * Calculate call walks the tree recursively. Each node writes its result into its own value and
 * returns a reference to it, so a parent reads its children's results in place. Field nodes are
 * refilled through the provider on every visit. LIKE decodes into two code-point buffers owned by
 * TExprNodes, so those buffers are reused from record to record. Integer and temporal arithmetic
 * is checked, and overflow or division by zero raises DatabaseError.
 */
#include "tablestore/filter/expr_node.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "base/ascii.h"
#include "tablestore/format/database_error.h"
#include "tablestore/value/collation.h"
#include "tablestore/value/date.h"

namespace dlr::store {
namespace {

using Limits = std::numeric_limits<std::int64_t>;

[[noreturn]] void Overflow() {
  throw DatabaseError(ErrorKind::kUsage, "Arithmetic overflow");
}

// The test comes before the addition because signed overflow is undefined behaviour. With a = max
// and b = 1, a > max - 1 holds, so the call throws.
std::int64_t CheckedAdd(std::int64_t a, std::int64_t b) {
  if ((b > 0 && a > Limits::max() - b) || (b < 0 && a < Limits::min() - b)) Overflow();
  return a + b;
}

// The mirror of CheckedAdd. With a = min and b = 1, a < min + 1 holds, so the call throws instead
// of wrapping.
std::int64_t CheckedSub(std::int64_t a, std::int64_t b) {
  if ((b < 0 && a > Limits::max() + b) || (b > 0 && a < Limits::min() + b)) Overflow();
  return a - b;
}

std::int64_t CheckedMul(std::int64_t a, std::int64_t b) {
  // Returning early on zero keeps the divisions in the checks below away from a zero divisor.
  if (a == 0 || b == 0) return 0;
  // Rejects the one product whose magnitude is one past max.
  if ((a == -1 && b == Limits::min()) || (b == -1 && a == Limits::min())) Overflow();
  // Each sign combination is compared against the limit it could cross. Both positive: 3 * 4e18
  // fails because 3 > max / 4e18 = 2. Mixed signs are compared against min, and both negative
  // against max / a.
  if (a > 0 ? (b > 0 ? a > Limits::max() / b : b < Limits::min() / a)
            : (b > 0 ? a < Limits::min() / b : b < Limits::max() / a))
    Overflow();
  return a * b;
}

// A number as a whole count, dropping any fraction toward zero.
std::int64_t Truncate(const TStoreValue& v) {
  if (v.kind() == TValueKind::vkInteger) return v.AsInteger();
  const double d = v.AsFloat();
  // The bound 9.0e18 sits below the int64 maximum (about 9.22e18), so the cast below stays
  // defined. NaN and infinities fail as overflow.
  if (!std::isfinite(d) || std::fabs(d) >= 9.0e18) Overflow();
  // The cast drops the fraction toward zero: -2.7 becomes -2 and 2.9 becomes 2.
  return static_cast<std::int64_t>(d);
}

// A number clamped to [lo, hi] after truncation; NaN counts as lo.
std::int64_t ClampedWhole(const TStoreValue& v, std::int64_t lo, std::int64_t hi) {
  if (v.kind() == TValueKind::vkInteger) return std::clamp(v.AsInteger(), lo, hi);
  const double d = v.AsFloat();
  // Comparing doubles first keeps out-of-range values from reaching the cast. With lo 1, 0.5 gives
  // 1 and 3.9 gives 3.
  if (std::isnan(d) || d <= static_cast<double>(lo)) return lo;
  if (d >= static_cast<double>(hi)) return hi;
  return static_cast<std::int64_t>(d);
}

bool IsTrimmed(char c) {
  // Covers space and the control characters. Bytes of multi-byte UTF-8 characters are all 128 or
  // above, so trimming never splits a character.
  return static_cast<unsigned char>(c) <= 32;
}

void DecodeForLike(std::string_view utf8, bool fold, std::u32string& out) {
  // Clearing rather than replacing keeps the buffer's capacity for the next record.
  out.clear();
  std::int32_t i = 0;
  const auto n = static_cast<std::int32_t>(utf8.size());
  while (i < n) {
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(utf8.data()), i, n, c);
    // U8_NEXT reports a malformed sequence as a negative code point. It becomes U+FFFD, so it can
    // still be matched by "_" or "%".
    if (c < 0) c = 0xFFFD;
    // Value and pattern are folded alike, so a case-insensitive match reduces to equality of code
    // points.
    if (fold) c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    out.push_back(static_cast<char32_t>(c));
  }
}

// "%" matches any run of characters, the empty one included, "_" exactly one character.
bool LikeMatches(const std::u32string& value, const std::u32string& pattern) {
  // Greedy matching that backtracks only to the most recent "%". Trace "abc" against "a%c": "a"
  // matches; "%" sets star 1 and resume 1; "c" fails on "b", so "%" takes "b" and v becomes 2; "c"
  // matches; the pattern is used up, so the result is true.
  constexpr std::size_t kNone = std::u32string::npos;
  std::size_t v = 0;
  std::size_t p = 0;
  std::size_t star = kNone;  // pattern position of the last "%" met
  std::size_t resume = 0;    // value position that "%" is currently taken to end at
  while (v < value.size()) {
    if (p < pattern.size() && pattern[p] == U'%') {
      star = p++;
      resume = v;
    } else if (p < pattern.size() && (pattern[p] == U'_' || pattern[p] == value[v])) {
      ++v;
      ++p;
    } else if (star != kNone) {
      // Let the last "%" swallow one character more and try again from there.
      p = star + 1;
      v = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == U'%') ++p;
  return p == pattern.size();
}

// Holds references only, so building one per Calculate call costs nothing. The LIKE buffers it
// writes belong to the TExprNodes that created it.
class Evaluator {
 public:
  Evaluator(TFilterFieldProvider& fields, const Collation& collation, TStrCompOptions options,
            std::u32string& like_value, std::u32string& like_pattern)
      : fields_(fields),
        collation_(collation),
        case_insensitive_((options & scCaseInsensitive) != 0),
        partial_((options & scNoPartialCompare) == 0),
        like_value_(like_value),
        like_pattern_(like_pattern) {}

  const TStoreValue& Eval(TExprNode& n) {
    switch (n.kind) {
      case TExprKind::enConst:
        return n.value;
      case TExprKind::enField:
        fields_.ReadField(n.field_index, n.value);
        // The parser typed the node from FindField. A provider that hands back another type or
        // representation is rejected rather than being misread by later casts.
        if (n.value.type() != n.type || n.value.kind() != ValueKindOf(n.type))
          throw DatabaseError(ErrorKind::kUsage, "General error");
        return n.value;
      case TExprKind::enFunc:
        return EvalFunction(n);
      case TExprKind::enOperator:
        return EvalOperator(n);
    }
    throw DatabaseError(ErrorKind::kUsage, "General error");
  }

 private:
  const TStoreValue& SetBoolean(TExprNode& n, bool b) {
    n.value.SetBoolean(b);
    return n.value;
  }

  // A partial (prefix) comparison applies only when the right operand is a constant containing "*"
  // and scNoPartialCompare is off. Otherwise -1 asks for a full comparison. The left operand is
  // never treated as partial.
  std::partial_ordering Compare(const TStoreValue& a, const TExprNode& right_node,
                                const TStoreValue& b) const {
    const int partial =
        partial_ && right_node.kind == TExprKind::enConst ? right_node.partial_length : -1;
    return CompareStoreValues(a, b, collation_, case_insensitive_, partial);
  }

  const TStoreValue& EvalOperator(TExprNode& n) {
    switch (n.op) {
      case TStoreOperator::toAND:
        // The built-in && and || skip the right subtree, so its fields are not read for that
        // record.
        return SetBoolean(n, Eval(*n.left).AsBoolean() && Eval(*n.right).AsBoolean());
      case TStoreOperator::toOR:
        return SetBoolean(n, Eval(*n.left).AsBoolean() || Eval(*n.right).AsBoolean());
      case TStoreOperator::toNOT:
        return SetBoolean(n, !Eval(*n.left).AsBoolean());
      case TStoreOperator::toEQ:
      case TStoreOperator::toNE:
      case TStoreOperator::toLT:
      case TStoreOperator::toLE:
      case TStoreOperator::toGT:
      case TStoreOperator::toGE: {
        // The reference stays valid while the right side is evaluated, because each node owns its
        // value and the right subtree writes only into its own nodes.
        const TStoreValue& a = Eval(*n.left);
        const auto order = Compare(a, *n.right, Eval(*n.right));
        // An unordered result, such as a comparison involving NaN, makes every operator false
        // except NE.
        return SetBoolean(n, Holds(n.op, order));
      }
      case TStoreOperator::toIN: {
        const TStoreValue& a = Eval(*n.left);
        // Stops at the first equal item, so later items are not evaluated. An unordered comparison
        // never counts as a match.
        for (TExprNode* item : n.args)
          if (Compare(a, *item, Eval(*item)) == std::partial_ordering::equivalent)
            return SetBoolean(n, true);
        return SetBoolean(n, false);
      }
      case TStoreOperator::toLIKE: {
        DecodeForLike(Eval(*n.left).AsString(), case_insensitive_, like_value_);
        DecodeForLike(Eval(*n.right).AsString(), case_insensitive_, like_pattern_);
        return SetBoolean(n, LikeMatches(like_value_, like_pattern_));
      }
      case TStoreOperator::toADD:
      case TStoreOperator::toSUB:
      case TStoreOperator::toMUL:
      case TStoreOperator::toDIV:
        return EvalArithmetic(n);
      default:
        throw DatabaseError(ErrorKind::kUsage, "General error");
    }
  }

  // Comparing a partial_ordering with 0 is false for unordered in every case except !=.
  static bool Holds(TStoreOperator op, std::partial_ordering order) {
    switch (op) {
      case TStoreOperator::toEQ:
        return order == 0;
      case TStoreOperator::toNE:
        return order != 0;
      case TStoreOperator::toLT:
        return order < 0;
      case TStoreOperator::toLE:
        return order <= 0;
      case TStoreOperator::toGT:
        return order > 0;
      case TStoreOperator::toGE:
        return order >= 0;
      default:
        return false;
    }
  }

  const TStoreValue& EvalArithmetic(TExprNode& n) {
    const TStoreValue& a = Eval(*n.left);
    const TStoreValue& b = Eval(*n.right);
    const bool a_temporal = IsTemporalType(n.left->type);
    const bool b_temporal = IsTemporalType(n.right->type);

    // The parser gives "+" a string type only when both operands are strings, so this branch is
    // concatenation.
    if (IsStringType(n.type)) {
      std::string& out = n.value.MutableString(n.type);
      out.append(a.AsString());
      out.append(b.AsString());
      return n.value;
    }
    // Only subtraction reaches here with two temporal operands. Date minus date subtracts day
    // numbers (day 100 - day 97 = 3), and time minus time subtracts milliseconds. When a date-time
    // is involved, the millisecond difference over kMsPerDay gives days, so 36 hours gives 1.5.
    if (a_temporal && b_temporal) {
      // Dates differ by whole days and times by milliseconds; anything involving a date-time
      // by days with a fraction.
      if (n.type == TFieldType::ftFloat)
        n.value.SetFloat(n.type, (TemporalMs(a) - TemporalMs(b)) / static_cast<double>(kMsPerDay));
      else
        n.value.SetInteger(n.type, CheckedSub(a.AsInteger(), b.AsInteger()));
      return n.value;
    }
    if (a_temporal || b_temporal) {
      const TStoreValue& when = a_temporal ? a : b;
      const TStoreValue& amount = a_temporal ? b : a;
      // Only the temporal-minus-number form is typed by the parser for subtraction, so with minus,
      // `when` is the left operand.
      const bool minus = n.op == TStoreOperator::toSUB;
      if (n.type == TFieldType::ftDateTime) {
        // A date-time moves by whole and fractional days scaled to milliseconds, so + 1.5 adds one
        // and a half days. A date or time instead adds the truncated count to its stored integer:
        // a date plus 2.9 moves two days.
        const double shift = amount.AsNumber() * static_cast<double>(kMsPerDay);
        n.value.SetFloat(n.type, minus ? when.AsFloat() - shift : when.AsFloat() + shift);
      } else {
        const std::int64_t shift = Truncate(amount);
        n.value.SetInteger(n.type, minus ? CheckedSub(when.AsInteger(), shift)
                                         : CheckedAdd(when.AsInteger(), shift));
      }
      return n.value;
    }

    if (n.op == TStoreOperator::toDIV) {
      const double divisor = b.AsNumber();
      // Division always produces a float, so 7 / 2 gives 3.5. A divisor of 0 or -0.0 is rejected
      // before dividing.
      if (divisor == 0) throw DatabaseError(ErrorKind::kUsage, "Division by zero");
      n.value.SetFloat(n.type, a.AsNumber() / divisor);
      return n.value;
    }
    // The node's type comes from WiderNumericType. An integer result means both operands read as
    // integers and every step is overflow-checked.
    if (ValueKindOf(n.type) == TValueKind::vkInteger) {
      const std::int64_t x = a.AsInteger();
      const std::int64_t y = b.AsInteger();
      std::int64_t r = 0;
      switch (n.op) {
        case TStoreOperator::toADD:
          r = CheckedAdd(x, y);
          break;
        case TStoreOperator::toSUB:
          r = CheckedSub(x, y);
          break;
        default:
          r = CheckedMul(x, y);
          break;
      }
      n.value.SetInteger(n.type, r);
      return n.value;
    }
    // Float arithmetic has no overflow check; a result beyond the double range becomes an
    // infinity.
    const double x = a.AsNumber();
    const double y = b.AsNumber();
    double r = 0;
    switch (n.op) {
      case TStoreOperator::toADD:
        r = x + y;
        break;
      case TStoreOperator::toSUB:
        r = x - y;
        break;
      default:
        r = x * y;
        break;
    }
    n.value.SetFloat(n.type, r);
    return n.value;
  }

  const TStoreValue& EvalFunction(TExprNode& n) {
    switch (n.function) {
      case TStoreFunction::tfUpper:
      case TStoreFunction::tfLower: {
        const TStoreValue& arg = Eval(*n.args[0]);
        std::string& out = n.value.MutableString(n.type);
        out.assign(arg.AsString());
        const bool upper = n.function == TStoreFunction::tfUpper;
        // Only the Latin letters change; bytes of multi-byte characters are all above 127.
        for (char& c : out) {
          c = upper ? base::AsciiUpper(c) : base::AsciiLower(c);
        }
        return n.value;
      }
      case TStoreFunction::tfTrim:
      case TStoreFunction::tfTrimLeft:
      case TStoreFunction::tfTrimRight: {
        // Trimming narrows a view of the argument's string; the argument's own value is left as it
        // is.
        std::string_view s = Eval(*n.args[0]).AsString();
        if (n.function != TStoreFunction::tfTrimRight)
          while (!s.empty() && IsTrimmed(s.front())) s.remove_prefix(1);
        if (n.function != TStoreFunction::tfTrimLeft)
          while (!s.empty() && IsTrimmed(s.back())) s.remove_suffix(1);
        n.value.SetString(n.type, s);
        return n.value;
      }
      case TStoreFunction::tfSubString: {
        const std::string_view s = Eval(*n.args[0]).AsString();
        // Counting as a string copy does: a start before the first character counts from the
        // first, a length below one gives the empty string.
        constexpr std::int64_t kMax = std::int64_t{1} << 40;
        const std::int64_t start = ClampedWhole(Eval(*n.args[1]), 1, kMax);
        const std::int64_t length = ClampedWhole(Eval(*n.args[2]), 0, kMax);
        // Start and length count UTF-8 characters. For "héllo" with start 2 and length 3, the
        // skipped prefix is "h", the rest is "éllo", and the result is "éll". Start 0 becomes 1,
        // and a negative length gives the empty string.
        const std::string_view skipped = Utf8Prefix(s, static_cast<std::size_t>(start - 1));
        const std::string_view rest = s.substr(skipped.size());
        n.value.SetString(n.type, Utf8Prefix(rest, static_cast<std::size_t>(length)));
        return n.value;
      }
      case TStoreFunction::tfYear:
      case TStoreFunction::tfMonth:
      case TStoreFunction::tfDay: {
        const TStoreValue& arg = Eval(*n.args[0]);
        std::optional<std::int64_t> day;
        // A date stores its day number as an integer. A date-time is split first, and a value
        // SplitDateTime or CivilFromDayNumber cannot handle yields 0.
        if (arg.type() == TFieldType::ftDate) {
          day = arg.AsInteger();
        } else if (const auto split = SplitDateTime(arg.AsFloat())) {
          day = split->day;
        }
        std::int64_t r = 0;  // a value with no calendar date reads as 0
        if (const auto civil = day ? CivilFromDayNumber(*day) : std::nullopt) {
          r = n.function == TStoreFunction::tfYear    ? civil->year
              : n.function == TStoreFunction::tfMonth ? civil->month
                                                      : civil->day;
        }
        n.value.SetInteger(n.type, r);
        return n.value;
      }
      case TStoreFunction::tfHour:
      case TStoreFunction::tfMinute:
      case TStoreFunction::tfSecond: {
        const TStoreValue& arg = Eval(*n.args[0]);
        std::int64_t ms = 0;
        // A time stores milliseconds since midnight as an integer. A date-time contributes the
        // millisecond part of its split, and an unsplittable one reads as midnight.
        if (arg.type() == TFieldType::ftTime) {
          ms = arg.AsInteger();
        } else if (const auto split = SplitDateTime(arg.AsFloat())) {
          ms = split->ms;
        }
        const TClockTime t = ClockFromMs(ms);
        n.value.SetInteger(n.type, n.function == TStoreFunction::tfHour     ? t.hour
                                   : n.function == TStoreFunction::tfMinute ? t.minute
                                                                            : t.second);
        return n.value;
      }
      default:
        // GETDATE becomes a constant when parsed; nothing else reaches here.
        throw DatabaseError(ErrorKind::kUsage, "General error");
    }
  }

  TFilterFieldProvider& fields_;
  const Collation& collation_;
  // Both flags are decoded once from the option bits, when the Evaluator is built.
  const bool case_insensitive_;
  const bool partial_;
  std::u32string& like_value_;
  std::u32string& like_pattern_;
};

}  // namespace

TExprNodes::TExprNodes() = default;
TExprNodes::~TExprNodes() = default;
TExprNodes::TExprNodes(TExprNodes&&) noexcept = default;
TExprNodes& TExprNodes::operator=(TExprNodes&&) noexcept = default;

TExprNode& TExprNodes::NewNode(TExprKind kind) {
  // Each node sits in its own heap allocation, so the plain pointers between nodes stay valid when
  // the vector grows.
  nodes_.push_back(std::make_unique<TExprNode>());
  nodes_.back()->kind = kind;
  return *nodes_.back();
}

bool TExprNodes::Calculate(TFilterFieldProvider& fields, const Collation& collation,
                           TStrCompOptions options) {
  if (root_ == nullptr) return true;
  // The Evaluator borrows this object's LIKE buffers, so their capacity carries over between
  // records.
  Evaluator evaluator(fields, collation, options, like_value_, like_pattern_);
  // Evaluation starts at the root; the parser has already made sure the root is boolean.
  return evaluator.Eval(*root_).AsBoolean();
}

}  // namespace dlr::store
