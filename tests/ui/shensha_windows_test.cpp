/*
 * GoogleTest checks of the model behind the shensha windows. LoadShenShaList turns a chart and a
 * selection file into list lines plus an error text. OpenShenShaChoice gives the checkable items
 * with their state from the file, and SaveShenShaChoice writes the checked ones back, returning an
 * error text or nullopt. Each test gets its own directory under the system temp path, holding the
 * selection file, and a chart set to a fixed time.
 */
#include "ui/model/shensha_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "calendar/date_time.h"
#include "readings/shensha.h"
#include "readings/shensha_selection_file.h"

namespace dlr::ui {
namespace {

namespace fs = std::filesystem;

class ShenShaWindowsTest : public ::testing::Test {
 protected:
  ShenShaWindowsTest() {
    // The directory name joins the run's random seed and the test name, so repeated or parallel
    // runs do not share files; removing it first discards anything a previous run left behind.
    dir_ = fs::temp_directory_path() /
           ("dlr_shensha_windows_" +
            std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = dir_ / "004.dat";
    chart_.SetDateTime(calendar::EncodeDateTime(2020, 2, 4, 17, 4));
  }
  ~ShenShaWindowsTest() override { fs::remove_all(dir_); }

  fs::path dir_;
  fs::path file_;
  calendar::TSSObject chart_;
};

TEST_F(ShenShaWindowsTest, TheListFollowsTheSelectionFileAndWithoutOneShowsEverything) {
  // With no file there is no error, and the list equals the unfiltered list built from nullopt.
  const ShenShaList all = LoadShenShaList(chart_, file_);
  EXPECT_EQ(all.Error, "");
  EXPECT_EQ(all.Lines, readings::BuildShenShaList(chart_, std::nullopt));

  readings::WriteSelectionFile(file_, {"驿马"});
  const ShenShaList some = LoadShenShaList(chart_, file_);
  EXPECT_EQ(some.Error, "");
  EXPECT_EQ(some.Lines, readings::BuildShenShaList(chart_, std::vector<std::string>{"驿马"}));
  // For this chart the one selected name yields three lines.
  EXPECT_EQ(std::count_if(some.Lines.begin(), some.Lines.end(),
                          [](const std::string& l) { return l.ends_with("驿马"); }),
            3);
}

TEST_F(ShenShaWindowsTest, ConfirmingWritesTheCheckedItemsThatTheNextOpeningChecks) {
  ShenShaChoice choice = OpenShenShaChoice(file_);
  // With no file, every one of the 137 items is offered already checked.
  ASSERT_EQ(choice.Items.size(), 137u);
  EXPECT_TRUE(std::all_of(choice.Items.begin(), choice.Items.end(),
                          [](const readings::ShenShaItem& i) { return i.Checked; }));
  for (readings::ShenShaItem& item : choice.Items) item.Checked = false;
  readings::SetShenShaItemChecked(choice.Items, "驿马", true);
  // nullopt means the write succeeded.
  EXPECT_EQ(SaveShenShaChoice(file_, choice.Items), std::nullopt);

  const auto saved = readings::ReadSelectionFile(file_);
  ASSERT_TRUE(saved.has_value());
  // Checking the one name leaves three entries of it in the file, and reopening must restore
  // exactly the saved check states.
  EXPECT_EQ(*saved, (std::vector<std::string>{"驿马", "驿马", "驿马"}));
  EXPECT_EQ(OpenShenShaChoice(file_).Items, choice.Items);
}

TEST_F(ShenShaWindowsTest, AFailedWriteNamesTheFileAndKeepsTheOldSelection) {
  readings::WriteSelectionFile(file_, {"驿马"});
  ShenShaChoice choice = OpenShenShaChoice(file_);
  // The path lies under a directory that does not exist, so the write must fail.
  const fs::path nowhere = dir_ / "没有的目录" / "004.dat";
  const std::optional<std::string> error = SaveShenShaChoice(nowhere, choice.Items);
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("004.dat"), std::string::npos) << *error;
  // The failed save to the other path leaves the existing file as it was.
  EXPECT_EQ(readings::ReadSelectionFile(file_), std::vector<std::string>{"驿马"});
}

TEST_F(ShenShaWindowsTest, AnUnreadableSelectionCountsAsAbsentAndIsReported) {
  fs::create_directory(file_);  // a directory where the file should be cannot be read
  const ShenShaList list = LoadShenShaList(chart_, file_);
  EXPECT_NE(list.Error.find("004.dat"), std::string::npos) << list.Error;
  EXPECT_EQ(list.Lines, readings::BuildShenShaList(chart_, std::nullopt));
  // The choice reports the read error too, but it still offers all 137 items.
  const ShenShaChoice choice = OpenShenShaChoice(file_);
  EXPECT_FALSE(choice.Error.empty());
  EXPECT_EQ(choice.Items.size(), 137u);
}

}  // namespace
}  // namespace dlr::ui
