/*
 * Looks up and lists the entries of a registry's two algorithm lists, and holds the built-in
 * registry. Find walks a list in registration order, and Names copies the names in that same
 * order. BuiltIn fills its registry inside a function-local static, which C++ initializes exactly
 * once, even when the first calls come from several threads.
 */
#include "tablestore/codec/algo_registry.h"

#include <algorithm>

#include "base/ascii.h"
#include "tablestore/codec/compression.h"
#include "tablestore/codec/field_cipher.h"

namespace dlr::store {

namespace {

// Algorithm names are ASCII, so ASCII folding is all the comparison needs.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return base::EqualsIgnoringAsciiCase(a, b);
}

template <class Entry>
const Entry* Find(const std::vector<Entry>& list, std::string_view name) {
  // Register merges entries by class, not by name, so two entries may share a name. When they do,
  // the one registered first is found.
  for (const auto& entry : list) {
    if (SameNameIgnoringCase(entry.name, name)) return &entry;
  }
  return nullptr;
}

template <class Entry>
std::vector<std::string> Names(const std::vector<Entry>& list) {
  std::vector<std::string> names;
  names.reserve(list.size());
  for (const auto& entry : list) names.push_back(entry.name);
  return names;
}

}  // namespace

const AlgoRegistry::CompressEntry* AlgoRegistry::FindCompressAlgo(std::string_view name) const {
  return Find(compress_, name);
}

const AlgoRegistry::EncryptEntry* AlgoRegistry::FindEncryptAlgo(std::string_view name) const {
  return Find(encrypt_, name);
}

std::vector<std::string> AlgoRegistry::GetCompressAlgoNames() const {
  return Names(compress_);
}

std::vector<std::string> AlgoRegistry::GetEncryptAlgoNames() const {
  return Names(encrypt_);
}

const AlgoRegistry& AlgoRegistry::BuiltIn() {
  // After this initializer runs, the registry is only ever read.
  static const AlgoRegistry registry = [] {
    AlgoRegistry r;
    // This order of registration is also the order in which GetCompressAlgoNames and
    // GetEncryptAlgoNames report the names.
    r.RegisterCompressAlgo<TZlibCompressAlgo>("ZLIB");
    r.RegisterEncryptAlgo<TCipherAlgoBlowfish>("Blowfish");
    r.RegisterEncryptAlgo<TCipherAlgoTwofish>("Twofish");
    r.RegisterEncryptAlgo<TCipherAlgoGost>("Gost");
    return r;
  }();
  return registry;
}

}  // namespace dlr::store
