/*
 * Reads a filter text one token at a time: the constructor and Next call Read, which skips blanks
 * and comments and dispatches on the first character to a reader for numbers, string constants,
 * bracketed names or symbols, or takes an operator itself. Next remembers the token it leaves so
 * that Read can tell a subtracting "-" from a negative number.
 */
#include "tablestore/filter/filter_tokenizer.h"

#include <unicode/utf8.h>

#include <cstdio>

#include "base/ascii.h"
#include "tablestore/format/database_error.h"

namespace dlr::store {
namespace {

bool IsBlank(char c) {
  // The cast keeps UTF-8 bytes from counting as blanks, while every control character, NUL
  // included, separates tokens.
  return static_cast<unsigned char>(c) <= 32;
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The character at pos for an error message: the whole UTF-8 sequence, or the byte in hex when
// it starts none.
std::string CharacterAt(std::string_view text, std::size_t pos) {
  auto i = static_cast<std::int32_t>(pos);
  const auto n = static_cast<std::int32_t>(text.size());
  UChar32 c = 0;
  // U8_NEXT moves i past one code point and makes c negative on an invalid sequence, so a stray
  // byte 0x80 prints as \x80.
  U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), i, n, c);
  if (c < 0) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[pos]));
    return hex;
  }
  return std::string(text.substr(pos, static_cast<std::size_t>(i) - pos));
}

}  // namespace

TFilterTokenizer::TFilterTokenizer(std::string_view text, std::string_view decimal_separator)
    : text_(text), decimal_separator_(decimal_separator) {
  // An empty separator would match at every position in ReadNumber and advance by zero bytes,
  // looping forever.
  if (decimal_separator_.empty()) decimal_separator_ = ".";
  Read();
}

std::string TFilterTokenizer::Describe(const TFilterToken& token) {
  if (token.kind == TExprToken::etEnd) return "nothing";
  return "'" + token.text + "'";
}

void TFilterTokenizer::SkipBlanksAndComments() {
  for (;;) {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
    if (text_.substr(pos_, 2) != "/*") return;
    // A comment left open runs to the end of the text.
    const std::size_t close = text_.find("*/", pos_ + 2);
    pos_ = close == std::string_view::npos ? text_.size() : close + 2;
  }
}

bool TFilterTokenizer::LParenFollows() const {
  std::size_t p = pos_;
  while (p < text_.size() && IsBlank(text_[p])) ++p;
  return p < text_.size() && text_[p] == '(';
}

bool TFilterTokenizer::MinusSubtracts() const {
  if (!has_previous_) return false;
  switch (previous_kind_) {
    case TExprToken::etSymbol:
      // After AND, OR or NOT an operand starts, so "-1" there is a number.
      return !previous_is_keyword_;
    case TExprToken::etName:
    case TExprToken::etNumLiteral:
    case TExprToken::etCharLiteral:
    case TExprToken::etRParen:
      return true;
    // After an operator, "(", ",", LIKE or IN an operand starts, so "= -1" compares with a
    // negative number.
    default:
      return false;
  }
}

void TFilterTokenizer::Next() {
  has_previous_ = true;
  // The leaving token is classified before Read overwrites token_, since MinusSubtracts consults
  // these fields.
  previous_kind_ = token_.kind;
  previous_is_keyword_ =
      token_.kind == TExprToken::etSymbol && (base::EqualsIgnoringAsciiCase(token_.text, "AND") ||
                                              base::EqualsIgnoringAsciiCase(token_.text, "OR") ||
                                              base::EqualsIgnoringAsciiCase(token_.text, "NOT"));
  Read();
}

void TFilterTokenizer::Read() {
  SkipBlanksAndComments();
  token_.text.clear();
  token_.position = pos_;
  if (pos_ >= text_.size()) {
    token_.kind = TExprToken::etEnd;
    return;
  }

  const char c = text_[pos_];
  const char next = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
  auto single = [this](TExprToken kind, std::size_t length) {
    token_.kind = kind;
    token_.text.assign(text_.substr(pos_, length));
    pos_ += length;
  };
  switch (c) {
    case '(':
      return single(TExprToken::etLParen, 1);
    case ')':
      return single(TExprToken::etRParen, 1);
    case ',':
      return single(TExprToken::etComma, 1);
    case '+':
      return single(TExprToken::etADD, 1);
    case '*':
      return single(TExprToken::etMUL, 1);
    case '/':
      return single(TExprToken::etDIV, 1);
    case '=':
      return single(TExprToken::etEQ, 1);
    case '<':
      if (next == '>') return single(TExprToken::etNE, 2);
      if (next == '=') return single(TExprToken::etLE, 2);
      return single(TExprToken::etLT, 1);
    case '>':
      if (next == '=') return single(TExprToken::etGE, 2);
      return single(TExprToken::etGT, 1);
    case '-':
      if (MinusSubtracts()) return single(TExprToken::etSUB, 1);
      return ReadNumber();
    case '\'':
      return ReadCharLiteral();
    case '[':
      return ReadName();
    default:
      break;
  }
  if (IsDigit(c)) return ReadNumber();
  // Anything else outside quotes, such as "." in ".5" or a non-ASCII byte, is an error.
  if (IsLetter(c) || c == '_' || c == '?') return ReadSymbol();
  throw DatabaseError(ErrorKind::kUsage, FormatMessage("Invalid filter expression character: '%s'",
                                                       CharacterAt(text_, pos_)));
}

