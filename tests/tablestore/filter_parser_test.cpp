/*
 * Tests TFilterParser end to end. Each filter text is parsed against a MemoryRecord that holds one
 * field of nearly every TFieldType, and the resulting TExprNodes are then evaluated against the
 * same record with a Collation. Run folds either outcome into one string, "true", "false" or the
 * DatabaseError message, so tables of Case pairs can check results and error texts alike.
 * GETDATE() is pinned through FixedNow, which keeps comparisons with the current moment
 * repeatable. The cases cover comparisons, arithmetic, connectives, LIKE, IN, string and date
 * functions, literal limits, syntax and type errors, and nesting depth.
 */
#include "tablestore/filter/filter_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_record.h"
#include "tablestore/format/database_error.h"
#include "tablestore/value/collation.h"
#include "tablestore/value/date.h"

namespace dlr::store {
namespace {

using testing::MemoryRecord;

struct Case {
  std::string text;
  // "true" or "false" for a filter that evaluates, else the message it fails with.
  std::string expected;
};

// 2024-05-06 07:08:09, the moment GETDATE() reports in these tests.
double FixedNow() {
  // 07:08:09 is 7 × 3,600,000 + 8 × 60,000 + 9,000 = 25,689,000 ms after midnight, joined to the
  // day by DateTimeValue.
  return DateTimeValue(DayNumberFromCivil(2024, 5, 6), 25'689'000);
}

class FilterParserTest : public ::testing::Test {
 protected:
  // parser_ receives locale_, and members are built in declaration order; locale_ is declared
  // before parser_, so it already exists here.
  FilterParserTest() : parser_(locale_, FixedNow) {
    // Fields are later named in other cases (RI_NO, GAN); "Full Name" and "x-y" can only be
    // reached in brackets because of their space and minus.
    record_.Add("Ri", TFieldType::ftFixedChar);
    record_.Add("Gan", TFieldType::ftString);
    record_.Add("Title", TFieldType::ftString);
    record_.Add("Text", TFieldType::ftMemo);
    record_.Add("s", TFieldType::ftString);
    record_.Add("ri_no", TFieldType::ftSmallint);
    record_.Add("ju", TFieldType::ftSmallint);
    record_.Add("n", TFieldType::ftInteger);
    record_.Add("w", TFieldType::ftWord);
    record_.Add("id", TFieldType::ftAutoInc);
    record_.Add("big", TFieldType::ftLargeint);
    record_.Add("f", TFieldType::ftFloat);
    record_.Add("c", TFieldType::ftCurrency);
    record_.Add("d", TFieldType::ftDate);
    record_.Add("t", TFieldType::ftTime);
    record_.Add("dt", TFieldType::ftDateTime);
    record_.Add("b", TFieldType::ftBoolean);
    record_.Add("Full Name", TFieldType::ftString);
    record_.Add("x-y", TFieldType::ftInteger);
    record_.Add("raw", TFieldType::ftBytes);

    record_["Ri"].SetString(TFieldType::ftFixedChar, "甲子");
    record_["Gan"].SetString(TFieldType::ftString, "子");
    record_["Title"].SetString(TFieldType::ftString, "Abc Title");
    // The memo holds a CRLF line break, so LIKE '%two' checks matching past a line break.
    record_["Text"].SetString(TFieldType::ftMemo, "line one\r\nline two");
    record_["s"].SetString(TFieldType::ftString, "abc");
    record_["ri_no"].SetInteger(TFieldType::ftSmallint, 5);
    record_["ju"].SetInteger(TFieldType::ftSmallint, 3);
    record_["n"].SetInteger(TFieldType::ftInteger, 42);
    record_["w"].SetInteger(TFieldType::ftWord, 7);
    record_["id"].SetInteger(TFieldType::ftAutoInc, 1);
    record_["big"].SetInteger(TFieldType::ftLargeint, 9'007'199'254'740'993);  // 2^53 + 1
    record_["f"].SetFloat(TFieldType::ftFloat, 2.5);
    record_["c"].SetFloat(TFieldType::ftCurrency, 10.25);
    const std::int64_t day = DayNumberFromCivil(2020, 1, 2);
    // 10:30 in milliseconds: 10 × 3,600,000 + 30 × 60,000.
    const std::int64_t half_past_ten = 37'800'000;
    record_["d"].SetInteger(TFieldType::ftDate, day);
    record_["t"].SetInteger(TFieldType::ftTime, half_past_ten);
    // dt is d plus 10:30, so as a date-time it lies 10.5 / 24 = 0.4375 of a day past d.
    record_["dt"].SetFloat(TFieldType::ftDateTime, DateTimeValue(day, half_past_ten));
    record_["b"].SetBoolean(true);
    record_["Full Name"].SetString(TFieldType::ftString, "Zhang San");
    record_["x-y"].SetInteger(TFieldType::ftInteger, 1);
  }

  std::string Run(const std::string& text, TStrCompOptions options = 0) {
    try {
      // Parsing resolves names against record_, so an unknown field fails here with a
      // DatabaseError rather than at evaluation.
      TExprNodes nodes = parser_.Parse(text, record_);
      return nodes.Calculate(record_, collation_, options) ? "true" : "false";
    } catch (const DatabaseError& e) {
      return e.what();
    }
  }

  void Check(const std::vector<Case>& cases, TStrCompOptions options = 0) {
    // The filter text is streamed on failure so the failing case can be identified.
    for (const Case& c : cases) EXPECT_EQ(Run(c.text, options), c.expected) << c.text;
  }

  TFilterLocale locale_;
  Collation collation_;
  TFilterParser parser_;
  MemoryRecord record_;
};

TEST_F(FilterParserTest, TheCaseAndAnalysisFiltersMatchTheirRecord) {
  // Keywords and field names work in upper case as well as lower case.
  Check({
      {"(Ri='甲子') and (Gan='子')", "true"},
      {"(Ri='甲子') and (Gan='丑')", "false"},
      {"(Ri='乙丑') and (Gan='子')", "false"},
      {"(ri_no=5) and (ju=3)", "true"},
      {"(ri_no=5) and (ju=4)", "false"},
      {"(RI_NO=5) AND (JU=3)", "true"},
  });
}

TEST_F(FilterParserTest, StringConstantWithAsteriskComparesAsPrefix) {
  Check({
      {"Ri='甲*'", "true"},
      {"Ri='乙*'", "false"},
      {"Ri='甲子*'", "true"},
      {"Ri='甲子丑*'", "false"},
      {"Ri='*'", "true"},
      {"Ri<>'甲*'", "false"},
      {"Ri IN ('乙*', '甲*')", "true"},
      // Only a constant on the right is a prefix; on the left it is plain text.
      {"'甲*'=Ri", "false"},
  });
}

// Integers, floats and currency compare by value across types.
TEST_F(FilterParserTest, ComparesNumbersOfAnyTypesByValue) {
  Check({
      {"f = 2.5", "true"},
      {"ri_no < f", "false"},
      {"n = 42.0", "true"},
      {"w + id = 8", "true"},
      {"c = 10.25", "true"},
      {"c > f", "true"},
      {"-1 < ri_no", "true"},
      {"ri_no >= 5", "true"},
      {"ri_no <= 4", "false"},
      // Exact above 2^53, where a double cannot tell 2^53 + 1 from 2^53.
      {"big = 9007199254740993", "true"},
      {"big > 9007199254740992", "true"},
      {"big > 9007199254740992.0", "true"},
  });
}

// Worked precedence: 5 + 3 × 2 = 11 and (5 + 3) × 2 = 16. 10 - 2 - 3 = 5 and 100 / 10 / 5 = 2 show
// left associativity. Division keeps the fraction (42 / 8 = 5.25). '+' on strings concatenates Gan
// and Ri.
TEST_F(FilterParserTest, ArithmeticFollowsPrecedenceAndWidensTypes) {
  Check({
      {"ri_no - 1 = 4", "true"},
      {"ri_no-1=4", "true"},
      {"ri_no * ju = 15", "true"},
      {"ri_no + ju * 2 = 11", "true"},
      {"(ri_no + ju) * 2 = 16", "true"},
      {"n / 8 = 5.25", "true"},
      {"ri_no / 2 = 2.5", "true"},
      {"10 - 2 - 3 = 5", "true"},
      {"100 / 10 / 5 = 2", "true"},
      {"f * 2 = 5", "true"},
      {"Gan + Ri = '子甲子'", "true"},
      {"ri_no = 1 and -1 < ju", "false"},
  });
}

// A boolean field alone is a filter. "not ri_no = 4" negates the whole comparison, NOT (5 = 4), so
// it is true.
TEST_F(FilterParserTest, BooleansAndConnectives) {
  Check({
      {"b", "true"},
      {"b = True", "true"},
      {"b = false", "false"},
      {"NOT b", "false"},
      {"tRuE", "true"},
      {"NOT (ri_no = 5)", "false"},
      {"not ri_no = 4", "true"},
      {"ri_no = 5 or ju = 9", "true"},
      {"ri_no = 1 or ju = 9", "false"},
      // AND binds tighter than OR.
      {"ri_no = 5 or ju = 9 and ju = 8", "true"},
      {"(ri_no = 5 or ju = 9) and ju = 8", "false"},
      {"False or b and True", "true"},
  });
}

// LIKE is case-sensitive ('ABC' fails), treats '*' as a plain character, unlike '=', and '_'
// matches one whole Han character, so the two-character Ri matches '_子' but not '_'.
TEST_F(FilterParserTest, LikeMatchesPercentAndUnderscore) {
  Check({
      {"s LIKE 'a_c'", "true"},       {"'abbc' LIKE 'a_c'", "false"}, {"s LIKE '%'", "true"},
      {"'' LIKE '%'", "true"},        {"s LIKE 'abc%'", "true"},      {"s LIKE '%%abc%%'", "true"},
      {"s LIKE '%c'", "true"},        {"s LIKE 'a%b%c'", "true"},     {"s LIKE '%b'", "false"},
      {"s LIKE 'ab'", "false"},       {"'ab' LIKE 'abc'", "false"},   {"'ab' LIKE 'ab_'", "false"},
      {"'aXbXc' LIKE 'a%c'", "true"}, {"'abcbc' LIKE '%bc'", "true"}, {"Ri LIKE '_子'", "true"},
      {"Ri LIKE '_'", "false"},       {"Text LIKE '%two'", "true"},   {"s LIKE 'ABC'", "false"},
      {"'a*c' LIKE 'a*c'", "true"},   {"s LIKE 'a*'", "false"},
  });
}

// List items may be expressions (ju + 2 = 5) or booleans, and string items are read as dates when
// the left side is a date field.
TEST_F(FilterParserTest, InIsTrueWhenAnyItemIsEqual) {
  Check({
      {"ri_no IN (1, 5, 9)", "true"},
      {"ri_no in (1, 2)", "false"},
      {"ri_no IN (ju + 2)", "true"},
      {"Gan IN ('丑', '子')", "true"},
      {"b IN (ri_no = 1, ju = 3)", "true"},
      {"d IN ('2019-01-01', '2020-01-02')", "true"},
  });
}

// SUBSTRING counts characters from 1. A start below 1 is raised to 1 with the length kept, so
// ('abc', 0, 2) gives 'ab'. A start past the end or a negative length gives ''. Lengths past the
// end stop at the end. Fractions are truncated, so 1.9 and 2.9 act as 1 and 2.
TEST_F(FilterParserTest, StringFunctions) {
  Check({
      {"UPPER(Title) = 'ABC TITLE'", "true"},
      {"lower(Title) = 'abc title'", "true"},
      {"UPPER('甲a') = '甲A'", "true"},
      {"TRIM('  x  ') = 'x'", "true"},
      {"TRIMLEFT('  x  ') = 'x  '", "true"},
      {"TRIMRIGHT('  x  ') = '  x'", "true"},
      {"SUBSTRING('abcdef', 2, 3) = 'bcd'", "true"},
      {"SUBSTRING(Ri, 2, 1) = '子'", "true"},
      {"SUBSTRING('abc', 0, 2) = 'ab'", "true"},
      {"SUBSTRING('abc', -99999999999, 1) = 'a'", "true"},
      {"SUBSTRING('abc', 5, 2) = ''", "true"},
      {"SUBSTRING('abc', 2, -1) = ''", "true"},
      {"SUBSTRING('abc', 2, 99999999999) = 'bc'", "true"},
      {"SUBSTRING('abc', 1.9, 2.9) = 'ab'", "true"},
      {"SUBSTRING('abc', 1, 1e300) = 'abc'", "true"},
      {"UPPER (s) = 'ABC'", "true"},
  });
}

TEST_F(FilterParserTest, FieldNamesInBracketsAndAnyCase) {
  Check({
      {"[Full Name] = 'Zhang San'", "true"},
      {"[x-y] = 1", "true"},
      {"[RI] = '甲子'", "true"},
      {"GAN = '子'", "true"},
      {"/* the day */ Ri = '甲子'", "true"},
      {"ri_no /* a */ = /* b */ 5", "true"},
      {"ri_no = 5 /* left open", "true"},
  });
}

TEST_F(FilterParserTest, TemporalLiteralsInIsoAndLocaleForms) {
  Check({
      {"d = '2020-01-02'", "true"},
      {"d = '2020/1/2'", "true"},
      {"d < '2020-01-03'", "true"},
      {"'2020-01-03' > d", "true"},
      {"d = '2020-01-02 23:00'", "true"},
      {"t = '10:30'", "true"},
      {"t = '10:30:00'", "true"},
      {"t < '10:30:01'", "true"},
      {"dt = '2020-01-02 10:30'", "true"},
      {"dt = '2020/1/2 10:30:00'", "true"},
      {"dt = '2020-01-02'", "false"},
      {"dt > d", "true"},
      {"d = dt", "false"},
      {"YEAR(d) = 2020 and MONTH(d) = 1 and DAY(d) = 2", "true"},
      {"YEAR(dt) = 2020 and MONTH(dt) = 1 and DAY(dt) = 2", "true"},
      {"HOUR(t) = 10 and MINUTE(t) = 30 and SECOND(t) = 0", "true"},
      {"HOUR(dt) = 10 and MINUTE(dt) = 30", "true"},
      {"d + 1 = '2020-01-03'", "true"},
      {"1 + d = '2020-01-03'", "true"},
      {"d - 1 = '2020-01-01'", "true"},
      {"d - d = 0", "true"},
      {"d - '2020-01-01' = 1", "true"},
      {"'2020-01-03' - d = 1", "true"},
      {"dt - d = 0.4375", "true"},
      {"t - t = 0", "true"},
      {"t + 60000 = '10:31'", "true"},
      {"dt + 1 = '2020-01-03 10:30'", "true"},
      {"dt - 0.5 = '2020-01-01 22:30'", "true"},
      {"GETDATE() = '2024-05-06 07:08:09'", "true"},
      {"GETDATE() > dt", "true"},
      {"YEAR(GETDATE()) = 2024", "true"},
  });
}

// The limit counts characters, not bytes. Literals of 257 or 300 characters equal the
// 256-character one, while 255 characters does not, and the same holds for three-byte Han
// characters.
TEST_F(FilterParserTest, LiteralsKeepTheirFirst256Characters) {
  const std::string x256(256, 'x');
  const auto han = [](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += "甲";
    return s;
  };
  Check({
      {"'" + std::string(300, 'x') + "' = '" + x256 + "'", "true"},
      {"'" + std::string(257, 'x') + "' = '" + x256 + "'", "true"},
      {"'" + std::string(255, 'x') + "' = '" + x256 + "'", "false"},
      {"'" + han(300) + "' = '" + han(256) + "'", "true"},
      {"'" + han(300) + "' = '" + han(255) + "'", "false"},
      {"'it''s' LIKE 'it_s'", "true"},
  });
}

// Messages quote the offending token, or say "nothing" at the end of the text. In 1-2e5x the
// number stops before 'x'. A leading '.' cannot start a number. A lone '-' before a space becomes
// a number token that is then rejected. An unknown function name is reported as a missing field.
TEST_F(FilterParserTest, SyntaxErrorsNameTheOffendingToken) {
  Check({
      {"ri_no = 1 = 2", "Expression expected but '=' found"},
      {"(ri_no = 1 = 2)", "')' expected but '=' found"},
      {"(ri_no = 5", "')' expected but nothing found"},
      {"", "Expression expected but nothing found"},
      {"   ", "Expression expected but nothing found"},
      {"ri_no =", "Expression expected but nothing found"},
      {"ri_no = )", "Expression expected but ')' found"},
      {"ri_no = 1 AND", "Expression expected but nothing found"},
      {"ri_no = AND", "Expression expected but 'AND' found"},
      {"ri_no = 5 ju = 3", "Expression expected but 'ju' found"},
      {"ri_no = 5 'x'", "Expression expected but 'x' found"},
      {"ri_no = 1-2e5x", "Expression expected but 'x' found"},
      {"Ri = 甲子", "Invalid filter expression character: '甲'"},
      {"ri_no = 5 # 1", "Invalid filter expression character: '#'"},
      {"ri_no = .5", "Invalid filter expression character: '.'"},
      {"Ri = '甲子", "Unterminated string constant"},
      {"[Full Name = 'x'", "Unterminated field name"},
      {"ri_no IN 5", "'(' expected but '5' found"},
      {"ri_no IN", "'(' expected but nothing found"},
      {"ri_no IN ()", "IN predicate list may not be empty"},
      {"ri_no IN (1, 2", "')' or ',' expected but nothing found"},
      {"ri_no IN (1 2)", "')' or ',' expected but '2' found"},
      {"UPPER(s = 'x'", "')' or ',' expected but nothing found"},
      {"ri_no = 1e", "'1e' is not a valid number"},
      {"ri_no = 1.2.3", "'1.2.3' is not a valid number"},
      {"ri_no = 1e999", "'1e999' is not a valid number"},
      {"ri_no = - 5", "'-' is not a valid number"},
      {"nope = 1", "Field 'nope' not found"},
      {"[no such] = 1", "Field 'no such' not found"},
      {"FOO(1) = 1", "Field 'FOO' not found"},
      {"[] = 1", "Field '' not found"},
  });
}

// No implicit conversion happens between strings, numbers and booleans. Dates take only day
// offsets and differences with dates, ftBytes fields cannot be compared, and function argument
// counts and types are checked.
TEST_F(FilterParserTest, OperandsOfTheWrongTypeAreRefused) {
  const std::string mismatch = "Type mismatch in expression";
  Check({
      {"ri_no = 'x'", mismatch},
      {"Ri = 5", mismatch},
      {"b = 1", mismatch},
      {"ri_no AND b", mismatch},
      {"b OR ri_no", mismatch},
      {"NOT ri_no", mismatch},
      {"Ri LIKE 5", mismatch},
      {"ri_no LIKE 'x'", mismatch},
      {"d = 'not a date'", mismatch},
      {"d = 5", mismatch},
      {"t = '2020-01-02'", mismatch},
      {"dt = '10:30'", mismatch},
      {"Ri * 2 = 1", mismatch},
      {"Ri - Gan = ''", mismatch},
      {"b + 1 = 2", mismatch},
      {"d + d = d", mismatch},
      {"d * 2 = d", mismatch},
      {"1 - d = d", mismatch},
      {"d - t = 0", mismatch},
      {"ri_no IN (1, 'x')", mismatch},
      {"raw = 1", mismatch},
      // A filter must come out true or false.
      {"ri_no", mismatch},
      {"Ri", mismatch},
      {"1 + 2", mismatch},
      {"SUBSTRING(Ri, 1) = 'x'", mismatch},
      {"SUBSTRING(Ri, 'a', 1) = 'x'", mismatch},
      {"UPPER(ri_no) = 'x'", mismatch},
      {"UPPER() = 'x'", mismatch},
      {"TRIM(s, s) = 'x'", mismatch},
      {"YEAR(t) = 1", mismatch},
      {"HOUR(d) = 1", mismatch},
      {"GETDATE(1) > d", mismatch},
  });
}

// Both deep parentheses and long left-associative chains of '+' must hit the depth limit; 100
// levels or 200 additions still evaluate.
TEST_F(FilterParserTest, DeepNestingFailsInsteadOfOverflowingTheStack) {
  const auto nested = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '(') + "b" +
           std::string(static_cast<std::size_t>(depth), ')');
  };
  const auto chain = [](int length) {
    std::string s = "ri_no";
    for (int i = 0; i < length; ++i) s += " + 1";
    return s + " > 0";
  };
  const std::string too_deep = "Expression nested too deeply";
  Check({
      {nested(100), "true"},
      {nested(100000), too_deep},
      {chain(200), "true"},
      {chain(100000), too_deep},
  });
}

}  // namespace
}  // namespace dlr::store
