/*
 * Turns chart text into the lines of a chat paste and steps one paste through them on the caller's
 * clock. Tick moves each line out of the stored list and clears the list after the last, so
 * Running turns false and Start may begin again.
 */
#include "ui/model/chat_paste.h"

#include <algorithm>
#include <utility>

namespace dlr::ui {

namespace {
constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";  // U+3000
}

std::string ChatLineText(std::string_view line, bool FillBlank) {
  // An empty line still sends a visible character. For example, the middle line of "a\n\nb" goes
  // as "." with FillBlank and as " " without.
  if (line.empty()) return FillBlank ? "." : " ";
  if (!FillBlank) return std::string(line);
  std::string out;
  out.reserve(line.size() * 2);
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] == ' ') {
      out.push_back('.');
      ++i;
    } else if (line.substr(i, kIdeographicSpace.size()) == kIdeographicSpace) {
      out += "..";
      i += kIdeographicSpace.size();
    } else {
      out.push_back(line[i]);
      ++i;
    }
  }
  return out;
}

std::vector<std::string> ChatLines(std::string_view text, bool FillBlank) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Ending at text.size() keeps a trailing line end from adding an empty line: "a\r\nb\n" gives
  // {"a", "b"}.
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(ChatLineText(text.substr(start), FillBlank));
      break;
    }
    lines.push_back(ChatLineText(text.substr(start, end - start), FillBlank));
    // CR LF is consumed as one end; a lone CR or LF as one. For example, "a\r\rb" gives "a", an
    // empty line, then "b".
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

bool ChatPaste::Start(std::vector<std::string> lines, int ChatSpeed, std::int64_t now_ms) {
  if (Running()) return false;
  lines_ = std::move(lines);
  next_ = 0;
  // For example, ChatSpeed 12 is clamped to 9, giving 9000 ms; 0 becomes 1, giving 1000 ms.
  interval_ms_ = std::int64_t{1000} * std::clamp(ChatSpeed, kMinChatSpeed, kMaxChatSpeed);
  due_ms_ = now_ms + interval_ms_;
  return true;
}

std::optional<std::string> ChatPaste::Tick(std::int64_t now_ms) {
  if (!Running() || now_ms < due_ms_) return std::nullopt;
  std::string line = std::move(lines_[next_]);
  ++next_;
  // The next pause counts from this tick, not from the old due time, so a late tick delays every
  // later line by the same amount.
  due_ms_ = now_ms + interval_ms_;
  if (!Running()) lines_.clear();
  return line;
}

}  // namespace dlr::ui
