// The main window's logic without a toolkit: the moment the user states (Y, M, D, H), the
// inquirer's natal inputs, the one chart engine DlrKe with its settings, the display and rule
// settings, what every control handler does to them, and the texts the window shows. The Qt
// window only maps its controls to these handlers and shows the state back; the tests drive the
// handlers directly.
//
// Assumptions and guarantees:
// - Handlers take what the control holds: an item index (-1 for text typed into an editable
//   combo that matches no item; records then wrap as the calendar's constructors do), a check
//   state or a text. Every index is bounded here before it reaches a table.
// - A handler that cannot act shows the window's message (through MainWindowView::ShowMessage)
//   and leaves the chart as it was. Engine errors are not expected on any path (a day the month
//   lacks is clamped to the month's last day); should one escape, the engine is unchanged (its
//   moment write is all or nothing) and the caller shows the error's message.
// - Setting state from a handler never calls another handler: the view shows the new state
//   without firing its controls' change signals.
// - Settings are read from the SettingsStore before the first cast and written to it whenever
//   one changes and when the window closes. Stored values out of range are clamped.
// - Not thread-safe: one owner, the user-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "calendar/date_time.h"
#include "engine/chart_display.h"
#include "engine/t6r.h"
#include "ui/model/settings_store.h"

namespace dlr::ui {

// What the model asks of the window around it.
class MainWindowView {
 public:
  virtual ~MainWindowView() = default;
  // The one-button modal message box (caption "提示", button "确定").
  virtual void ShowMessage(const std::string& text) = 0;
  // Put the window into the topmost band or take it out, without moving or resizing it.
  virtual void SetStayOnTop(bool on) = 0;
};

// The window's own settings variables (the engine's live in engine::EngineSettings).
struct WindowSettings {
  int StyleBodyID = 0;  // 0..5
  int StyleHeadID = 0;  // 0 full, 1 concise
  bool StayOnTop = false;
  int ChatSpeed = 3;  // seconds per line, 1..9
  bool FillBlank = false;
  bool DisplayJieqi = true;
};

// The general tab's controls as the last cast from a date left them.
struct GeneralTabState {
  calendar::CivilDate mcDate;
  int cbYear = 0;  // item index: year - 1901
  int cbMonth = 0;
  int cbShiChen = 0;
  int cbJiang = 0;
};

// The advanced tab's controls: item indexes into the sixty pairs or the twelve branches.
struct AdvancedTabState {
  int cbGZNian = 0;
  int cbGZYue = 0;
  int cbGZRi = 0;
  int cbGZShi = 0;
  int cbGZJiang = 0;
  int cbGSSRi = 0;
  int cbGSSShang = 0;
  bool rbZhou = true;
};

// The natal group "年命" and the group "手工指定行年".
struct NatalState {
  bool rbNan = true;
  std::string cbBirthdayYear = "2000";
  std::string cbBirthdayMonth = "1";
  std::string cbBirthdayDay = "1";
  bool cbEnableXingNian = false;  // "禁用行年" checked
  std::string cbBenMing = std::string(engine::kNoChoice);
  std::string cbXingNian = std::string(engine::kNoChoice);
};

// What ShowKeText last put on the screen.
struct ChartDisplay {
  std::string Memo;   // the chart text, lines ending in CR LF
  std::string Yinli;  // lblYinli
  std::string Kege;   // the course names, 昴星 · 冬蛇掩目
  bool MainZhou = true;
  std::optional<engine::NextJieqi> Next;
};

// The items the exact-time dialog is opened with and read back from (item indexes).
struct TimeDialogChoice {
  int cbYear = 0;  // year - 1901
  int cbMonth = 0;
  int cbDay = 0;
  int cbHour = 0;
};

inline constexpr int kFirstYear = 1901;
inline constexpr int kLastYear = 2050;
inline constexpr std::string_view kYearRangeMessage = "日期必须在1901-2050年范围内";
inline constexpr std::string_view kDateInvalidMessage = "日期输入错误，请检查！";
inline constexpr std::string_view kCopyOnlyMessage =
    "此样式只能应用于“复制”到剪贴板，粘贴后方可显示。";

// The names under which the settings are stored.
namespace setting_names {
inline constexpr std::string_view JiangName = "JiangName";
inline constexpr std::string_view grType = "grType";
inline constexpr std::string_view shType = "shType";
inline constexpr std::string_view Left2Right = "Left2Right";
inline constexpr std::string_view StyleBodyID = "StyleBodyID";
inline constexpr std::string_view StyleHeadID = "StyleHeadID";
inline constexpr std::string_view StayOnTop = "StayOnTop";
inline constexpr std::string_view ChatSpeed = "ChatSpeed";
inline constexpr std::string_view FillBlank = "FillBlank";
inline constexpr std::string_view DisplayJieqi = "DisplayJieqi";
inline constexpr std::string_view DisplaySizhuYMDH = "DisplaySizhuYMDH";
}  // namespace setting_names

// The choices of the twelve general-name combos of the settings page (the first is the default).
extern const std::array<std::array<std::string_view, 2>, 13> kJiangNameChoices;

class MainWindowModel {
 public:
  // Neither pointer is owned; both must outlive the model. A null store keeps the settings in
  // memory only; a null view drops messages.
  MainWindowModel(MainWindowView* view, SettingsStore* store);

