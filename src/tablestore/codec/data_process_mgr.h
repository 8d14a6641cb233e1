// What the compression and encryption managers share: the registry in which they look names
// up, the current algorithm object with its registered name, and the progress events handed on
// to every algorithm object they create. A manager belongs to one open database and is used by
// one thread at a time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "tablestore/codec/algo_registry.h"
#include "tablestore/codec/data_process.h"
#include "tablestore/format/database_error.h"

namespace dlr::store {

template <class A>
class TDataProcessMgr {
 public:
  // The registered name of the current algorithm; empty until one is set.
  const std::string& AlgoName() const { return algo_name_; }

  // Progress of the current and of every later algorithm object.
  void SetProgressEvents(TProgressEvent on_encode, TProgressEvent on_decode) {
    on_encode_ = std::move(on_encode);
    on_decode_ = std::move(on_decode);
    if (algo_) Wire(*algo_);
  }

 protected:
  explicit TDataProcessMgr(const AlgoRegistry& registry) : registry_(&registry) {}
  ~TDataProcessMgr() = default;
  TDataProcessMgr(TDataProcessMgr&&) noexcept = default;
  TDataProcessMgr& operator=(TDataProcessMgr&&) noexcept = default;

  const AlgoRegistry& Registry() const { return *registry_; }

  // Makes the entry's algorithm current. The current object stays when it is already of that
  // class; otherwise a new one is created and set up by configure before it replaces the old.
  void Select(const AlgoEntry<A>& entry, const std::function<void(A&)>& configure) {
    if (!algo_ || !IsOfType(*algo_, entry.type)) {
      auto algo = entry.create();
      configure(*algo);
      Wire(*algo);
      algo_ = std::move(algo);
    }
    algo_name_ = entry.name;
  }

  A* CurrentOrNull() { return algo_.get(); }
  const A* CurrentOrNull() const { return algo_.get(); }
  // The current algorithm; "General error" before one is set.
  A& Current() {
    if (!algo_) throw DatabaseError(ErrorKind::kUsage, "General error");
    return *algo_;
  }

 private:
  // Takes a reference, so that typeid inspects the object without a dereference expression.
  static bool IsOfType(const A& object, std::type_index type) {
    return std::type_index(typeid(object)) == type;
  }
  void Wire(A& algo) const {
    algo.SetOnEncodeProgress(on_encode_);
    algo.SetOnDecodeProgress(on_decode_);
  }

  const AlgoRegistry* registry_;
  std::unique_ptr<A> algo_;
  std::string algo_name_;
  TProgressEvent on_encode_;
  TProgressEvent on_decode_;
};

}  // namespace dlr::store
