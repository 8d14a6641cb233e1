/*
 * Turns filter text into a typed TExprNodes tree by recursive descent. Binding grows tighter in
 * this order: OR, AND, NOT, one comparison (or LIKE or IN), + and -, * and /, then primaries. Each
 * node's type is fixed as it is built, and a mismatch throws. A string constant compared or
 * combined with a date or time is rewritten in place as that temporal value. Tree height and
 * bracket nesting are both bounded by kMaxFilterDepth. GETDATE is folded into a constant taken
 * from the parser's clock. Each Parse call uses a fresh Builder, which hands its nodes out once.
 */
#include "tablestore/filter/filter_parser.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <utility>

#include "base/ascii.h"
#include "tablestore/filter/filter_tokenizer.h"
#include "tablestore/format/database_error.h"

namespace dlr::store {
namespace {

constexpr std::string_view kTypeMismatch = "Type mismatch in expression";

// Names are matched without regard to ASCII case by a linear scan, so "upper" and "Upper" both
// find tfUpper.
constexpr std::pair<std::string_view, TStoreFunction> kFunctions[] = {
    {"UPPER", TStoreFunction::tfUpper},
    {"LOWER", TStoreFunction::tfLower},
    {"SUBSTRING", TStoreFunction::tfSubString},
    {"TRIM", TStoreFunction::tfTrim},
    {"TRIMLEFT", TStoreFunction::tfTrimLeft},
    {"TRIMRIGHT", TStoreFunction::tfTrimRight},
    {"YEAR", TStoreFunction::tfYear},
    {"MONTH", TStoreFunction::tfMonth},
    {"DAY", TStoreFunction::tfDay},
    {"HOUR", TStoreFunction::tfHour},
    {"MINUTE", TStoreFunction::tfMinute},
    {"SECOND", TStoreFunction::tfSecond},
    {"GETDATE", TStoreFunction::tfGetDate},
};

TStoreFunction FunctionNamed(std::string_view name) {
  for (const auto& [text, function] : kFunctions)
    if (base::EqualsIgnoringAsciiCase(text, name)) return function;
  return TStoreFunction::tfUnknown;
}

// Rank of a numeric type in arithmetic: the result takes the higher of its operands'.
int NumericRank(TFieldType t) {
  switch (t) {
    case TFieldType::ftLargeint:
      return 1;
    case TFieldType::ftCurrency:
      return 2;
    case TFieldType::ftFloat:
      return 3;
    default:
      return 0;
  }
}

TFieldType WiderNumericType(TFieldType a, TFieldType b) {
  // On equal rank the left type wins.
  const TFieldType wider = NumericRank(a) >= NumericRank(b) ? a : b;
  // The small integer types all compute as ftInteger.
  return IsIntegerType(wider) ? TFieldType::ftInteger : wider;
}

class Builder {
 public:
  Builder(std::string_view text, const TFilterFieldProvider& fields, const TFilterLocale& locale,
          const std::function<double()>& clock)
      : tokens_(text, locale.decimal_separator()),
        fields_(fields),
        locale_(locale),
        clock_(clock) {}

  TExprNodes Run() {
    TExprNode* root = Expression();
    // Every token must be used up. Leftovers such as the second "<" in "a < b < c" end up here.
    if (Kind() != TExprToken::etEnd) Fail("Expression expected but %s found");
    // A filter must yield true or false, so an expression like "Price + 1" on its own fails with a
    // type mismatch.
    if (root->type != TFieldType::ftBoolean)
      throw DatabaseError(ErrorKind::kUsage, std::string(kTypeMismatch));
    nodes_.SetRoot(root);
    // Moving the nodes out leaves the Builder empty; it is used for one Run only.
    return std::move(nodes_);
  }

 private:
  TExprToken Kind() const { return tokens_.token().kind; }
  bool AtKeyword(std::string_view word) const {
    // Keywords arrive as symbol tokens and match in any letter case, so "and" works like "AND".
    return Kind() == TExprToken::etSymbol &&
           base::EqualsIgnoringAsciiCase(tokens_.token().text, word);
  }
  [[noreturn]] void Fail(std::string_view pattern) const {
    // The pattern's %s receives the tokenizer's description of the token that stopped the parse.
    throw DatabaseError(ErrorKind::kUsage,
                        FormatMessage(pattern, TFilterTokenizer::Describe(tokens_.token())));
  }
  [[noreturn]] static void TypeMismatch() {
    throw DatabaseError(ErrorKind::kUsage, std::string(kTypeMismatch));
  }

