// Splits a filter text into tokens: names and symbols, number and string constants, brackets,
// commas and operators. Blanks (every character with a code up to 32) separate tokens, and
// comments "/* ... */" may stand before any token. The tokenizer reads one token ahead of the
// parser and remembers the previous one, which decides whether a "-" subtracts or starts a
// negative number.
//
// The text must stay alive while the tokenizer reads it. Errors in the text raise DatabaseError
// with the store's messages: "Invalid filter expression character: '%s'", "Unterminated string
// constant", "Unterminated field name".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dlr::store {

enum class TExprToken : std::uint8_t {
  etEnd,
  etSymbol,
  etName,
  etNumLiteral,
  etCharLiteral,
  etLParen,
  etRParen,
  etEQ,
  etNE,
  etGE,
  etLE,
  etGT,
  etLT,
  etADD,
  etSUB,
  etMUL,
  etDIV,
  etComma,
  etAsterisk,
  etLIKE,
  etISNULL,
  etISNOTNULL,
  etIN,
};

// String constants keep at most this many characters; the rest is dropped.
inline constexpr std::size_t kMaxCharLiteralLength = 256;

struct TFilterToken {
  TExprToken kind = TExprToken::etEnd;
  // The symbol, the name between the brackets, the number as written, the string constant
  // without its quotes (doubled quotes made single, cut to kMaxCharLiteralLength characters),
  // or the operator as written.
  std::string text;
  std::size_t position = 0;  // byte offset of the token in the filter text
};

class TFilterTokenizer {
 public:
  // decimal_separator: the locale's, UTF-8 ("." or "," mostly). Reads the first token.
  TFilterTokenizer(std::string_view text, std::string_view decimal_separator);

  const TFilterToken& token() const { return token_; }
  // Moves on to the next token.
  void Next();
  // Whether the next character after blanks is "(", i.e. the current symbol is called.
  bool LParenFollows() const;

  // The token as error messages name it: in single quotes, or "nothing" at the end of the text.
  static std::string Describe(const TFilterToken& token);

 private:
  void Read();
  void SkipBlanksAndComments();
  void ReadNumber();
  void ReadCharLiteral();
  void ReadName();
  void ReadSymbol();
  // Whether a "-" here subtracts: the token before it ends an operand.
  bool MinusSubtracts() const;

  std::string_view text_;
  std::string_view decimal_separator_;
  std::size_t pos_ = 0;
  TFilterToken token_;
  bool has_previous_ = false;
  TExprToken previous_kind_ = TExprToken::etEnd;
  bool previous_is_keyword_ = false;
};

}  // namespace dlr::store
