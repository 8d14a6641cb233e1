/*
 * Tests the selection-file layer. EncodeSelectionText and DecodeSelectionText convert item texts
 * to bytes and back, and ReadSelectionFile and WriteSelectionFile move those bytes to and from
 * disk. Writing produces GBK with CRLF after every line and no byte-order mark. Reading also
 * accepts UTF-8 and UTF-16 marked by a byte-order mark, splits on any line end, and does not throw
 * on broken bytes. A failed write must report the path, keep the old file and leave no temporary
 * file behind.
 */
#include "readings/shensha_selection_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "readings/shensha_selection.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#endif

namespace dlr::readings {
namespace {

namespace fs = std::filesystem;

// Builds a string from byte values so that non-ASCII bytes can be written as numbers.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (const int v : values) s += static_cast<char>(v);
  return s;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class SelectionFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random seed and test name keep concurrent runs and separate tests out of each other's
    // directories.
    dir_ = fs::temp_directory_path() /
           ("dlr-selection-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    // Owner permissions are restored first because the read-only test makes the directory
    // unwritable. If it stops early, remove_all could not delete the entries.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  // Lists the bare file names so that tests can prove no temporary file was left next to the
  // target.
  std::vector<fs::path> Entries() const {
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    return names;
  }
  fs::path dir_;
};

TEST(SelectionTextTest, WritesGbkWithCrLfAfterEveryLineAndNoByteOrderMark) {
  EXPECT_EQ(
      EncodeSelectionText({"以下为年干神煞", "天庭", "驿马"}),
      Bytes({0xD2, 0xD4, 0xCF, 0xC2, 0xCE, 0xAA, 0xC4, 0xEA, 0xB8, 0xC9, 0xC9, 0xF1, 0xC9, 0xB7,
             '\r', '\n', 0xCC, 0xEC, 0xCD, 0xA5, '\r', '\n', 0xE6, 0xE4, 0xC2, 0xED, '\r', '\n'}));
  // An empty list gives no bytes, while one empty line still gets its CRLF, so the two stay
  // distinct on disk.
  EXPECT_EQ(EncodeSelectionText({}), "");
  EXPECT_EQ(EncodeSelectionText({""}), "\r\n");
}

TEST(SelectionTextTest, AllItemTextsRoundTripByteForByte) {
  // Every item text of a first-use selection must survive encode and decode, and re-encoding the
  // decoded lines must reproduce the same bytes.
  const std::vector<std::string> texts = CheckedShenShaTexts(OpenShenShaSelection(std::nullopt));
  const std::string bytes = EncodeSelectionText(texts);
  EXPECT_EQ(DecodeSelectionText(bytes), texts);
  EXPECT_EQ(EncodeSelectionText(DecodeSelectionText(bytes)), bytes);
}

TEST(SelectionTextTest, ByteOrderMarksSelectTheEncodingAndAnyLineEndSplits) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // The cases cover a last line with no line end, a lone LF and a lone CR each splitting lines,
  // and each byte-order mark switching the decoder.
  const std::vector<Case> cases = {
      {"empty", "", {}},
      {"GBK without a final line end", Bytes({0xE6, 0xE4, 0xC2, 0xED}), {"驿马"}},
      {"an empty line", "\r\n", {""}},
      {"LF and CR alone",
       Bytes({0xE6, 0xE4, 0xC2, 0xED, '\n', 0xCC, 0xEC, 0xCD, 0xA5, '\r', 'x'}),
       {"驿马", "天庭", "x"}},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF驿马\r\n天庭\r\n", {"驿马", "天庭"}},
      {"UTF-16LE with a byte-order mark",
       Bytes({0xFF, 0xFE, 0x7F, 0x9A, 0x6C, 0x9A, '\r', 0, '\n', 0, 0x29, 0x59, 0xAD, 0x5E}),
       {"驿马", "天庭"}},
      {"UTF-16BE with a byte-order mark",
       Bytes({0xFE, 0xFF, 0x9A, 0x7F, 0x9A, 0x6C, 0, '\r', 0, '\n', 0x59, 0x29, 0x5E, 0xAD}),
       {"驿马", "天庭"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DecodeSelectionText(c.bytes), c.lines);
  }
  // UTF-8 without its mark is read as GBK: other characters, matching no item.
  EXPECT_NE(DecodeSelectionText("驿马"), std::vector<std::string>{"驿马"});
}

TEST(SelectionTextTest, BrokenBytesDecodeWithoutFailing) {
  // The inputs are an odd-length UTF-16 body, a lone lead byte, bad bytes after a UTF-8 mark, and
  // a lead byte followed by LF. Each must decode without throwing.
  for (const std::string& bytes :
       {Bytes({0xFF, 0xFE, 0x41}), Bytes({0xE6}), Bytes({0xEF, 0xBB, 0xBF, 0xFF, 0xC0}),
        Bytes({0x81, 0x0A, 0x81})}) {
    EXPECT_NO_THROW(DecodeSelectionText(bytes));
  }
}

TEST(SelectionTextTest, TextThatCannotBeWrittenFaithfullyIsRefused) {
  // The refused lines are an embedded LF, a trailing CR (either would split when read back), a
  // character outside GBK, truncated UTF-8 and a stray byte. The whole call throws even though the
  // first line is fine.
  for (const std::string& line :
       {std::string("驿\n马"), std::string("驿马\r"), std::string("\xF0\x9F\x98\x80"),
        std::string("\xE9\xA9"), std::string("\xFF")}) {
    EXPECT_THROW(EncodeSelectionText({"天庭", line}), SelectionFileError) << line;
  }
}

TEST_F(SelectionFileTest, AbsentFileIsNoSelection) {
  // A missing file or a missing parent directory both mean no saved selection, not an error.
  EXPECT_EQ(ReadSelectionFile(dir_ / "004.dat"), std::nullopt);
  EXPECT_EQ(ReadSelectionFile(dir_ / "missing" / "004.dat"), std::nullopt);
}

TEST_F(SelectionFileTest, WrittenFileIsReadBackAndReplacedWhole) {
  const fs::path file = dir_ / "004.dat";
  WriteSelectionFile(file, {"以下为年干神煞", "天庭", "驿马"});
  EXPECT_EQ(ReadBytes(file), EncodeSelectionText({"以下为年干神煞", "天庭", "驿马"}));
  EXPECT_EQ(ReadSelectionFile(file), (std::vector<std::string>{"以下为年干神煞", "天庭", "驿马"}));

  // An empty write truncates the file to zero bytes and reads back as an empty list, which differs
  // from the nullopt of a missing file.
  WriteSelectionFile(file, {});
  EXPECT_EQ(ReadBytes(file), "");
  EXPECT_EQ(ReadSelectionFile(file), std::vector<std::string>{});
  EXPECT_EQ(Entries(), std::vector<fs::path>{"004.dat"});  // no temporary file left
}

TEST_F(SelectionFileTest, BomFilesOnDiskAreRead) {
  const fs::path file = dir_ / "004.dat";
  WriteBytes(file, Bytes({0xFF, 0xFE, 0x7F, 0x9A, 0x6C, 0x9A, '\r', 0, '\n', 0}));
  EXPECT_EQ(ReadSelectionFile(file), std::vector<std::string>{"驿马"});
  WriteBytes(file, "\xEF\xBB\xBF天庭");
  EXPECT_EQ(ReadSelectionFile(file), std::vector<std::string>{"天庭"});
}

TEST_F(SelectionFileTest, FailedWritesReportTheFileAndLoseNothing) {
  const fs::path file = dir_ / "004.dat";
  const std::string old_bytes = EncodeSelectionText({"驿马"});
  WriteBytes(file, old_bytes);

  // Text GBK cannot hold: refused before anything is written.
  EXPECT_THROW(WriteSelectionFile(file, {"天庭", "\xF0\x9F\x98\x80"}), SelectionFileError);
  EXPECT_EQ(ReadBytes(file), old_bytes);

  // A directory that is a file.
  try {
    // The parent path is a regular file. The message must include the offending path.
    WriteSelectionFile(dir_ / "004.dat" / "004.dat", {"天庭"});
    ADD_FAILURE() << "no error";
  } catch (const SelectionFileError& e) {
    EXPECT_NE(std::string(e.what()).find("004.dat/004.dat"), std::string::npos) << e.what();
  }
  // A directory in the way of the file.
  fs::create_directory(dir_ / "sub");
  fs::create_directory(dir_ / "sub" / "004.dat");
  // The target is a directory. The write must fail without putting anything inside it or beside
  // it.
  EXPECT_THROW(WriteSelectionFile(dir_ / "sub" / "004.dat", {"天庭"}), SelectionFileError);
  EXPECT_TRUE(fs::is_empty(dir_ / "sub" / "004.dat"));
  EXPECT_EQ(fs::directory_iterator(dir_ / "sub")->path().filename(), "004.dat");

  EXPECT_EQ(ReadBytes(file), old_bytes);
  std::vector<fs::path> entries = Entries();
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<fs::path>{"004.dat", "sub"}));
}