  TExprNode* Operator(TStoreOperator op, TFieldType type, TExprNode* left, TExprNode* right) {
    TExprNode& n = nodes_.NewNode(TExprKind::enOperator);
    n.op = op;
    n.type = type;
    n.left = left;
    n.right = right;
    // A node is one higher than its taller child, and NOT has no right child. Children of heights
    // 3 and 1 give 4, which is checked against the limit at once.
    n.depth = 1 + std::max(left->depth, right != nullptr ? right->depth : 0);
    CheckDepth(n.depth);
    return &n;
  }

  static void CheckDepth(int depth) {
    if (depth > kMaxFilterDepth)
      throw DatabaseError(ErrorKind::kUsage, "Expression nested too deeply");
  }

  TExprNode* Expression() {
    // Every bracket, argument list and IN list comes back here, so this bounds the recursion.
    struct Nesting {
      explicit Nesting(int& level) : level_(level) { CheckDepth(++level_); }
      ~Nesting() { --level_; }
      int& level_;
    } nesting(nesting_);

    TExprNode* left = Conjunction();
    // Operators group from the left: "a OR b OR c" becomes (a OR b) OR c. The same holds for AND,
    // + and -, * and /.
    while (AtKeyword("OR")) {
      tokens_.Next();
      TExprNode* right = Conjunction();
      left = Logical(TStoreOperator::toOR, left, right);
    }
    return left;
  }

  TExprNode* Conjunction() {
    TExprNode* left = Negation();
    while (AtKeyword("AND")) {
      tokens_.Next();
      TExprNode* right = Negation();
      left = Logical(TStoreOperator::toAND, left, right);
    }
    return left;
  }

  TExprNode* Negation() {
    // NOT takes a Comparison, so "NOT NOT a" reaches Primary with the second NOT and is rejected
    // there. It needs brackets: "NOT (NOT a)".
    if (!AtKeyword("NOT")) return Comparison();
    tokens_.Next();
    return Logical(TStoreOperator::toNOT, Comparison(), nullptr);
  }

  TExprNode* Logical(TStoreOperator op, TExprNode* left, TExprNode* right) {
    // Both sides of AND and OR, and the single operand of NOT, must already be boolean.
    if (left->type != TFieldType::ftBoolean ||
        (right != nullptr && right->type != TFieldType::ftBoolean))
      TypeMismatch();
    return Operator(op, TFieldType::ftBoolean, left, right);
  }

  TExprNode* Comparison() {
    // At most one comparison operator is consumed here. A further one is left for the callers,
    // which then reject it.
    TExprNode* left = Sum();
    TStoreOperator op = TStoreOperator::toNOTDEFINED;
    switch (Kind()) {
      case TExprToken::etEQ:
        op = TStoreOperator::toEQ;
        break;
      case TExprToken::etNE:
        op = TStoreOperator::toNE;
        break;
      case TExprToken::etLT:
        op = TStoreOperator::toLT;
        break;
      case TExprToken::etLE:
        op = TStoreOperator::toLE;
        break;
      case TExprToken::etGT:
        op = TStoreOperator::toGT;
        break;
      case TExprToken::etGE:
        op = TStoreOperator::toGE;
        break;
      case TExprToken::etLIKE: {
        tokens_.Next();
        TExprNode* pattern = Sum();
        // The pattern may be any string expression, not only a constant. Both sides must be
        // strings.
        if (!IsStringType(left->type) || !IsStringType(pattern->type)) TypeMismatch();
        return Operator(TStoreOperator::toLIKE, TFieldType::ftBoolean, left, pattern);
      }
      case TExprToken::etIN:
        return InList(left);
      default:
        return left;
    }
    tokens_.Next();
    TExprNode* right = Sum();
    // This may rewrite a string constant on either side into the other side's temporal type.
    CheckComparable(left, right);
    return Operator(op, TFieldType::ftBoolean, left, right);
  }

  TExprNode* InList(TExprNode* left) {
    tokens_.Next();
    if (Kind() != TExprToken::etLParen) Fail("'(' expected but %s found");
    tokens_.Next();
    // An empty list "()" is reported by its own message before any item is parsed.
    if (Kind() == TExprToken::etRParen)
      throw DatabaseError(ErrorKind::kUsage, "IN predicate list may not be empty");
    // The node exists before its items and has no right child. Its depth grows item by item and is
    // checked once the list closes.
    TExprNode* in = Operator(TStoreOperator::toIN, TFieldType::ftBoolean, left, nullptr);
    for (;;) {
      // Each item is a full Expression, so an item in brackets counts toward the nesting limit.
      TExprNode* item = Expression();
      CheckComparable(left, item);
      in->args.push_back(item);
      in->depth = std::max(in->depth, 1 + item->depth);
      if (Kind() == TExprToken::etRParen) break;
      if (Kind() != TExprToken::etComma) Fail("')' or ',' expected but %s found");
      tokens_.Next();
    }
    tokens_.Next();
    CheckDepth(in->depth);
    return in;
  }

