/*
 * Tests evaluation of parsed filter expressions against an in-memory record. The fixture builds a
 * parser on a locale, a collation, and a MemoryRecord with seven named fields. Each test parses
 * text against the record so that field names resolve, then calls Calculate with the record, the
 * collation and string options. MemoryRecord's read counters show which fields evaluation actually
 * touched, which is how short-circuiting of and/or is proved. Other tests cover reuse across rows,
 * string options, arithmetic errors, NaN and a provider that lies about types.
 */
#include "tablestore/filter/expr_node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "memory_record.h"
#include "tablestore/filter/filter_parser.h"
#include "tablestore/format/database_error.h"
#include "tablestore/value/collation.h"

namespace dlr::store {
namespace {

using testing::MemoryRecord;

class ExprNodeTest : public ::testing::Test {
 protected:
  // parser_ takes locale_ in its constructor, and members are built in declaration order, so
  // locale_ must stay declared above parser_.
  ExprNodeTest() : parser_(locale_) {
    record_.Add("Ri", TFieldType::ftFixedChar);
    record_.Add("Gan", TFieldType::ftString);
    record_.Add("ri_no", TFieldType::ftSmallint);
    record_.Add("ju", TFieldType::ftSmallint);
    record_.Add("big", TFieldType::ftLargeint);
    record_.Add("f", TFieldType::ftFloat);
    record_.Add("Title", TFieldType::ftString);
  }

  void SetCase(std::string_view ri, std::string_view gan) {
    record_["Ri"].SetString(TFieldType::ftFixedChar, ri);
    record_["Gan"].SetString(TFieldType::ftString, gan);
  }

  // Parses afresh on every call; tests that reuse one tree across rows call Parse once themselves.
  bool Calculate(std::string_view text, TStrCompOptions options = 0) {
    TExprNodes nodes = parser_.Parse(text, record_);
    return nodes.Calculate(record_, collation_, options);
  }