void TFilterTokenizer::ReadNumber() {
  const std::size_t start = pos_++;
  const std::size_t sep = decimal_separator_.size();
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    // The lexeme is not checked, so "1.2.3" is one token. A sign continues it only right after e
    // or E: "1e-5" is one token, while "1-5" gives "1", a subtracting "-" and "5".
    if (IsDigit(c) || c == 'e' || c == 'E') {
      ++pos_;
    } else if ((c == '+' || c == '-') && (text_[pos_ - 1] == 'e' || text_[pos_ - 1] == 'E')) {
      ++pos_;
    } else if (text_.substr(pos_, sep) == decimal_separator_) {
      // With "," as separator, "1, 2" lists two numbers: a comma before a blank ends the number.
      if (decimal_separator_ == "," && (pos_ + 1 >= text_.size() || IsBlank(text_[pos_ + 1])))
        break;
      // With "," as separator "1,5" is one number, so "IN (1,2)" needs a blank after the comma.
      pos_ += sep;
    } else {
      break;
    }
  }
  token_.kind = TExprToken::etNumLiteral;
  token_.text.assign(text_.substr(start, pos_ - start));
}

void TFilterTokenizer::ReadCharLiteral() {
  std::size_t p = pos_ + 1;
  std::size_t chars = 0;
  const auto n = static_cast<std::int32_t>(text_.size());
  for (;;) {
    if (p >= text_.size()) throw DatabaseError(ErrorKind::kUsage, "Unterminated string constant");
    if (text_[p] == '\'') {
      // A doubled quote stands for one quote: 'it''s' yields it's.
      if (p + 1 < text_.size() && text_[p + 1] == '\'') {
        // chars counts characters and keeps counting past the limit, so the scan still reaches the
        // closing quote and only the copying stops.
        if (chars++ < kMaxCharLiteralLength) token_.text.push_back('\'');
        p += 2;
        continue;
      }
      break;
    }
    auto i = static_cast<std::int32_t>(p);
    // Advancing by a whole code point keeps the cut from splitting a multibyte character.
    U8_FWD_1(reinterpret_cast<const std::uint8_t*>(text_.data()), i, n);
    if (chars++ < kMaxCharLiteralLength)
      token_.text.append(text_.substr(p, static_cast<std::size_t>(i) - p));
    p = static_cast<std::size_t>(i);
  }
  token_.kind = TExprToken::etCharLiteral;
  pos_ = p + 1;
}

void TFilterTokenizer::ReadName() {
  // The first "]" closes the name, so a name cannot contain "]", and "[]" gives an empty name.
  const std::size_t close = text_.find(']', pos_ + 1);
  if (close == std::string_view::npos)
    throw DatabaseError(ErrorKind::kUsage, "Unterminated field name");
  token_.kind = TExprToken::etName;
  token_.text.assign(text_.substr(pos_ + 1, close - pos_ - 1));
  pos_ = close + 1;
}

void TFilterTokenizer::ReadSymbol() {
  const std::size_t start = pos_++;
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    // Dots and brackets continue a symbol, so "T.Name" is one token.
    if (!(IsLetter(c) || IsDigit(c) || c == '_' || c == '.' || c == '[' || c == ']')) break;
    ++pos_;
  }
  token_.text.assign(text_.substr(start, pos_ - start));
  // Case is ignored here, while AND, OR and NOT stay etSymbol and are recognized in Next.
  if (base::EqualsIgnoringAsciiCase(token_.text, "LIKE"))
    token_.kind = TExprToken::etLIKE;
  else if (base::EqualsIgnoringAsciiCase(token_.text, "IN"))
    token_.kind = TExprToken::etIN;
  else
    token_.kind = TExprToken::etSymbol;
}

}  // namespace dlr::store