  TExprNode* Sum() {
    TExprNode* left = Product();
    for (;;) {
      TStoreOperator op;
      if (Kind() == TExprToken::etADD)
        op = TStoreOperator::toADD;
      else if (Kind() == TExprToken::etSUB)
        op = TStoreOperator::toSUB;
      else
        return left;
      tokens_.Next();
      TExprNode* right = Product();
      // ArithmeticType may throw, or may convert a string constant operand to a date-time before
      // the node is made.
      left = Operator(op, ArithmeticType(op, left, right), left, right);
    }
  }

  TExprNode* Product() {
    TExprNode* left = Primary();
    for (;;) {
      TStoreOperator op;
      if (Kind() == TExprToken::etMUL)
        op = TStoreOperator::toMUL;
      else if (Kind() == TExprToken::etDIV)
        op = TStoreOperator::toDIV;
      else
        return left;
      tokens_.Next();
      TExprNode* right = Primary();
      left = Operator(op, ArithmeticType(op, left, right), left, right);
    }
  }

  TExprNode* Primary() {
    const TFilterToken& token = tokens_.token();
    switch (token.kind) {
      case TExprToken::etSymbol: {
        // TRUE and FALSE are checked before function and field lookup, so as bare symbols they are
        // always the boolean constants.
        if (AtKeyword("TRUE") || AtKeyword("FALSE")) {
          TExprNode& n = Constant(TFieldType::ftBoolean);
          n.value.SetBoolean(AtKeyword("TRUE"));
          tokens_.Next();
          return &n;
        }
        const TStoreFunction function = FunctionNamed(token.text);
        // A function name is a call only when "(" follows it. Otherwise it falls through to field
        // lookup, so a field called Year can still be referenced as "Year".
        if (function != TStoreFunction::tfUnknown && tokens_.LParenFollows())
          return FunctionCall(function);
        // The connectives never name a field here; "a = AND" is a missing operand.
        if (AtKeyword("AND") || AtKeyword("OR") || AtKeyword("NOT"))
          Fail("Expression expected but %s found");
        return Field();
      }
      case TExprToken::etName:
        return Field();
      case TExprToken::etNumLiteral:
        return Number();
      case TExprToken::etCharLiteral: {
        TExprNode& n = Constant(TFieldType::ftString);
        n.value.SetString(TFieldType::ftString, token.text);
        // partial_length counts UTF-8 characters before the first "*": "ab*" gives 2 and "é*"
        // gives 1.
        if (const auto star = token.text.find('*'); star != std::string::npos)
          n.partial_length =
              static_cast<int>(Utf8Length(std::string_view(token.text).substr(0, star)));
        tokens_.Next();
        return &n;
      }
      case TExprToken::etLParen: {
        tokens_.Next();
        TExprNode* inner = Expression();
        if (Kind() != TExprToken::etRParen) Fail("')' expected but %s found");
        tokens_.Next();
        // Brackets add no node of their own; they count toward nesting but not toward tree height.
        return inner;
      }
      default:
        Fail("Expression expected but %s found");
    }
  }

  TExprNode& Constant(TFieldType type) {
    TExprNode& n = nodes_.NewNode(TExprKind::enConst);
    n.type = type;
    return n;
  }

  TExprNode* Field() {
    const std::string& name = tokens_.token().text;
    const auto field = fields_.FindField(name);
    // An unknown field reports kNotFound rather than kUsage.
    if (!field)
      throw DatabaseError(ErrorKind::kNotFound, FormatMessage("Field '%s' not found", name));
    TExprNode& n = nodes_.NewNode(TExprKind::enField);
    n.symbol = name;
    n.type = field->type;
    n.field_index = field->index;
    tokens_.Next();
    return &n;
  }

