/*
 * Tests TFilterTokenizer, which its constructor leaves on the first token and Next advances, with
 * token() exposing the current kind and text. Tokenize drains it into (kind, text) pairs up to
 * etEnd, so each case compares a whole token list. The cases fix how operators, keywords,
 * bracketed names, quoted constants and comments are split, and when '-' subtracts or starts a
 * number. They also fix how the given decimal separator joins numbers, the 256-character cap on
 * constants, the error messages, and the Describe and LParenFollows helpers.
 */
#include "tablestore/filter/filter_tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tablestore/format/database_error.h"

namespace dlr::store {
namespace {

using Tokens = std::vector<std::pair<TExprToken, std::string>>;

Tokens Tokenize(std::string_view text, std::string_view decimal_separator = ".") {
  Tokens out;
  TFilterTokenizer tokenizer(text, decimal_separator);
  // The loop stops before etEnd, so the end token never appears and empty text gives an empty
  // list.
  for (; tokenizer.token().kind != TExprToken::etEnd; tokenizer.Next())
    out.emplace_back(tokenizer.token().kind, tokenizer.token().text);
  return out;
}

constexpr auto kSym = TExprToken::etSymbol;
constexpr auto kNum = TExprToken::etNumLiteral;
constexpr auto kStr = TExprToken::etCharLiteral;
constexpr auto kSub = TExprToken::etSUB;

TEST(FilterTokenizerTest, SplitsTextIntoTokens) {
  struct Case {
    std::string text;
    Tokens tokens;
  };
  // "and" comes back as a plain symbol while like and in get their own kinds in any case, and
  // "inx" stays a symbol. Symbols may contain '.', brackets, '?' and '_'. Bracketed names drop
  // their brackets, constants undouble their quotes, control bytes are skipped, and "/ *" with a
  // space is two operators.
  const Case cases[] = {
      {"(Ri='甲子') and (Gan='子')",
       {{TExprToken::etLParen, "("},
        {kSym, "Ri"},
        {TExprToken::etEQ, "="},
        {kStr, "甲子"},
        {TExprToken::etRParen, ")"},
        {kSym, "and"},
        {TExprToken::etLParen, "("},
        {kSym, "Gan"},
        {TExprToken::etEQ, "="},
        {kStr, "子"},
        {TExprToken::etRParen, ")"}}},
      {"<> <= >= < > = + * / ,",
       {{TExprToken::etNE, "<>"},
        {TExprToken::etLE, "<="},
        {TExprToken::etGE, ">="},
        {TExprToken::etLT, "<"},
        {TExprToken::etGT, ">"},
        {TExprToken::etEQ, "="},
        {TExprToken::etADD, "+"},
        {TExprToken::etMUL, "*"},
        {TExprToken::etDIV, "/"},
        {TExprToken::etComma, ","}}},
      {"like IN Like inx",
       {{TExprToken::etLIKE, "like"},
        {TExprToken::etIN, "IN"},
        {TExprToken::etLIKE, "Like"},
        {kSym, "inx"}}},
      {"a.b[1]_c ?p _x9", {{kSym, "a.b[1]_c"}, {kSym, "?p"}, {kSym, "_x9"}}},
      {"[Full Name] [a-b]", {{TExprToken::etName, "Full Name"}, {TExprToken::etName, "a-b"}}},
      {"'it''s' '' ''''", {{kStr, "it's"}, {kStr, ""}, {kStr, "'"}}},
      {"\t\r\n a \x01", {{kSym, "a"}}},
      {"/* one */ a /* two */ /* three */ b /* open", {{kSym, "a"}, {kSym, "b"}}},
      {"a/**/b", {{kSym, "a"}, {kSym, "b"}}},
      {"a/ *b*/",
       {{kSym, "a"},
        {TExprToken::etDIV, "/"},
        {TExprToken::etMUL, "*"},
        {kSym, "b"},
        {TExprToken::etMUL, "*"},
        {TExprToken::etDIV, "/"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokenize(c.text), c.tokens) << c.text;
}

TEST(FilterTokenizerTest, MinusSubtractsAfterAnOperandAndOtherwiseStartsANumber) {
  struct Case {
    std::string text;
    Tokens tokens;
  };
  // '-' right after an operand (symbol, name, number, string or ')') is etSUB; after '(', '=', ','
  // or the words and/or/not it starts a number, and with a space after it the number token is just
  // "-".
  const Case cases[] = {
      {"-1", {{kNum, "-1"}}},
      {"a-1", {{kSym, "a"}, {kSub, "-"}, {kNum, "1"}}},
      {"[a] -1", {{TExprToken::etName, "a"}, {kSub, "-"}, {kNum, "1"}}},
      {"2-1", {{kNum, "2"}, {kSub, "-"}, {kNum, "1"}}},
      {"'x'-1", {{kStr, "x"}, {kSub, "-"}, {kNum, "1"}}},
      {")-1", {{TExprToken::etRParen, ")"}, {kSub, "-"}, {kNum, "1"}}},
      {"(-1", {{TExprToken::etLParen, "("}, {kNum, "-1"}}},
      {"=-1", {{TExprToken::etEQ, "="}, {kNum, "-1"}}},
      {",-1", {{TExprToken::etComma, ","}, {kNum, "-1"}}},
      {"and -1", {{kSym, "and"}, {kNum, "-1"}}},
      {"OR -1", {{kSym, "OR"}, {kNum, "-1"}}},
      {"not -1", {{kSym, "not"}, {kNum, "-1"}}},
      {"- 1", {{kNum, "-"}, {kNum, "1"}}},
      {"-x", {{kNum, "-"}, {kSym, "x"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokenize(c.text), c.tokens) << c.text;
}

TEST(FilterTokenizerTest, NumbersTakeDigitsExponentsAndTheDecimalSeparator) {
  struct Case {
    std::string text;
    std::string separator;
    Tokens tokens;
  };
  // Malformed texts such as "1e" and "1.2.3" still come back as one number token, and letters end
  // a number. The separator joins a number only when a digit follows, so "(1,2)" is one number
  // while "(1, 2)" and "1," yield commas. A multi-byte separator works too.
  const Case cases[] = {
      {"1.5e-3", ".", {{kNum, "1.5e-3"}}},
      {"1E+5", ".", {{kNum, "1E+5"}}},
      {"1e", ".", {{kNum, "1e"}}},
      {"1.2.3", ".", {{kNum, "1.2.3"}}},
      {"1-2e5x", ".", {{kNum, "1"}, {kSub, "-"}, {kNum, "2e5"}, {kSym, "x"}}},
      {"12abc", ".", {{kNum, "12"}, {kSym, "abc"}}},
      {"1,5", ".", {{kNum, "1"}, {TExprToken::etComma, ","}, {kNum, "5"}}},
      {"1,5", ",", {{kNum, "1,5"}}},
      {"(1, 2)",
       ",",
       {{TExprToken::etLParen, "("},
        {kNum, "1"},
        {TExprToken::etComma, ","},
        {kNum, "2"},
        {TExprToken::etRParen, ")"}}},
      {"(1,2)", ",", {{TExprToken::etLParen, "("}, {kNum, "1,2"}, {TExprToken::etRParen, ")"}}},
      {"1,", ",", {{kNum, "1"}, {TExprToken::etComma, ","}}},
      {"1٫5", "٫", {{kNum, "1٫5"}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Tokenize(c.text, c.separator), c.tokens) << c.text << " with " << c.separator;

  // Where the separator is ",", a "." ends the number and is no token of its own.
  TFilterTokenizer tokenizer("1.5", ",");
  EXPECT_EQ(tokenizer.token().text, "1");
  EXPECT_THROW(tokenizer.Next(), DatabaseError);
}

TEST(FilterTokenizerTest, StringConstantsKeep256Characters) {
  const auto first = [](std::string_view text) { return TFilterTokenizer(text, ".").token().text; };
  // The cap counts characters: 256 Han characters of three UTF-8 bytes each keep 768 bytes.
  EXPECT_EQ(first("'" + std::string(300, 'x') + "'"), std::string(256, 'x'));
  std::string han;
  for (int i = 0; i < 300; ++i) han += "子";
  EXPECT_EQ(first("'" + han + "'"), han.substr(0, 256 * 3));
  // A doubled quote is one character.
  EXPECT_EQ(first("'" + std::string(255, 'x') + "''y'"), std::string(255, 'x') + "'");
  // The constant ends at its closing quote however long it is.
  const std::string long_text = "'" + std::string(1000, 'x') + "' = a";
  // Characters past the cap are skipped up to the closing quote, so the next token is the '='.
  TFilterTokenizer tokenizer(long_text, ".");
  tokenizer.Next();
  EXPECT_EQ(tokenizer.token().kind, TExprToken::etEQ);
}

TEST(FilterTokenizerTest, ErrorsCarryTheStoreMessages) {
  // A 0xFF byte appears escaped as text in the message while 0x7F appears raw. In "'it''" the
  // final pair is an escaped quote, so the constant never closes.
  const std::pair<std::string, std::string> cases[] = {
      {"a # b", "Invalid filter expression character: '#'"},
      {"a = 甲", "Invalid filter expression character: '甲'"},
      {"a = \xFF", "Invalid filter expression character: '\\xFF'"},
      {"a = \x7F", "Invalid filter expression character: '\x7F'"},
      {"a = !b", "Invalid filter expression character: '!'"},
      {"a = 'abc", "Unterminated string constant"},
      {"a = 'it''", "Unterminated string constant"},
      {"[Full Name", "Unterminated field name"},
  };
  for (const auto& [text, message] : cases) {
    try {
      Tokenize(text);
      ADD_FAILURE() << text;
    } catch (const DatabaseError& e) {
      EXPECT_EQ(e.what(), message) << text;
    }
  }
}

TEST(FilterTokenizerTest, DescribesTokensForMessagesAndSeesCalls) {
  TFilterTokenizer tokenizer("UPPER (x) f", ".");
  EXPECT_EQ(TFilterTokenizer::Describe(tokenizer.token()), "'UPPER'");
  // A '(' counts as following even across a space.
  EXPECT_TRUE(tokenizer.LParenFollows());
  tokenizer.Next();  // (
  tokenizer.Next();  // x
  EXPECT_FALSE(tokenizer.LParenFollows());
  tokenizer.Next();  // )
  tokenizer.Next();  // f
  EXPECT_FALSE(tokenizer.LParenFollows());
  tokenizer.Next();
  // Describe quotes a token's text and gives "nothing" for the end token.
  EXPECT_EQ(TFilterTokenizer::Describe(tokenizer.token()), "nothing");
  // Reading past the end stays at the end.
  tokenizer.Next();
  EXPECT_EQ(tokenizer.token().kind, TExprToken::etEnd);
}

}  // namespace
}  // namespace dlr::store
