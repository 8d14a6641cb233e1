/*
 * Tests ReferenceLibrary, the read-only table of texts keyed by day pillar number and course. It
 * checks where the file is looked for, that the library built with the program matches the
 * generator and the engine for all 720 entries, and how open failures are reported.
 */
#include "cases/reference_library.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "calendar/ganzhi.h"
#include "reference_text.h"
#include "tablestore/store_check.h"
#include "tablestore/store_file_io.h"
#include "temp_dir.h"

namespace dlr::cases {
namespace {

using testing::TempDir;

TEST(ReferenceLibraryTest, LooksInTheDataDirectoryThenBesideTheProgram) {
  TempDir dir;
  const auto data = dir.File("data-dir");
  const auto program = dir.File("prefix/bin");
  const auto installed = dir.File("prefix/share/dlr/002.dat");
  const auto built = dir.File("prefix/bin/data/002.dat");
  // The data directory's 002.dat comes first, then an installed share path, then a data directory
  // beside the program; with no program path only the first remains.
  EXPECT_EQ(ReferenceLibraryCandidates(data, program),
            (std::vector<std::filesystem::path>{data / "002.dat", installed, built}));
  EXPECT_EQ(ReferenceLibraryCandidates(data, {}),
            (std::vector<std::filesystem::path>{data / "002.dat"}));

  EXPECT_EQ(FindReferenceLibrary(data, program), data / "002.dat");  // none exists
  // The files are created from the last candidate to the first, so each new one wins and shows the
  // search order.
  for (const auto& file : {built, installed, data / "002.dat"}) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "x";
    EXPECT_EQ(FindReferenceLibrary(data, program), file);
  }
  // Unlike CaseFilter the values are numbers and go in without quotes.
  EXPECT_EQ(ReferenceFilter(12, 7), "(ri=12) and (ju=7)");
}

// The library the build wrote: every pillar and course, each text as the generator writes it
// from the engine, naming the chart's transmissions.
TEST(ReferenceLibraryTest, TheBuiltLibraryHoldsEveryCourseAsTheEngineCastsIt) {
  // DLR_REFERENCE_LIBRARY is the path of the library the build wrote.
  const std::filesystem::path file = DLR_REFERENCE_LIBRARY;
  {
    store::TStoreFileIO io;
    io.Open(file.string());
    // The store's checker must find no problems and 720 records, 60 pillars by 12 courses.
    const store::TCheckReport report = store::CheckDatabase(io);
    EXPECT_TRUE(report.Sound()) << report.Problems.front();
    EXPECT_EQ(report.Records, 720);
  }
  store::TStoreSession session;
  ReferenceLibrary library(session, file);
  library.Open();
  EXPECT_EQ(library.Table().RecordCount(), 720);
  EXPECT_EQ(library.Table().CurrentIndex(), 0);

  engine::T6r ke;
  for (int ri = 1; ri <= 60; ++ri) {
    for (int ju = 1; ju <= 12; ++ju) {
      SCOPED_TRACE(std::to_string(ri) + "/" + std::to_string(ju));
      const auto text = library.Lookup(ri, ju);
      ASSERT_TRUE(text.has_value());
      EXPECT_EQ(*text, reference::ReferenceText(ri, ju));
      // CastCourse sets up the chart, so the text can be compared with the engine's own
      // transmissions and pattern name.
      reference::CastCourse(ke, ri, ju);
      ASSERT_EQ(ke.Ju(), ju);
      ASSERT_EQ(calendar::JiaziNumber(ke.RiZhu()), ri);
      // rfind at position 0 tests that the text begins with the pillar's name.
      EXPECT_EQ(text->rfind(calendar::JiaziText(ke.RiZhu()), 0), 0u);
      // Entries 1 to 3 of Chuan[2] give the names the text must show after 初传, 中传 and 末传.
      const auto& chuan = ke.Ke().Chuan[2];
      EXPECT_NE(text->find("初传" + chuan[1].Name + "（"), std::string::npos);
      EXPECT_NE(text->find("中传" + chuan[2].Name + "（"), std::string::npos);
      EXPECT_NE(text->find("末传" + chuan[3].Name + "（"), std::string::npos);
      EXPECT_NE(text->find(ke.KegeNameCong() + "："), std::string::npos);
    }
  }
  // A pillar number past 60 has no entry and gives nullopt, not an error.
  EXPECT_FALSE(library.Lookup(61, 1).has_value());
}

TEST(ReferenceLibraryTest, ReportsTheStoresMessageAndThePath) {
  TempDir dir;
  const auto file = dir.File("002.dat");
  store::TStoreSession session;
  ReferenceLibrary missing(session, file);
  try {
    // Lookup opens the library by itself, so a missing file is reported on the first lookup.
    missing.Lookup(1, 1);
    FAIL() << "a missing library gave a text";
  } catch (const LibraryError& e) {
    EXPECT_EQ(e.Path(), file);
    EXPECT_NE(e.Message().find("Cannot open file"), std::string::npos);
  }
  ASSERT_TRUE(
      store::TStoreFileIO::CreateDatabase(file.string(), store::TMediumType::mtDisk, nullptr, {}));
  ReferenceLibrary empty(session, file);
  try {
    // The empty database opens as a file but lacks the zzb table.
    empty.Open();
    FAIL() << "a library without its table opened";
  } catch (const LibraryError& e) {
    EXPECT_EQ(e.Message(), "Table 'zzb' not found");
  }
}

}  // namespace
}  // namespace dlr::cases