  TFilterLocale locale_;
  Collation collation_;
  TFilterParser parser_;
  MemoryRecord record_;
};

TEST_F(ExprNodeTest, AndAndOrSkipTheRightSideOnceTheLeftDecides) {
  struct Case {
    const char* text;
    bool result;
    int gan_reads;
  };
  // gan_reads is how many times Gan was read, so 0 means the right operand was never evaluated. A
  // three-way and stops at its first false operand.
  const Case cases[] = {
      {"(ri_no = 1) and (Gan = '子')", false, 0},
      {"(ri_no = 5) and (Gan = '子')", true, 1},
      {"(ri_no = 5) or (Gan = '子')", true, 0},
      {"(ri_no = 1) or (Gan = '子')", true, 1},
      {"(ri_no = 1) and (Gan = '子') and (Gan = '丑')", false, 0},
      // The right side would fail if it were evaluated.
      {"(ri_no = 1) and (ri_no / 0 = 1)", false, 0},
      {"(ri_no = 5) or (big * big > 0)", true, 0},
  };
  for (const Case& c : cases) {
    MemoryRecord& r = record_;
    // Every case starts from ri_no 5, big at the int64 maximum and Gan '子', so the cases stay
    // independent.
    r["ri_no"].SetInteger(TFieldType::ftSmallint, 5);
    r["big"].SetInteger(TFieldType::ftLargeint, std::numeric_limits<std::int64_t>::max());
    SetCase("甲子", "子");
    // The read counter is cumulative, so the difference across Calculate is what counts.
    const int before = r.reads("Gan");
    EXPECT_EQ(Calculate(c.text), c.result) << c.text;
    EXPECT_EQ(r.reads("Gan") - before, c.gan_reads) << c.text;
  }
}

TEST_F(ExprNodeTest, OneParsedFilterSelectsAcrossRecords) {
  const std::vector<std::pair<const char*, const char*>> rows = {
      {"甲子", "子"}, {"甲子", "丑"}, {"乙丑", "子"},
      {"甲戌", "子"}, {"甲子", "子"}, {"癸亥", "亥"},
  };
  struct Case {
    const char* text;
    std::vector<int> selected;
  };
  // A trailing * in '=' is a prefix match, while LIKE uses % as its wildcard.
  const Case cases[] = {
      {"(Ri='甲子') and (Gan='子')", {0, 4}},
      {"Ri='甲*'", {0, 1, 3, 4}},
      {"Gan <> '子'", {1, 5}},
      {"Ri LIKE '%亥'", {5}},
  };
  for (const Case& c : cases) {
    TExprNodes nodes = parser_.Parse(c.text, record_);
    std::vector<int> selected;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      SetCase(rows[i].first, rows[i].second);
      if (nodes.Calculate(record_, collation_, 0)) selected.push_back(static_cast<int>(i));
    }
    EXPECT_EQ(selected, c.selected) << c.text;
  }
}

// One parsed tree over all 60 × 12 = 720 combinations must match exactly one.
TEST_F(ExprNodeTest, AnalysisFilterSelectsExactlyOnePair) {
  TExprNodes nodes = parser_.Parse("(ri_no=5) and (ju=3)", record_);
  int matches = 0;
  for (int ri = 1; ri <= 60; ++ri) {
    for (int ju = 1; ju <= 12; ++ju) {
      record_["ri_no"].SetInteger(TFieldType::ftSmallint, ri);
      record_["ju"].SetInteger(TFieldType::ftSmallint, ju);
      if (nodes.Calculate(record_, collation_, 0)) {
        ++matches;
        EXPECT_EQ(ri, 5);
        EXPECT_EQ(ju, 3);
      }
    }
  }
  EXPECT_EQ(matches, 1);
}

TEST_F(ExprNodeTest, StringOptionsChangeCaseAndPrefixRules) {
  record_["Title"].SetString(TFieldType::ftString, "Abc Title");
  SetCase("甲*", "子");
  struct Case {
    const char* text;
    TStrCompOptions options;
    bool result;
  };
  // Title holds "Abc Title" and Ri holds "甲*". Under scNoPartialCompare the * is literal, so "Ri =
  // '甲*'" matches the stored asterisk, while '甲子*' never matches because Ri does not start with
  // 甲子.
  const Case cases[] = {
      {"Title = 'abc title'", 0, false},
      {"Title = 'abc title'", scCaseInsensitive, true},
      {"Title > 'ABC TITLE'", scCaseInsensitive, false},
      {"Title LIKE 'abc%'", 0, false},
      {"Title LIKE 'abc%'", scCaseInsensitive, true},
      {"Title IN ('x', 'ABC TITLE')", scCaseInsensitive, true},
      {"Title = 'abc*'", 0, false},
      {"Title = 'abc*'", scCaseInsensitive, true},
      {"Title = 'abc*'", scCaseInsensitive | scNoPartialCompare, false},
      {"Ri = '甲*'", scNoPartialCompare, true},
      {"Ri = '甲子*'", 0, false},
      {"Ri = '甲'", 0, false},
      {"Ri = '甲'", scNoPartialCompare, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Calculate(c.text, c.options), c.result) << c.text << " options " << int{c.options};
}

TEST_F(ExprNodeTest, ArithmeticFaultsAreErrorsAndLeaveTheTreeUsable) {
  // With ri_no 5 the divisor is zero; the same tree then gives 100 / 1 > 1 once ri_no is 6, so an
  // error leaves it usable.
  TExprNodes nodes = parser_.Parse("100 / (ri_no - 5) > 1", record_);
  record_["ri_no"].SetInteger(TFieldType::ftSmallint, 5);
  try {
    nodes.Calculate(record_, collation_, 0);
    ADD_FAILURE() << "no error";
  } catch (const DatabaseError& e) {
    EXPECT_STREQ(e.what(), "Division by zero");
  }
  record_["ri_no"].SetInteger(TFieldType::ftSmallint, 6);
  EXPECT_TRUE(nodes.Calculate(record_, collation_, 0));

  record_["big"].SetInteger(TFieldType::ftLargeint, std::numeric_limits<std::int64_t>::max());
  // Each sum passes the int64 range: max + 1, max × 2, and both subtractions reach min - 1. By
  // contrast, big - 1 and 0 - big - 1 (exactly min) stay in range.
  for (const char* text : {"big + 1 > 0", "big * 2 > 0", "0 - big - 2 < 0", "-1 - big - 1 < 0"}) {
    try {
      Calculate(text);
      ADD_FAILURE() << text;
    } catch (const DatabaseError& e) {
      EXPECT_STREQ(e.what(), "Arithmetic overflow") << text;
    }
  }
  EXPECT_TRUE(Calculate("big - 1 > 0"));
  EXPECT_TRUE(Calculate("0 - big - 1 < 0"));
}

// NaN equals nothing, including itself, satisfies neither < 1 nor >= 1, and is not found by IN.
TEST_F(ExprNodeTest, NotANumberEqualsNothingAndInfinityCompares) {
  record_["f"].SetFloat(TFieldType::ftFloat, std::nan(""));
  EXPECT_FALSE(Calculate("f = f"));
  EXPECT_TRUE(Calculate("f <> f"));
  EXPECT_FALSE(Calculate("f < 1 or f >= 1"));
  EXPECT_FALSE(Calculate("f IN (f, 1)"));
  record_["f"].SetFloat(TFieldType::ftFloat, 1e308);
  // 1e308 × 10 becomes infinity, which compares greater than big; float overflow gives no error,
  // unlike integer overflow.
  EXPECT_TRUE(Calculate("f * 10 > big"));
}

// A provider that reports a field as one type and hands over a value of another.
class MislabellingRecord : public MemoryRecord {
 public:
  // Reads the field normally, then overwrites it with text, so a field declared as ftInteger hands
  // over a string.
  void ReadField(int index, TStoreValue& out) override {
    MemoryRecord::ReadField(index, out);
    out.SetString(TFieldType::ftString, "oops");
  }
};

TEST_F(ExprNodeTest, AProviderHandingOverTheWrongTypeGivesAnError) {
  MislabellingRecord record;
  record.Add("n", TFieldType::ftInteger);
  TExprNodes nodes = parser_.Parse("n = 1", record);
  try {
    nodes.Calculate(record, collation_, 0);
    ADD_FAILURE() << "no error";
  } catch (const DatabaseError& e) {
    EXPECT_STREQ(e.what(), "General error");
  }
}

TEST_F(ExprNodeTest, AnEmptyTreeAcceptsEveryRecord) {
  TExprNodes nodes;
  EXPECT_TRUE(nodes.empty());
  // The empty tree never reads a field.
  EXPECT_TRUE(nodes.Calculate(record_, collation_, 0));
  EXPECT_EQ(record_.total_reads(), 0);
}

}  // namespace
}  // namespace dlr::store
