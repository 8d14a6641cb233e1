/*
 * Turns a save-dialog choice into a path and format, maps a menu tag to the widget it renders,
 * keeps one pending request and scales a logical size to pixels. EndsWithNoCase lowers only the
 * file name's tail, so the suffixes given to it must be lowercase.
 */
#include "ui/model/picture_capture.h"

#include <cctype>
#include <cmath>
#include <utility>

namespace dlr::ui {

PictureKind PictureKindOfTag(int tag) {
  // Any tag but 0, not only 1, selects the memo.
  return tag == 0 ? PictureKind::kWindow : PictureKind::kMemo;
}

namespace {

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  const std::string_view tail = text.substr(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(tail[i])) != suffix[i]) return false;
  return true;
}

}  // namespace

PictureFile ResolvePictureFile(std::string_view chosen, std::string_view selected_filter) {
  if (EndsWithNoCase(chosen, ".bmp")) return {std::string(chosen), PictureFormat::kBmp};
  if (EndsWithNoCase(chosen, ".png")) return {std::string(chosen), PictureFormat::kPng};
  // A name without a known extension gets one, e.g. "chart" with the PNG filter gives "chart.png",
  // and "chart.jpg" with the BMP filter gives "chart.jpg.bmp".
  if (selected_filter == kPngFilter) return {std::string(chosen) + ".png", PictureFormat::kPng};
  return {std::string(chosen) + ".bmp", PictureFormat::kBmp};
}

std::optional<PictureRequest> PendingPicture::Take() {
  // std::exchange hands back the old value and leaves pending_ empty, so a second Take answers
  // nullopt.
  return std::exchange(pending_, std::nullopt);
}

PixelSize PicturePixelSize(int width, int height, double device_pixel_ratio) {
  // Example: 300 x 200 at ratio 1.5 gives lround(450.0) x lround(300.0) = 450 x 300; a ratio of
  // 0.5 counts as 1 and gives 300 x 200.
  const double ratio = device_pixel_ratio < 1.0 ? 1.0 : device_pixel_ratio;
  return {static_cast<int>(std::lround(width * ratio)),
          static_cast<int>(std::lround(height * ratio))};
}

}  // namespace dlr::ui
