/*
 * Checks the widget-free helpers behind saving a picture: the menu tag picks the window or the
 * memo, the chosen name and filter give the final path and format, PendingPicture holds at most
 * one request until taken, and the picture's pixel size scales with the screen ratio.
 */
#include "ui/model/picture_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dlr::ui {
namespace {

TEST(PictureCaptureTest, TheMenuItemTagChoosesTheWindowOrTheMemo) {
  EXPECT_EQ(PictureKindOfTag(0), PictureKind::kWindow);
  EXPECT_EQ(PictureKindOfTag(1), PictureKind::kMemo);
}

// A .bmp or .png extension in any letter case wins over the filter; a name without one takes the
// filter's extension; an unrecognised extension with no filter gets .bmp appended.
TEST(PictureCaptureTest, TheExtensionDecidesTheFormatAndANameWithoutOneTakesTheFilters) {
  struct Case {
    const char* chosen;
    std::string_view filter;
    PictureFile expected;
  };
  for (const Case& c : std::vector<Case>{
           {"/tmp/课.bmp", kBmpFilter, {"/tmp/课.bmp", PictureFormat::kBmp}},
           {"/tmp/课.PNG", kBmpFilter, {"/tmp/课.PNG", PictureFormat::kPng}},
           {"/tmp/课.Bmp", kPngFilter, {"/tmp/课.Bmp", PictureFormat::kBmp}},
           {"/tmp/课", kPngFilter, {"/tmp/课.png", PictureFormat::kPng}},
           {"/tmp/课", kBmpFilter, {"/tmp/课.bmp", PictureFormat::kBmp}},
           {"/tmp/课.jpg", "", {"/tmp/课.jpg.bmp", PictureFormat::kBmp}},
       })
    EXPECT_EQ(ResolvePictureFile(c.chosen, c.filter), c.expected) << c.chosen;
}

TEST(PictureCaptureTest, ANewRequestReplacesThePendingOneAndARequestIsTakenOnce) {
  PendingPicture pending;
  EXPECT_FALSE(pending.Take().has_value());
  pending.Request({{"a.bmp", PictureFormat::kBmp}, PictureKind::kWindow});
  // The second request overwrites the first instead of queueing behind it.
  pending.Request({{"b.png", PictureFormat::kPng}, PictureKind::kMemo});
  EXPECT_TRUE(pending.Pending());
  EXPECT_EQ(pending.Take(), (PictureRequest{{"b.png", PictureFormat::kPng}, PictureKind::kMemo}));
  EXPECT_FALSE(pending.Pending());
  EXPECT_FALSE(pending.Take().has_value());
}

TEST(PictureCaptureTest, ThePictureHasTheWidgetsSizeAtTheScreensScale) {
  struct Case {
    int w, h;
    double ratio;
    PixelSize expected;
  };
  // Products are rounded to whole pixels: 185 × 1.25 = 231.25 gives 231 and 313 × 1.25 = 391.25
  // gives 391; a ratio of 0 leaves the size as given.
  for (const Case& c : std::vector<Case>{{185, 313, 1.0, {185, 313}},
                                         {185, 313, 2.0, {370, 626}},
                                         {185, 313, 1.25, {231, 391}},
                                         {100, 50, 0.0, {100, 50}}})
    EXPECT_EQ(PicturePixelSize(c.w, c.h, c.ratio), c.expected) << c.ratio;
}

}  // namespace
}  // namespace dlr::ui
