// Saving the window or the chart memo as a picture: which widget a request renders, the file and
// format it writes, and the picture's size in pixels.
//
// A picture is rendered from the widget itself at the screen's scale, never copied from the
// screen: a screen copy would take in whatever window or menu lies over the rectangle (another
// program's content among it) and is refused under Wayland. A request is carried out after the
// pop-up menu and the save dialog have closed; a new request before that replaces the pending
// one. Values only; not thread-safe; nothing here throws.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dlr::ui {

// The menu items: Tag 0 "保存窗体为图片" (the whole window), Tag 1 "保存六壬课为图片" (the memo).
enum class PictureKind { kWindow, kMemo };
PictureKind PictureKindOfTag(int tag);

enum class PictureFormat { kBmp, kPng };

// The save dialog's filters, in order; the first is the default.
inline constexpr std::string_view kBmpFilter = "位图(*.bmp)";
inline constexpr std::string_view kPngFilter = "PNG 图像(*.png)";

struct PictureFile {
  std::string Path;  // UTF-8
  PictureFormat Format = PictureFormat::kBmp;
  friend bool operator==(const PictureFile&, const PictureFile&) = default;
};

// The file the dialog's choice names: an extension .bmp or .png (any case) decides the format;
// any other name gets the chosen filter's extension appended ("bmp" when the filter is neither).
PictureFile ResolvePictureFile(std::string_view chosen, std::string_view selected_filter);

struct PictureRequest {
  PictureFile File;
  PictureKind Kind = PictureKind::kWindow;
  friend bool operator==(const PictureRequest&, const PictureRequest&) = default;
};

// At most one request waiting for the menu to close.
class PendingPicture {
 public:
  void Request(PictureRequest request) { pending_ = std::move(request); }
  bool Pending() const { return pending_.has_value(); }
  // The request, once: taking it clears it, so a failed save is reported once and not retried.
  std::optional<PictureRequest> Take();

 private:
  std::optional<PictureRequest> pending_;
};

struct PixelSize {
  int Width = 0;
  int Height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The size in pixels of a widget of the given logical size rendered at the screen's device pixel
// ratio (values below 1 count as 1; the result is rounded as the renderer rounds it).
PixelSize PicturePixelSize(int width, int height, double device_pixel_ratio);

}  // namespace dlr::ui