#ifndef _WIN32
TEST_F(SelectionFileTest, WriteThatRunsOutOfRoomMidwayLeavesTheOldFile) {
  const fs::path file = dir_ / "004.dat";
  const std::string old_bytes = EncodeSelectionText({"驿马"});
  WriteBytes(file, old_bytes);
  const std::vector<std::string> all = CheckedShenShaTexts(OpenShenShaSelection(std::nullopt));

  // A file-size limit makes the write fail after a few bytes, even for the superuser.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool threw = false;
  try {
    WriteSelectionFile(file, all);
  } catch (const SelectionFileError&) {
    threw = true;
  }
  // The limit and handler are restored before any check, so the reads below and later tests run
  // without the limit.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_TRUE(threw);
  EXPECT_EQ(ReadBytes(file), old_bytes);
  EXPECT_EQ(Entries(), std::vector<fs::path>{"004.dat"});
}

TEST_F(SelectionFileTest, ReadOnlyDirectoryReportsTheErrorAndKeepsTheFile) {
  // Permission bits do not stop the superuser, so the test would not exercise the failure.
  if (geteuid() == 0) GTEST_SKIP() << "the superuser writes into read-only directories";
  const fs::path file = dir_ / "004.dat";
  const std::string old_bytes = EncodeSelectionText({"驿马"});
  WriteBytes(file, old_bytes);
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_THROW(WriteSelectionFile(file, {"天庭"}), SelectionFileError);
  fs::permissions(dir_, fs::perms::owner_all);
  EXPECT_EQ(ReadBytes(file), old_bytes);
}
#endif

TEST_F(SelectionFileTest, UnreadableSelectionIsAnError) {
  // A directory where the file should be cannot be read, so it is an error, unlike a missing file.
  fs::create_directory(dir_ / "004.dat");
  EXPECT_THROW(ReadSelectionFile(dir_ / "004.dat"), SelectionFileError);
}

}  // namespace
}  // namespace dlr::readings
