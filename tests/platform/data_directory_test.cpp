/*
 * Tests how ResolveDataDirectory picks a data directory from an explicit option, a DLR_DATA_DIR
 * variable, an Anli.dat file beside the program, and then per-platform user defaults. Each test
 * runs in its own temporary root, which holds a "portable" program directory with Anli.dat and a
 * "plain" one without it. The environment is a fake built from a map. The remaining tests cover
 * the error when no home variable is usable, UTF-8 option text, the process-level DataDirectory
 * and ProgramDirectory, and EnsureDirectory.
 */
#include "platform/data_directory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <vector>

namespace dlr::platform {
namespace {

namespace fs = std::filesystem;

// The closure owns its own copy of the map, and any name not in it gives nullopt. A case therefore
// sees exactly the variables it lists and nothing from the real process environment.
EnvironmentLookup Env(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    const auto it = vars.find(std::string(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

class DataDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Putting the test name in the path keeps tests from sharing a root. The remove_all below
    // clears anything left behind by an earlier run that did not reach TearDown.
    root_ = fs::temp_directory_path() /
            ("dlr-datadir-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    portable_ = root_ / "portable";
    plain_ = root_ / "plain";
    fs::create_directories(portable_);
    fs::create_directories(plain_);
    // Only this directory gets the marker file, so the portable_program flag chooses which kind of
    // install a case sees.
    std::ofstream(portable_ / "Anli.dat") << "x";
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_, portable_, plain_;
};

struct Case {
  const char* what;
  std::string option;
  std::map<std::string, std::string> env;
  bool portable_program;  // the program's directory holds Anli.dat
  PlatformKind platform;
  // The fixture's paths only exist once SetUp has run, so the table cannot hold portable_
  // directly; the loop swaps in portable_ wherever this is empty.
  fs::path expected;  // empty: the portable program's directory
};

TEST_F(DataDirectoryTest, FirstApplicableSourceWins) {
  const std::map<std::string, std::string> all = {{"DLR_DATA_DIR", "/env/dlr"},
                                                  {"XDG_DATA_HOME", "/xdg"},
                                                  {"HOME", "/home/u"},
                                                  {"APPDATA", "C:/Users/u/AppData/Roaming"}};
  // This map leaves out DLR_DATA_DIR, so the portable-install and per-user rows are not decided by
  // it.
  const std::map<std::string, std::string> per_user = {
      {"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/u"}, {"APPDATA", "C:/Users/u/AppData/Roaming"}};
  // Rows follow the priority order, and each drops the source that won the row before it. For
  // example, "then XDG_DATA_HOME" has no option, no DLR_DATA_DIR and the plain directory, so it
  // gives /xdg plus dlr. The macOS row gives HOME plus Library/Application Support/dlr.
  const std::vector<Case> cases = {
      {"the option first", "/opt/data", all, true, PlatformKind::kUnix, "/opt/data"},
      {"a relative option as given", "data", all, true, PlatformKind::kUnix, "data"},
      {"then DLR_DATA_DIR", "", all, true, PlatformKind::kUnix, "/env/dlr"},
      {"then a portable install", "", per_user, true, PlatformKind::kUnix, ""},
      {"a portable install on Windows", "", per_user, true, PlatformKind::kWindows, ""},
      {"then XDG_DATA_HOME", "", per_user, false, PlatformKind::kUnix, "/xdg/dlr"},
      {"then ~/.local/share",
       "",
       {{"HOME", "/home/u"}},
       false,
       PlatformKind::kUnix,
       "/home/u/.local/share/dlr"},
      {"an empty variable counts as unset",
       "",
       {{"DLR_DATA_DIR", ""}, {"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}},
       false,
       PlatformKind::kUnix,
       "/home/u/.local/share/dlr"},
      {"a relative XDG_DATA_HOME is ignored",
       "",
       {{"XDG_DATA_HOME", "rel"}, {"HOME", "/home/u"}},
       false,
       PlatformKind::kUnix,
       "/home/u/.local/share/dlr"},
      {"APPDATA on Windows", "", per_user, false, PlatformKind::kWindows,
       "C:/Users/u/AppData/Roaming/dlr"},
      {"Application Support on macOS", "", per_user, false, PlatformKind::kMacOs,
       "/home/u/Library/Application Support/dlr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataDirectoryInputs inputs;
    inputs.data_dir_option = c.option;
    inputs.environment = Env(c.env);
    inputs.program_directory = c.portable_program ? portable_ : plain_;
    inputs.platform = c.platform;
    EXPECT_EQ(ResolveDataDirectory(inputs), c.expected.empty() ? portable_ : c.expected);
  }
}

TEST_F(DataDirectoryTest, MissingHomeIsAClearError) {
  // Every platform must throw DataDirectoryError twice: with no environment set, and with HOME and
  // APPDATA present but empty, since empty counts as unset.
  for (const PlatformKind platform :
       {PlatformKind::kUnix, PlatformKind::kMacOs, PlatformKind::kWindows}) {
    DataDirectoryInputs inputs;
    inputs.platform = platform;
    EXPECT_THROW(ResolveDataDirectory(inputs), DataDirectoryError);
    inputs.environment = Env({{"HOME", ""}, {"APPDATA", ""}});
    EXPECT_THROW(ResolveDataDirectory(inputs), DataDirectoryError);
  }
}

TEST_F(DataDirectoryTest, OptionTextIsUtf8) {
  DataDirectoryInputs inputs;
  inputs.data_dir_option = "/数据/大六壬";
  // The option is Chinese text. Its u8string bytes must equal the UTF-8 input exactly.
  const std::u8string got = ResolveDataDirectory(inputs).u8string();
  EXPECT_EQ(std::string(got.begin(), got.end()), "/数据/大六壬");
}

TEST_F(DataDirectoryTest, ProcessDataDirectoryHonoursTheOptionAndKnowsTheProgram) {
  EXPECT_EQ(DataDirectory("/opt/x"), fs::path("/opt/x"));
  // ProgramDirectory reads the real process, so the test only checks that it names an existing
  // directory.
  const fs::path program = ProgramDirectory();
  EXPECT_TRUE(fs::is_directory(program)) << program;
}

TEST_F(DataDirectoryTest, EnsureDirectoryCreatesParentsAndRefusesAFile) {
  const fs::path nested = root_ / "a" / "b" / "dlr";
  EnsureDirectory(nested);
  EXPECT_TRUE(fs::is_directory(nested));
  // A second call on a directory that already exists must not throw.
  EnsureDirectory(nested);  // already there
  std::ofstream(root_ / "file") << "x";
  // Both a path that is a regular file and a path beneath a regular file must throw.
  EXPECT_THROW(EnsureDirectory(root_ / "file"), DataDirectoryError);
  EXPECT_THROW(EnsureDirectory(root_ / "file" / "dlr"), DataDirectoryError);
}

}  // namespace
}  // namespace dlr::platform
