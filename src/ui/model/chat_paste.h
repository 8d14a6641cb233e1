// The chat paste: the chart text typed into another program's chat input one line at a time,
// each line after a pause of ChatSpeed seconds, as Ctrl+V then Enter.
//
// ChatLines turns the text into the lines that are sent. With FillBlank checked, blanks that a
// chat input would swallow or collapse are made visible: an empty line becomes one space, then
// every ASCII space becomes "." and every ideographic space (U+3000) "..", so the plate keeps its
// columns. Unchecked, lines go as they are and an empty line as one space, since an input that
// receives nothing before Enter sends nothing.
//
// ChatPaste is the run of one paste, driven by the caller's clock: Start takes the lines and the
// present time, Tick hands out a line once its pause has passed. A paste runs to its last line;
// Start during a run is refused, so a second hot key cannot interleave its lines with the first
// run's (which would garble both). Times are milliseconds of any monotonic clock. Values only;
// not thread-safe; nothing here throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dlr::ui {

inline constexpr int kMinChatSpeed = 1;
inline constexpr int kMaxChatSpeed = 9;
inline constexpr int kDefaultChatSpeed = 3;

// The line as it is sent.
std::string ChatLineText(std::string_view line, bool FillBlank);

// The lines of text (ended by CR LF, LF or CR; a final line end starts no further line), each as
// ChatLineText gives it.
std::vector<std::string> ChatLines(std::string_view text, bool FillBlank);

class ChatPaste {
 public:
  // Begins a paste of lines with ChatSpeed seconds (clamped to 1..9) before each line, the first
  // included. Returns false and changes nothing while a paste runs; an empty list starts nothing
  // and returns true.
  bool Start(std::vector<std::string> lines, int ChatSpeed, std::int64_t now_ms);

  bool Running() const { return next_ < lines_.size(); }

  // When the next line is due; meaningful while Running.
  std::int64_t NextDueMs() const { return due_ms_; }

  // The next line when its pause has passed by now_ms (the following pause starts now), else
  // nullopt. After the last line the paste is over.
  std::optional<std::string> Tick(std::int64_t now_ms);

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  std::int64_t interval_ms_ = 0;
  std::int64_t due_ms_ = 0;
};

}  // namespace dlr::ui
