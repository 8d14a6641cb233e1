// The tree of a parsed filter expression and its evaluation against the current record.
//
// TFilterParser builds the tree, checking types as it goes, so that evaluation meets only
// operands of the types it expects. All nodes belong to one TExprNodes object and live as long
// as it does; nodes point at each other with plain pointers. Each node keeps the value of its
// last evaluation, so evaluating the same tree for record after record reuses the same storage
// and allocates nothing beyond what longer strings need.
//
// Calculate changes those per-node values: one TExprNodes must not be evaluated from two
// threads at once. It raises DatabaseError for "Division by zero", "Arithmetic overflow" and
// whatever the field provider raises while reading a record; the tree stays usable afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tablestore/filter/field_provider.h"
#include "tablestore/format/field_type.h"
#include "tablestore/value/value.h"

namespace dlr::store {

class Collation;

enum class TStoreOperator : std::uint8_t {
  toNOTDEFINED,
  toISBLANK,
  toNOTBLANK,
  toEQ,
  toNE,
  toGT,
  toLT,
  toGE,
  toLE,
  toNOT,
  toAND,
  toOR,
  toADD,
  toSUB,
  toMUL,
  toDIV,
  toMOD,
  toLIKE,
  toIN,
  toASSIGN,
};

enum class TStoreFunction : std::uint8_t {
  tfUnknown,
  tfUpper,
  tfLower,
  tfSubString,
  tfTrim,
  tfTrimLeft,
  tfTrimRight,
  tfYear,
  tfMonth,
  tfDay,
  tfHour,
  tfMinute,
  tfSecond,
  tfGetDate,
};

// String comparison options of a filter, a bit set.
enum TStrCompOption : std::uint8_t {
  scCaseInsensitive = 1 << 0,
  // Compare 'abc*' as the four characters it holds instead of as a prefix.
  scNoPartialCompare = 1 << 1,
};
using TStrCompOptions = std::uint8_t;

enum class TExprKind : std::uint8_t { enField, enConst, enFunc, enOperator };

struct TExprNode {
  TExprKind kind = TExprKind::enConst;
  TStoreOperator op = TStoreOperator::toNOTDEFINED;
  TStoreFunction function = TStoreFunction::tfUnknown;
  std::string symbol;                       // field or function name as written
  TFieldType type = TFieldType::ftUnknown;  // type of the node's result
  // A constant's value; for every other node the result of its last evaluation.
  TStoreValue value;
  TExprNode* left = nullptr;
  TExprNode* right = nullptr;
  std::vector<TExprNode*> args;  // function arguments, or the items of IN
  int field_index = -1;
  // For a string constant with "*": the characters before the first "*"; -1 otherwise.
  int partial_length = -1;
  int depth = 1;  // height of the subtree below and including this node
};

class TExprNodes {
 public:
  TExprNodes();
  ~TExprNodes();
  TExprNodes(TExprNodes&&) noexcept;
  TExprNodes& operator=(TExprNodes&&) noexcept;

  // A new node owned by this tree.
  TExprNode& NewNode(TExprKind kind);
  void SetRoot(TExprNode* root) { root_ = root; }
  const TExprNode* root() const { return root_; }
  bool empty() const { return root_ == nullptr; }

  // Evaluates the expression for the provider's current record; an empty tree accepts every
  // record. The root must be of type ftBoolean (TFilterParser guarantees it).
  bool Calculate(TFilterFieldProvider& fields, const Collation& collation, TStrCompOptions options);

 private:
  std::vector<std::unique_ptr<TExprNode>> nodes_;
  TExprNode* root_ = nullptr;
  // Working storage for LIKE, kept between records.
  std::u32string like_value_;
  std::u32string like_pattern_;
};

}  // namespace dlr::store
