// The registry of the store's named algorithms: one list of compression algorithms and one of
// ciphers, each entry a name and an algorithm class that the managers instantiate. A database
// records the names it uses, and opening it looks them up here, ignoring letter case.
//
// BuiltIn() is the registry the program uses: "ZLIB" for compression and "Blowfish", "Twofish"
// and "Gost" for encryption. It is built once, on first use, and never changes afterwards, so it
// may be read from any thread. A registry built by hand is an ordinary value; it must outlive
// the managers that use it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

namespace dlr::store {

class TCompressAlgo;
class TEncryptAlgo;

template <class Algo>
struct AlgoEntry {
  std::string name;
  std::type_index type;  // the algorithm class, to tell whether a manager must replace its object
  std::function<std::unique_ptr<Algo>()> create;
};

class AlgoRegistry {
 public:
  using CompressEntry = AlgoEntry<TCompressAlgo>;
  using EncryptEntry = AlgoEntry<TEncryptAlgo>;

  // Registers the class T under name. A class registered before keeps its place in the list
  // and takes the new name.
  template <class T>
  void RegisterCompressAlgo(std::string name) {
    Register(compress_, CompressEntry{std::move(name), typeid(T),
                                      [] { return std::unique_ptr<TCompressAlgo>(new T); }});
  }
  template <class T>
  void RegisterEncryptAlgo(std::string name) {
    Register(encrypt_, EncryptEntry{std::move(name), typeid(T),
                                    [] { return std::unique_ptr<TEncryptAlgo>(new T); }});
  }

  // The entry registered under name, letter case ignored, or nullptr.
  const CompressEntry* FindCompressAlgo(std::string_view name) const;
  const EncryptEntry* FindEncryptAlgo(std::string_view name) const;

  // The registered names in order of registration.
  std::vector<std::string> GetCompressAlgoNames() const;
  std::vector<std::string> GetEncryptAlgoNames() const;

  static const AlgoRegistry& BuiltIn();

 private:
  template <class Entry>
  static void Register(std::vector<Entry>& list, Entry entry) {
    for (auto& existing : list) {
      if (existing.type == entry.type) {
        existing.name = std::move(entry.name);
        return;
      }
    }
    list.push_back(std::move(entry));
  }

  std::vector<CompressEntry> compress_;
  std::vector<EncryptEntry> encrypt_;
};

}  // namespace dlr::store
