/*
 * Tests the algorithm registry. The built-in instance holds ZLIB for compression and three
 * ciphers, lookups ignore case and keep the compression and cipher families apart, and registering
 * a class a second time replaces its earlier name. A TEncryptMgr built over a registry accepts
 * only the names that registry holds.
 */
#include "tablestore/codec/algo_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <typeindex>
#include <vector>

#include "tablestore/codec/compression.h"
#include "tablestore/codec/field_cipher.h"
#include "tablestore/format/database_error.h"

namespace dlr::store {
namespace {

TEST(AlgoRegistryTest, BuiltInHoldsZlibAndTheThreeCiphers) {
  const auto& registry = AlgoRegistry::BuiltIn();
  EXPECT_EQ(registry.GetCompressAlgoNames(), (std::vector<std::string>{"ZLIB"}));
  EXPECT_EQ(registry.GetEncryptAlgoNames(),
            (std::vector<std::string>{"Blowfish", "Twofish", "Gost"}));
  // BuiltIn returns the same object on every call.
  EXPECT_EQ(&registry, &AlgoRegistry::BuiltIn());
}

TEST(AlgoRegistryTest, LooksNamesUpIgnoringCase) {
  const auto& registry = AlgoRegistry::BuiltIn();
  const struct {
    const char* name;
    std::type_index type;
  } ciphers[] = {
      {"blowfish", typeid(TCipherAlgoBlowfish)},
      {"TWOFISH", typeid(TCipherAlgoTwofish)},
      {"gOsT", typeid(TCipherAlgoGost)},
  };
  for (const auto& c : ciphers) {
    const auto* entry = registry.FindEncryptAlgo(c.name);
    ASSERT_NE(entry, nullptr) << c.name;
    EXPECT_EQ(entry->type, c.type) << c.name;
    // create() makes a new object. Taking typeid of the dereferenced object checks its dynamic
    // type rather than the pointer's.
    const auto algo = entry->create();
    const auto& object = *algo;
    EXPECT_EQ(std::type_index(typeid(object)), c.type) << c.name;
  }
  ASSERT_NE(registry.FindCompressAlgo("Zlib"), nullptr);
  EXPECT_EQ(registry.FindCompressAlgo("Zlib")->name, "ZLIB");
  EXPECT_EQ(registry.FindCompressAlgo("Blowfish"), nullptr);
  EXPECT_EQ(registry.FindEncryptAlgo("ZLIB"), nullptr);
  EXPECT_EQ(registry.FindEncryptAlgo(""), nullptr);
}

TEST(AlgoRegistryTest, RegisteringAClassAgainRenamesIt) {
  AlgoRegistry registry;
  registry.RegisterEncryptAlgo<TCipherAlgoBlowfish>("Blowfish");
  registry.RegisterEncryptAlgo<TCipherAlgoGost>("Gost");
  // The entry keeps its place in the list (BF comes before Gost), and its old name no longer
  // resolves.
  registry.RegisterEncryptAlgo<TCipherAlgoBlowfish>("BF");
  EXPECT_EQ(registry.GetEncryptAlgoNames(), (std::vector<std::string>{"BF", "Gost"}));
  EXPECT_EQ(registry.FindEncryptAlgo("Blowfish"), nullptr);

  // A manager over this registry knows only its names.
  TEncryptMgr mgr(registry);
  // The manager matches names regardless of case and reports the spelling that was registered.
  // Twofish is rejected because this registry lacks it, even though BuiltIn has it.
  mgr.SetAlgoName("bf");
  EXPECT_EQ(mgr.AlgoName(), "BF");
  EXPECT_THROW(mgr.SetAlgoName("Twofish"), DatabaseError);
}

}  // namespace
}  // namespace dlr::store
