/*
 * Composes the clipboard text of the chart and rewrites its line ends for the platform.
 */
#include "ui/model/copy_text.h"

namespace dlr::ui {

LineEnd PlatformLineEnd() {
#ifdef _WIN32
  return LineEnd::kCrLf;
#else
  return LineEnd::kLf;
#endif
}

std::string WithLineEnds(std::string_view text, LineEnd end) {
  const std::string_view eol = end == LineEnd::kCrLf ? "\r\n" : "\n";
  std::string out;
  // Room for growth, since LF to CR LF adds one byte per line.
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // CR LF, a lone CR and LF each become one eol. With kLf, "a\r\nb\rc" becomes "a\nb\nc".
    if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += eol;
    } else if (c == '\n') {
      out += eol;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string CopyText(const engine::T6r& ke, int StyleBodyID,
                     const engine::ChartTextOptions& options, bool DisplayJieqi, LineEnd end) {
  return WithLineEnds(engine::ChartTextWithJieqi(ke, StyleBodyID, options, DisplayJieqi), end);
}

}  // namespace dlr::ui