  TExprNode* Number() {
    const std::string& text = tokens_.token().text;
    TExprNode& n = nodes_.NewNode(TExprKind::enConst);
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // The integral form is an optional "-" followed by digits, excluding "-" alone.
    const bool integral = std::all_of(text.begin() + (text[0] == '-' ? 1 : 0), text.end(),
                                      [](char c) { return c >= '0' && c <= '9'; }) &&
                          text != "-";
    std::int64_t i = 0;
    // A value outside the int64 range makes from_chars fail, and the text is then read as a
    // double: "99999999999999999999" becomes the float 1e20.
    if (integral && std::from_chars(first, last, i).ec == std::errc()) {
      const bool small = i >= std::numeric_limits<std::int32_t>::min() &&
                         i <= std::numeric_limits<std::int32_t>::max();
      // Values within the 32-bit range are ftInteger, so 3000000000 becomes ftLargeint.
      n.type = small ? TFieldType::ftInteger : TFieldType::ftLargeint;
      n.value.SetInteger(n.type, i);
    } else {
      // The locale's separator becomes "." for from_chars, which ignores the C locale.
      std::string plain;
      const std::string& separator = locale_.decimal_separator();
      for (std::size_t p = 0; p < text.size();) {
        // With a locale separator of ",", "1,5" becomes "1.5".
        if (text.compare(p, separator.size(), separator) == 0) {
          plain.push_back('.');
          p += separator.size();
        } else {
          plain.push_back(text[p++]);
        }
      }
      double d = 0;
      const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), d);
      // The whole text must convert, so a stray character makes the number invalid instead of
      // being cut off.
      if (ec != std::errc() || end != plain.data() + plain.size())
        throw DatabaseError(ErrorKind::kUsage, FormatMessage("'%s' is not a valid number", text));
      n.type = TFieldType::ftFloat;
      n.value.SetFloat(n.type, d);
    }
    tokens_.Next();
    return &n;
  }

  TExprNode* FunctionCall(TStoreFunction function) {
    TExprNode& n = nodes_.NewNode(TExprKind::enFunc);
    n.function = function;
    n.symbol = tokens_.token().text;
    tokens_.Next();  // the name
    // LParenFollows guaranteed that the next token is "(".
    tokens_.Next();  // "("
    // An empty argument list is accepted here; the arity checks below reject it for every function
    // except GETDATE.
    if (Kind() != TExprToken::etRParen) {
      for (;;) {
        TExprNode* arg = Expression();
        n.args.push_back(arg);
        n.depth = std::max(n.depth, 1 + arg->depth);
        if (Kind() == TExprToken::etRParen) break;
        if (Kind() != TExprToken::etComma) Fail("')' or ',' expected but %s found");
        tokens_.Next();
      }
    }
    tokens_.Next();
    // The height limit is checked once every argument has been counted.
    CheckDepth(n.depth);

    // Every use comes after the argument count has been checked in the same condition, and ||
    // stops before an index can go out of range.
    const auto arg_type = [&n](std::size_t i) { return n.args[i]->type; };
    switch (function) {
      case TStoreFunction::tfUpper:
      case TStoreFunction::tfLower:
      case TStoreFunction::tfTrim:
      case TStoreFunction::tfTrimLeft:
      case TStoreFunction::tfTrimRight:
        if (n.args.size() != 1 || !IsStringType(arg_type(0))) TypeMismatch();
        n.type = TFieldType::ftString;
        break;
      case TStoreFunction::tfSubString:
        if (n.args.size() != 3 || !IsStringType(arg_type(0)) || !IsNumericType(arg_type(1)) ||
            !IsNumericType(arg_type(2)))
          TypeMismatch();
        n.type = TFieldType::ftString;
        break;
      case TStoreFunction::tfYear:
      case TStoreFunction::tfMonth:
      case TStoreFunction::tfDay:
        if (n.args.size() != 1 ||
            (arg_type(0) != TFieldType::ftDate && arg_type(0) != TFieldType::ftDateTime))
          TypeMismatch();
        n.type = TFieldType::ftInteger;
        break;
      case TStoreFunction::tfHour:
      case TStoreFunction::tfMinute:
      case TStoreFunction::tfSecond:
        if (n.args.size() != 1 ||
            (arg_type(0) != TFieldType::ftTime && arg_type(0) != TFieldType::ftDateTime))
          TypeMismatch();
        n.type = TFieldType::ftInteger;
        break;
      case TStoreFunction::tfGetDate:
        if (!n.args.empty()) TypeMismatch();
        // The moment of parsing, fixed for every record.
        n.kind = TExprKind::enConst;
        n.type = TFieldType::ftDateTime;
        n.value.SetFloat(n.type, clock_());
        break;
      case TStoreFunction::tfUnknown:
        // FunctionCall is reached only for a recognised name, but the case still rejects rather
        // than leaving the node untyped.
        TypeMismatch();
    }
    return &n;
  }

