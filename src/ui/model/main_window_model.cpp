/*
 * Keeps the main window's state and carries out the effect of each handler. It holds the chosen
 * date and hour (Y_, M_, D_, H_), the chart DlrKe_, and the tab, natal and display states that the
 * window shows. Handlers that change the moment go through QiKeFromDateTime to recast, then
 * ShowKeText to rebuild the display text. Handlers on the advanced tab set single pillars on the
 * chart directly. Settings handlers write settings_ or the engine settings shared with the chart,
 * store them through Persist, and redraw. FormCreate must come first, so that stored settings are
 * loaded before the first cast.
 */
#include "ui/model/main_window_model.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "calendar/ganzhi.h"
#include "engine/body_templates.h"
#include "readings/natal_year.h"

namespace dlr::ui {
namespace {

using calendar::GetJiazi;
using calendar::GetZhi;
using calendar::TGanzhiBase;

// The double-hour combo has twelve items; item i stands for hour 2*i.
constexpr int kDoubleHours = 12;

// The index of an item of a drop-down list, which the control keeps in range; kept in range here
// too so that no index from outside reaches a table.
int ListIndex(int index, int count) {
  // count must be at least 1. For example, ListIndex(-1, 12) gives 0 and ListIndex(15, 12) gives
  // 11.
  return std::clamp(index, 0, count - 1);
}

// The byte length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
std::size_t Utf8Length(unsigned char lead) {
  // Only the lead byte is judged. A continuation byte (0x80..0xBF) or an ASCII byte counts as 1,
  // so malformed input still moves forward.
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

std::vector<std::string> SplitCharacters(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    // The min keeps a sequence cut off at the end inside the text: a lone 0xE4 at the end yields a
    // one-byte piece.
    const std::size_t n =
        std::min(Utf8Length(static_cast<unsigned char>(text[i])), text.size() - i);
    // For example, "贵人" (six bytes) gives {"贵", "人"}.
    out.emplace_back(text.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

// Row 0 is empty so that rows line up with the 1-based JiangName indexes that ComboBoxChange and
// LoadSettings use. Some rows have an empty second entry.
const std::array<std::array<std::string_view, 2>, 13> kJiangNameChoices = {{
    {"", ""},
    {"贵", "乙"},
    {"蛇", "螣"},
    {"朱", "雀"},
    {"合", "六"},
    {"勾", "陈"},
    {"青", "龙"},
    {"空", "天"},
    {"虎", "白"},
    {"常", ""},
    {"玄", "武"},
    {"阴", ""},
    {"后", ""},
}};

// DlrKe_ is given the same settings object, so handlers that write engine_settings_ change what
// the chart and its text use next.
MainWindowModel::MainWindowModel(MainWindowView* view, SettingsStore* store)
    : view_(view),
      store_(store),
      engine_settings_(std::make_shared<engine::EngineSettings>()),
      DlrKe_(engine_settings_) {}

void MainWindowModel::Message(std::string_view text) {
  // With no view, the message is dropped.
  if (view_ != nullptr) view_->ShowMessage(std::string(text));
}

// With no store, settings stay in memory only.
void MainWindowModel::Persist() {
  if (store_ != nullptr) SaveSettings();
}

void MainWindowModel::FormCreate(calendar::TDateTime now) {
  const calendar::CivilDateTime t = calendar::DecodeDateTime(now);
  Y_ = t.year;
  M_ = t.month;
  D_ = t.day;
  H_ = t.hour;
  // Before the first cast, so that a stored rule shapes the chart shown at start-up.
  LoadSettings();
  QiKeFromDateTime();
}

bool MainWindowModel::QiKeFromDateTime() {
  // An out-of-range year leaves the chart and the tab state as they were. Y_ keeps the rejected
  // value, so later date-based casts give the same message until a valid year is set.
  if (Y_ < kFirstYear || Y_ > kLastYear) {
    Message(kYearRangeMessage);
    return false;
  }
  // For example, the 31st kept while the month moves to April gives the 30th.
  M_ = std::clamp(M_, 1, 12);
  // A day the month lacks (the 31st kept while the month moves to a 30-day one, 29 February
  // after a move to a common year) becomes the month's last day.
  D_ = std::clamp(D_, 1, calendar::DaysInMonth(Y_, M_));
  H_ = std::clamp(H_, 0, 23);
  DlrKe_.SetDateTime(calendar::EncodeDateTime(Y_, M_, D_, H_, 1));
  DlrKe_.QiKe();

  // The general tab's combos are zero-based: the month index is M_-1. The double hour and the
  // general are read back from the cast, not from H_.
  general_.mcDate = {Y_, M_, D_};
  general_.cbYear = Y_ - kFirstYear;
  general_.cbMonth = M_ - 1;
  general_.cbJiang = DlrKe_.YueJiang().Number - 1;
  general_.cbShiChen = DlrKe_.ShiChen().Number - 1;
  return true;
}

engine::ChartTextOptions MainWindowModel::text_options() const {
  engine::ChartTextOptions options;
  options.StyleHeadID = settings_.StyleHeadID;
  options.BenMing = natal_.cbBenMing;
  options.XingNian = natal_.cbXingNian;
  return options;
}

std::string MainWindowModel::BuildKeText(int Layout) const {
  return engine::BuildKeText(DlrKe_, Layout, text_options());
}

void MainWindowModel::ShowKeText() {
  display_.MainZhou = DlrKe_.ZhouYe();
  // The memo shows only the layouts MemoLayout maps StyleBodyID to, while the copy text uses
  // StyleBodyID itself.
  const int layout = engine::MemoLayout(settings_.StyleBodyID);
  display_.Memo =
      engine::ChartTextWithJieqi(DlrKe_, layout, text_options(), settings_.DisplayJieqi);
  display_.Next = engine::FindNextJieqi(DlrKe_);
  display_.Yinli = engine::YinliText(DlrKe_, display_.Next);
  display_.Kege = DlrKe_.KegeNameZhu();
  const std::string cong = DlrKe_.KegeNameCong();
  // The two names are joined only when both are non-empty. For example, "A" and "B" give "A · B",
  // and an empty first name with "B" gives "B".
  if (!cong.empty()) display_.Kege += (display_.Kege.empty() ? "" : " · ") + cong;
}

// ---- General tab ----

void MainWindowModel::mcDateClick(const calendar::CivilDate& date) {
  Y_ = date.year;
  M_ = date.month;
  D_ = date.day;
  QiKeFromDateTime();
  ShowKeText();
}

void MainWindowModel::cbYearChange(int index) {
  // No ListIndex here: a year index outside the list is caught by the year range check in
  // QiKeFromDateTime.
  Y_ = index + kFirstYear;
  QiKeFromDateTime();
  ShowKeText();
}

void MainWindowModel::cbMonthChange(int index) {
  M_ = ListIndex(index, 12) + 1;
  QiKeFromDateTime();
  ShowKeText();
}

void MainWindowModel::cbShiChenChange(int index) {
  // Index 0 gives hour 0, and index 11 gives hour 22.
  H_ = ListIndex(index, kDoubleHours) * 2;
  QiKeFromDateTime();
  ShowKeText();
}

void MainWindowModel::cbJiangChange(int index) {
  // Overrides the general found from the date and recasts without touching the date; the combo
  // then takes the general the cast actually holds.
  DlrKe_.SetYueJiang(GetZhi(ListIndex(index, 12) + 1));
  DlrKe_.QiKe();
  general_.cbJiang = DlrKe_.YueJiang().Number - 1;
  ShowKeText();
}

void MainWindowModel::rbMainZhouYeClick(bool zhou) {
  const TGanzhiBase ri_shang = DlrKe_.Ke().SiKe[2][1];  // a copy: the cast rewrites the chart
  // Recasts with the same branch over the day stem; only day or night changes.
  DlrKe_.QiKe(ri_shang, zhou);
  ShowKeText();
}

TimeDialogChoice MainWindowModel::SpeedButton1Preset() const {
  // Zero-based like the combos: the 5th day gives cbDay 4.
  return {Y_ - kFirstYear, M_ - 1, D_ - 1, H_};
}

void MainWindowModel::SpeedButton1Accept(const TimeDialogChoice& choice) {
  const int year = choice.cbYear + kFirstYear;
  const int month = choice.cbMonth + 1;
  const int day = choice.cbDay + 1;
  const int hour = choice.cbHour;
  // Checked before anything is assigned, so a rejected choice, such as 31 February, leaves the
  // moment and the chart unchanged.
  if (!calendar::IsValidDate(year, month, day) || hour < 0 || hour > 23) {
    Message(kDateInvalidMessage);
    return;
  }
  Y_ = year;
  M_ = month;
  D_ = day;
  H_ = hour;
  QiKeFromDateTime();
  ShowKeText();
}

void MainWindowModel::pcQiKeTabActive() {
  // Fills the advanced tab from the chart on show each time the tab is opened. The year and day
  // combos hold sexagenary indexes; the month and hour combos hold branch indexes.
  advanced_.cbGZNian = calendar::JiaziNumber(DlrKe_.NianZhu()) - 1;
  advanced_.cbGZYue = DlrKe_.YueZhu().Zhi.Number - 1;
  advanced_.cbGZRi = calendar::JiaziNumber(DlrKe_.RiZhu()) - 1;
  advanced_.cbGZShi = DlrKe_.ShiZhu().Zhi.Number - 1;
  advanced_.cbGZJiang = DlrKe_.YueJiang().Number - 1;
  // The shen-sha day combo starts from the chart's day pillar, and its upper-branch combo from
  // SiKe[2][1].
  advanced_.cbGSSRi = advanced_.cbGZRi;
  advanced_.cbGSSShang = DlrKe_.Ke().SiKe[2][1].Number - 1;
  advanced_.rbZhou = DlrKe_.ZhouYe();
}

// ---- Advanced tab: -1 (text matching no item) wraps to the last pair or branch ----

void MainWindowModel::cbGZNianChange(int index) {
  const auto pair = GetJiazi(index + 1);
  // The index is written back after normalising, so -1 shows as 59, the last pair. The year pillar
  // is set without a recast; only the text is rebuilt.
  advanced_.cbGZNian = calendar::JiaziNumber(pair) - 1;
  DlrKe_.SetNianZhu(pair);
  ShowKeText();
}

void MainWindowModel::cbGZYueChange(int index) {
  const auto pair = GetJiazi(index + 1);
  // Only the pair's branch is kept as the combo's index.
  advanced_.cbGZYue = pair.Zhi.Number - 1;
  DlrKe_.SetYueZhu(pair);
  ShowKeText();
}

void MainWindowModel::cbGZRiChange(int index) {
  const auto pair = GetJiazi(index + 1);
  advanced_.cbGZRi = calendar::JiaziNumber(pair) - 1;
  DlrKe_.SetRiZhu(pair);
  // A new day pillar changes the plate, so the chart is recast.
  DlrKe_.QiKe();
  ShowKeText();
}

void MainWindowModel::cbGZShiChange(int index) {
  const auto zhi = GetZhi(index + 1);
  advanced_.cbGZShi = zhi.Number - 1;
  DlrKe_.SetShiChen(zhi);
  DlrKe_.QiKe();
  ShowKeText();
}

void MainWindowModel::cbGZJiangChange(int index) {
  const auto zhi = GetZhi(index + 1);
  advanced_.cbGZJiang = zhi.Number - 1;
  DlrKe_.SetYueJiang(zhi);
  DlrKe_.QiKe();
  ShowKeText();
}

void MainWindowModel::cbGSSRiChange(int index) {
  // Same effect on the chart as cbGZRiChange, but it updates the shen-sha day combo.
  const auto pair = GetJiazi(index + 1);
  advanced_.cbGSSRi = calendar::JiaziNumber(pair) - 1;
  DlrKe_.SetRiZhu(pair);
  DlrKe_.QiKe();
  ShowKeText();
}

void MainWindowModel::QikeWithShang(int shang_index, bool zhou) {
  const auto zhi = GetZhi(shang_index + 1);
  advanced_.cbGSSShang = zhi.Number - 1;
  advanced_.rbZhou = zhou;
  // Casts with an explicit branch over the day stem and an explicit day or night.
  DlrKe_.QiKe(zhi, zhou);
  ShowKeText();
}

// ---- Natal groups ----

void MainWindowModel::setBirthday(bool is_male, std::string_view year, std::string_view month,
                                  std::string_view day) {
  // The typed text is kept first so the combos show it even when the date is incomplete or
  // rejected. The manual 行年 choice is switched off each time.
  natal_.rbNan = is_male;
  natal_.cbBirthdayYear = std::string(year);
  natal_.cbBirthdayMonth = std::string(month);
  natal_.cbBirthdayDay = std::string(day);
  natal_.cbEnableXingNian = false;

  const readings::BirthdayCheck check = readings::CheckBirthday(year, month, day);
  switch (check.status) {
    case readings::BirthdayStatus::kIncomplete:
      return;
    case readings::BirthdayStatus::kInvalidDate:
      Message(check.message);
      // An invalid date, such as 30 February, puts the reset date into the combos. BenMing_ and
      // XingNian_ keep their earlier values.
      natal_.cbBirthdayYear = std::to_string(readings::kBirthdayResetYear);
      natal_.cbBirthdayMonth = std::to_string(readings::kBirthdayResetMonth);
      natal_.cbBirthdayDay = std::to_string(readings::kBirthdayResetDay);
      return;
    case readings::BirthdayStatus::kOutOfRange:
      Message(check.message);
      return;
    case readings::BirthdayStatus::kAccepted:
      break;
  }
  Birthday_ = check.birthday;
  const readings::NatalReading reading =
      readings::DecodeNianMing(is_male, Birthday_, DlrKe_.DateTime());
  BenMing_ = reading.BenMing;
  XingNian_ = reading.XingNian;
  natal_.cbBenMing = readings::BenMingText(BenMing_);
  natal_.cbXingNian = readings::XingNianText(XingNian_);
  ShowKeText();
}

void MainWindowModel::cbEnableXingNianClick(bool checked) {
  natal_.cbEnableXingNian = checked;
  if (checked) {
    natal_.cbBenMing = std::string(engine::kNoChoice);
    natal_.cbXingNian = std::string(engine::kNoChoice);
    ShowKeText();
    return;
  }
  // A copy, because setBirthday reassigns the natal_ strings that its string_view parameters would
  // otherwise point into.
  const NatalState n = natal_;
  setBirthday(n.rbNan, n.cbBirthdayYear, n.cbBirthdayMonth, n.cbBirthdayDay);
}

void MainWindowModel::cbXingNianChange(std::string_view ben_ming, std::string_view xing_nian) {
  natal_.cbBenMing = std::string(ben_ming);
  natal_.cbXingNian = std::string(xing_nian);
  ShowKeText();
}

// ---- Settings page ----

void MainWindowModel::rgHeadClick(int index) {
  settings_.StyleHeadID = ListIndex(index, 2);
  Persist();
  ShowKeText();
}

void MainWindowModel::rgBodyClick(int index, bool settings_page_active) {
  // Does nothing unless the settings page is active.
  if (!settings_page_active) return;
  settings_.StyleBodyID = ListIndex(index, engine::kBodyLayoutCount);
  Persist();
  // Layouts 4 and 5 are the wide ones; they are stored, but a message says they apply to copying.
  if (settings_.StyleBodyID >= 4) {
    // A topmost window would hide the message box.
    if (settings_.StayOnTop && view_ != nullptr) view_->SetStayOnTop(false);
    Message(kCopyOnlyMessage);
    if (settings_.StayOnTop && view_ != nullptr) view_->SetStayOnTop(true);
  }
  ShowKeText();
}

void MainWindowModel::ComboBoxChange(int tag, std::string_view item) {
  // Tags 1..12 select a general; anything else, or an empty item, is ignored. Only the first
  // character is kept, so "贵人" stores "贵".
  if (tag < 1 || tag > 12 || item.empty()) return;
  engine_settings_->JiangName[static_cast<std::size_t>(tag)] = SplitCharacters(item).front();
  Persist();
  ShowKeText();
}

void MainWindowModel::rgGuirenClick(int index) {
  engine_settings_->grType = static_cast<engine::TGuiRenType>(ListIndex(index, 2));
  Persist();
  // The noble table decides where the generals fall, so the chart is recast before the text.
  DlrKe_.QiKe();
  ShowKeText();
}

void MainWindowModel::rgShehaiClick(int index) {
  engine_settings_->shType = static_cast<std::uint8_t>(ListIndex(index, 2));
  Persist();
  ShowKeText();
}

void MainWindowModel::cbLeft2RightClick(bool checked) {
  engine_settings_->Left2Right = checked;
  Persist();
  ShowKeText();
}

void MainWindowModel::cbStayOnTopClick(bool checked) {
  settings_.StayOnTop = checked;
  Persist();
  if (view_ != nullptr) view_->SetStayOnTop(checked);
}

void MainWindowModel::cbDisplayJieqiClick(bool checked) {
  settings_.DisplayJieqi = checked;
  Persist();
  ShowKeText();
}

void MainWindowModel::cbDisplaySizhuYMDHClick(bool checked) {
  engine_settings_->DisplaySizhuYMDH = checked;
  Persist();
  ShowKeText();
}

void MainWindowModel::tbChatSpeedChange(int seconds) {
  // A clamped value is stored, so 0 becomes 1. The memo does not depend on it, so nothing is
  // redrawn.
  settings_.ChatSpeed = std::clamp(seconds, 1, 9);
  Persist();
}

void MainWindowModel::cbFillBlankClick(bool checked) {
  // Affects only the chat paste, so the memo is not redrawn.
  settings_.FillBlank = checked;
  Persist();
}

// ---- Stored settings ----

void MainWindowModel::LoadSettings() {
  if (store_ == nullptr) return;
  namespace n = setting_names;
  const std::optional<std::string> names = store_->ReadString(n::JiangName);
  if (names) {
    const std::vector<std::string> chars = SplitCharacters(*names);
    // The names are taken only when the stored string splits into exactly twelve characters;
    // otherwise all twelve keep their defaults.
    if (chars.size() == 12) {
      for (std::size_t i = 0; i < 12; ++i) engine_settings_->JiangName[i + 1] = chars[i];
    }
  }

  // Read in this order, stopping at the first value that is missing or not an integer.
  const auto read = [this](std::string_view name) { return store_->ReadInteger(name); };
  // Keeps the low byte and caps it at 1: 0x100 gives 0, 0x101 gives 1, 5 gives 1, and -1 gives 1.
  const auto low_byte_flag = [](std::int32_t v) { return std::min(v & 0xFF, 1); };
  const bool complete = [&] {
    auto v = read(n::grType);
    if (!v) return false;
    engine_settings_->grType = static_cast<engine::TGuiRenType>(low_byte_flag(*v));
    if (!(v = read(n::shType))) return false;
    engine_settings_->shType = static_cast<std::uint8_t>(low_byte_flag(*v));
    if (!(v = read(n::Left2Right))) return false;
    engine_settings_->Left2Right = *v != 0;
    if (!(v = read(n::StyleBodyID))) return false;
    settings_.StyleBodyID = std::clamp(*v, 0, engine::kBodyLayoutCount - 1);
    if (!(v = read(n::StyleHeadID))) return false;
    settings_.StyleHeadID = std::clamp(*v, 0, 1);
    if (!(v = read(n::StayOnTop))) return false;
    settings_.StayOnTop = *v != 0;
    if (!(v = read(n::ChatSpeed))) return false;
    settings_.ChatSpeed = std::clamp(*v, 1, 9);
    if (!(v = read(n::FillBlank))) return false;
    settings_.FillBlank = *v != 0;
    if (!(v = read(n::DisplayJieqi))) return false;
    settings_.DisplayJieqi = *v != 0;
    if (!(v = read(n::DisplaySizhuYMDH))) return false;
    engine_settings_->DisplaySizhuYMDH = *v != 0;
    return true;
  }();
  // Any missing value resets ChatSpeed to 3, even one read earlier in the sequence. Values read
  // before the gap are kept; those after it keep their defaults.
  if (!complete) settings_.ChatSpeed = 3;
}

void MainWindowModel::SaveSettings() {
  if (store_ == nullptr) return;
  namespace n = setting_names;
  std::string names;
  // The twelve names are joined in order 1..12 into the single string that LoadSettings splits
  // again.
  for (std::size_t i = 1; i <= 12; ++i) names += engine_settings_->JiangName[i];
  store_->WriteString(n::JiangName, names);
  store_->WriteInteger(n::grType, static_cast<std::int32_t>(engine_settings_->grType));
  store_->WriteInteger(n::shType, engine_settings_->shType);
  store_->WriteInteger(n::StyleBodyID, settings_.StyleBodyID);
  store_->WriteInteger(n::StyleHeadID, settings_.StyleHeadID);
  store_->WriteInteger(n::StayOnTop, settings_.StayOnTop ? 1 : 0);
  store_->WriteInteger(n::Left2Right, engine_settings_->Left2Right ? 1 : 0);
  store_->WriteInteger(n::ChatSpeed, settings_.ChatSpeed);
  store_->WriteInteger(n::FillBlank, settings_.FillBlank ? 1 : 0);
  store_->WriteInteger(n::DisplayJieqi, settings_.DisplayJieqi ? 1 : 0);
  store_->WriteInteger(n::DisplaySizhuYMDH, engine_settings_->DisplaySizhuYMDH ? 1 : 0);
  // Every value is written, then Flush runs once.
  store_->Flush();
}

}  // namespace dlr::ui