  // Start-up: Y, M, D, H from `now`, the stored settings, then the first cast.
  void FormCreate(calendar::TDateTime now);
  // The first display of the chart.
  void FormShow() { ShowKeText(); }
  // Writes the settings.
  void FormClose() { SaveSettings(); }

  // Casts from Y, M, D, H (at minute 1 of the hour) and brings the general tab in line. False,
  // with the range message shown, when Y is outside 1901-2050.
  bool QiKeFromDateTime();
  // Recomputes everything the window shows of the chart.
  void ShowKeText();
  // The chart text of a body layout (0..5) with the current header and natal text, without the
  // solar-term line: what copying and saving use.
  std::string BuildKeText(int Layout) const;

  // General tab.
  void mcDateClick(const calendar::CivilDate& date);
  void cbYearChange(int index);
  void cbMonthChange(int index);
  void cbShiChenChange(int index);
  void cbJiangChange(int index);
  void rbMainZhouYeClick(bool zhou);
  // The exact-time dialog: what it opens with, and what its OK does with the chosen items.
  TimeDialogChoice SpeedButton1Preset() const;
  void SpeedButton1Accept(const TimeDialogChoice& choice);
  // A tab of the casting tabs became active: the advanced tab is filled from the chart.
  void pcQiKeTabActive();

  // Advanced tab.
  void cbGZNianChange(int index);
  void cbGZYueChange(int index);
  void cbGZRiChange(int index);
  void cbGZShiChange(int index);
  void cbGZJiangChange(int index);
  void cbGSSRiChange(int index);
  void QikeWithShang(int shang_index, bool zhou);

  // Natal groups.
  void setBirthday(bool is_male, std::string_view year, std::string_view month,
                   std::string_view day);
  void cbEnableXingNianClick(bool checked);
  void cbXingNianChange(std::string_view ben_ming, std::string_view xing_nian);

  // Settings page. `settings_page_active`: whether the settings page is the shown page.
  void rgHeadClick(int index);
  void rgBodyClick(int index, bool settings_page_active);
  void ComboBoxChange(int tag, std::string_view item);
  void rgGuirenClick(int index);
  void rgShehaiClick(int index);
  void cbLeft2RightClick(bool checked);
  void cbStayOnTopClick(bool checked);
  void cbDisplayJieqiClick(bool checked);
  void cbDisplaySizhuYMDHClick(bool checked);
  void tbChatSpeedChange(int seconds);
  void cbFillBlankClick(bool checked);

  void LoadSettings();
  void SaveSettings();

  // State, for the window to show and for the parts that work on the current chart.
  int Y() const { return Y_; }
  int M() const { return M_; }
  int D() const { return D_; }
  int H() const { return H_; }
  calendar::TDateTime Birthday() const { return Birthday_; }
  std::uint16_t BenMing() const { return BenMing_; }
  std::uint16_t XingNian() const { return XingNian_; }
  const engine::T6r& DlrKe() const { return DlrKe_; }
  const engine::EngineSettings& engine_settings() const { return *engine_settings_; }
  const WindowSettings& settings() const { return settings_; }
  const GeneralTabState& general_tab() const { return general_; }
  const AdvancedTabState& advanced_tab() const { return advanced_; }
  const NatalState& natal() const { return natal_; }
  const ChartDisplay& display() const { return display_; }
  engine::ChartTextOptions text_options() const;

  // For the lot window: sets the hour (0..23); QiKeFromDateTime and ShowKeText then cast and
  // show the chart of that hour.
  void SetHour(int hour) { H_ = hour; }

 private:
  void Message(std::string_view text);
  void Persist();

  MainWindowView* view_;
  SettingsStore* store_;
  std::shared_ptr<engine::EngineSettings> engine_settings_;
  WindowSettings settings_;
  engine::T6r DlrKe_;

  calendar::TDateTime Birthday_ = 0;
  std::uint16_t BenMing_ = 0;
  std::uint16_t XingNian_ = 0;
  int Y_ = kFirstYear;
  int M_ = 1;
  int D_ = 1;
  int H_ = 0;

  GeneralTabState general_;
  AdvancedTabState advanced_;
  NatalState natal_;
  ChartDisplay display_;
};

}  // namespace dlr::ui