  // A string constant that reads as a date or time, converted in place to `target`; false
  // when the node is no such constant or lacks a part the target needs.
  bool ConvertTemporalConstant(TExprNode* node, TFieldType target) const {
    // Only string literals are rewritten. A string field compared with a date remains a type
    // mismatch.
    if (node->kind != TExprKind::enConst || node->type != TFieldType::ftString) return false;
    const auto reading = locale_.ReadTemporal(node->value.AsString());
    if (!reading) return false;
    switch (target) {
      case TFieldType::ftDate:
        if (!reading->day) return false;
        node->value.SetInteger(target, *reading->day);
        break;
      case TFieldType::ftTime:
        if (!reading->ms) return false;
        node->value.SetInteger(target, *reading->ms);
        break;
      case TFieldType::ftDateTime:
        if (!reading->day) return false;
        // A date without a time becomes midnight of that day. A time-only text fails for both date
        // targets.
        node->value.SetFloat(target, DateTimeValue(*reading->day, reading->ms.value_or(0)));
        break;
      default:
        return false;
    }
    node->type = target;
    // Once converted, the node is no longer a string, so a "*" it held must not trigger a partial
    // comparison.
    node->partial_length = -1;
    return true;
  }

  void CheckComparable(TExprNode* a, TExprNode* b) const {
    const TFieldType ta = a->type;
    const TFieldType tb = b->type;
    // Operands of the same family compare directly; all numeric types mix, and so do date, time
    // and date-time.
    if ((IsNumericType(ta) && IsNumericType(tb)) || (IsStringType(ta) && IsStringType(tb)) ||
        (IsBooleanType(ta) && IsBooleanType(tb)) || (IsTemporalType(ta) && IsTemporalType(tb)))
      return;
    // Converting the other side is the only remaining way to match. For DateField = '2020-01-02',
    // the right constant becomes an ftDate day number; for a text that is no date, the conversion
    // fails and the comparison is a type mismatch.
    if (IsTemporalType(ta) && ConvertTemporalConstant(b, ta)) return;
    if (IsTemporalType(tb) && ConvertTemporalConstant(a, tb)) return;
    TypeMismatch();
  }

  TFieldType ArithmeticType(TStoreOperator op, TExprNode* a, TExprNode* b) const {
    const TFieldType ta = a->type;
    const TFieldType tb = b->type;
    const bool add = op == TStoreOperator::toADD;
    const bool sub = op == TStoreOperator::toSUB;
    if (IsNumericType(ta) && IsNumericType(tb))
      return op == TStoreOperator::toDIV ? TFieldType::ftFloat : WiderNumericType(ta, tb);
    if (add && IsStringType(ta) && IsStringType(tb)) return TFieldType::ftString;
    if (sub && IsTemporalType(ta) && IsTemporalType(tb)) {
      // Date - Date and Time - Time give integers (days and milliseconds). Any date-time gives
      // ftFloat days, and Date - Time is a type mismatch.
      if (ta == TFieldType::ftDateTime || tb == TFieldType::ftDateTime) return TFieldType::ftFloat;
      if (ta == tb) return TFieldType::ftInteger;
      TypeMismatch();
    }
    // '2020-01-02' - DateField turns the constant into a date-time, and the result is ftFloat
    // days.
    if (sub && IsTemporalType(tb) && ConvertTemporalConstant(a, TFieldType::ftDateTime))
      return TFieldType::ftFloat;
    if (sub && IsTemporalType(ta) && ConvertTemporalConstant(b, TFieldType::ftDateTime))
      return TFieldType::ftFloat;
    // A temporal plus or minus a number keeps the temporal type. A number may be added to a
    // temporal but not subtract one.
    if ((add || sub) && IsTemporalType(ta) && IsNumericType(tb)) return ta;
    if (add && IsNumericType(ta) && IsTemporalType(tb)) return tb;
    TypeMismatch();
  }

  TFilterTokenizer tokens_;
  const TFilterFieldProvider& fields_;
  const TFilterLocale& locale_;
  // A reference to the parser's own clock, which outlives the Builder made inside Parse.
  const std::function<double()>& clock_;
  TExprNodes nodes_;
  // The current bracket and argument-list depth, kept by the guard in Expression.
  int nesting_ = 0;
};

}  // namespace

TFilterParser::TFilterParser(const TFilterLocale& locale, std::function<double()> clock)
    : locale_(locale), clock_(std::move(clock)) {}

// Being const with a fresh Builder per call, one parser can parse many filters. Nodes come only
// from the returned TExprNodes.
TExprNodes TFilterParser::Parse(std::string_view text, const TFilterFieldProvider& fields) const {
  return Builder(text, fields, locale_, clock_).Run();
}

}  // namespace dlr::store
