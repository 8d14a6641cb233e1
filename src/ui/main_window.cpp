/*
 * Binds the main window's widgets to MainWindowModel. Every control signal goes through Run, which
 * calls a model handler, turns any exception into a message and then lets Refresh copy the model's
 * display and tab states back into the widgets. Refresh compares against the state it last showed
 * (shown_memo_, shown_general_, shown_advanced_, shown_natal_), touches only what changed, and
 * does so under QSignalBlocker so that writing a widget does not fire its handler again. The
 * constructor sizes the controls, builds the radio groups, casts the first chart, loads the
 * settings with SetForm and connects the signals last.
 */
#include "ui/main_window.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <vector>

#include "ui/application.h"
#include "ui/time_dialog.h"
#include "ui_main_window.h"

namespace dlr::ui {
namespace {

// Index of the settings page in pcMain; rgBodyClick and pcMainChange use it to tell whether the
// settings page is in view.
constexpr int kSettingsPage = 1;

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// The chart text with the line ends a text control keeps.
QString MemoText(const std::string& text) {
  // For example "A\r\nB" becomes "A\nB".
  QString q = Q(text);
  q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return q;
}

// A clock face for the exact-time button.
QIcon ClockIcon(const QPalette& palette) {
  // A 32-pixel clock in the palette's text and base colours, so it follows the theme: a 26-pixel
  // circle with two hands from the centre (16,16), one straight up and one to the right and a
  // little down.
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(palette.color(QPalette::WindowText), 2.5));
  p.setBrush(palette.color(QPalette::Base));
  p.drawEllipse(QRectF(3, 3, 26, 26));
  p.drawLine(QPointF(16, 16), QPointF(16, 8));
  p.drawLine(QPointF(16, 16), QPointF(22, 19));
  return QIcon(pixmap);
}

const char* const kAboutText =
    "Varnel大六壬（专业版 5.30）\n"
    "\n"
    "大六壬是中国古代三式之一。以占问之时的月将加于时辰，布成天地盘；"
    "依日干支起四课，按九宗门法发三传，再布贵人与十二天将，据此推断所问之事。\n"
    "\n"
    "本程序按公历日期与时辰、或直接按四柱干支、或按日干上神起课，"
    "即时给出天地盘、四课、三传与课格，可选六种课体样式与详细或精简课头，"
    "并显示下一节气、本命与行年。历法覆盖1901年至2050年，时间以北京时间计。\n"
    "\n"
    "课盘文字与命令行程序 dlr cast 的输出一致，可用于脚本与批量起课。";

// Asks for the index again when the shown text differs from that item's, which an editable combo
// can show after typing, even when the index is already right.
void SetIndex(QComboBox* combo, int index) {
  if (combo->currentIndex() != index || combo->currentText() != combo->itemText(index))
    combo->setCurrentIndex(index);
}

}  // namespace

MainWindow::MainWindow(SettingsStore* store, calendar::TDateTime now, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::frmMain>()), model_(this, store) {
  ui_->setupUi(this);
  ui_->skMemo1->setFont(ChartFont());
  ui_->SpeedButton1->setIcon(ClockIcon(palette()));
  ui_->mmoAbout->setPlainText(QString::fromUtf8(kAboutText));
  // Dates outside kFirstYear..kLastYear cannot be picked.
  ui_->mcDate->setDateRange(QDate(kFirstYear, 1, 1), QDate(kLastYear, 12, 31));
  // The memo keeps the width of its longest chart line; the window grows around it.
  const QFontMetrics metrics(ui_->skMemo1->font());
  // The memo shows a whole chart without scrolling: its widest line and its 21 lines (header
  // with the solar-term line, empty line, fifteen body lines).
  ui_->skMemo1->setMinimumSize(metrics.horizontalAdvance(QString(13, QChar(0x4E00))) + 24,
                               metrics.lineSpacing() * 22 + 16);

  // The two lines rewritten at every cast keep a fixed size, so that a new text repaints the
  // label alone instead of laying out the whole window again. Both sizes hold their longest
  // text: a lunar date with a leap month and a solar term; the two course names.
  const QFontMetrics label_metrics(ui_->lblYinli->font());
  // Measured on U+4E00 as a full-width ideograph, so 24 of them give the width whatever face the
  // label uses.
  ui_->lblYinli->setFixedSize(label_metrics.horizontalAdvance(QString(24, QChar(0x4E00))),
                              label_metrics.height());
  // The course line spans the memo's width.
  ui_->lblKege->setFixedSize(ui_->skMemo1->minimumWidth(), label_metrics.height());
  // Likewise the calendar: turning to another month or year changes the texts of its navigation
  // bar. Its size leaves room for the widest month name and roomy day cells.
  const int line = label_metrics.height();
  // With a line height of 17 pixels, the calendar gets 34 pixels more width and 102 more height
  // than its own hint.
  ui_->mcDate->setFixedSize(ui_->mcDate->sizeHint() + QSize(2 * line, 6 * line));

  // Ids follow button order from 0, which is what SetForm's button(id) calls and the idToggled
  // handlers rely on, e.g. rbBody3 is id 3.
  const auto group = [this](std::vector<QAbstractButton*> buttons) {
    auto* g = new QButtonGroup(this);
    for (std::size_t i = 0; i < buttons.size(); ++i) g->addButton(buttons[i], static_cast<int>(i));
    return g;
  };
  rgHead_ = group({ui_->rbHead0, ui_->rbHead1});
  rgBody_ =
      group({ui_->rbBody0, ui_->rbBody1, ui_->rbBody2, ui_->rbBody3, ui_->rbBody4, ui_->rbBody5});
  rgShehai_ = group({ui_->rbShehai0, ui_->rbShehai1});
  rgGuiren_ = group({ui_->rbGuiren0, ui_->rbGuiren1});
  // Captions name the groups for assistive tools; the radio buttons carry their own captions.
  for (QWidget* w : std::vector<QWidget*>{ui_->rgHead, ui_->rgBody, ui_->rgShehai, ui_->rgGuiren,
                                          ui_->gbJiang, ui_->gbChatSpeed, ui_->gbNianMing,
                                          ui_->gbXingNian, ui_->gbGanzhi, ui_->gbShang})
    w->setAccessibleName(static_cast<QGroupBox*>(w)->title());

  // The first cast runs through Run, so an exception becomes a message and Refresh still fills the
  // widgets. Connect comes after SetForm, so nothing set up to this point reaches a handler.
  Run([this, now] { model_.FormCreate(now); });
  SetForm();
  Connect();

  // The window is at least 674×401, then centred on the screen's available area.
  resize(sizeHint().expandedTo(QSize(674, 401)));
  if (const QScreen* screen = this->screen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

MainWindow::~MainWindow() = default;

// The families are tried in order. The TypeWriter hint asks for a fixed-pitch face when none of
// them is installed, and the size is fixed in pixels so the metrics taken in the constructor match
// what is drawn.
QFont MainWindow::ChartFont() {
  QFont font;
  font.setFamilies({QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("SimSun"),
                    QStringLiteral("宋体"), QStringLiteral("NSimSun"),
                    QStringLiteral("monospace")});
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(14);
  return font;
}

void MainWindow::ShowError(const std::exception& e) {
  ShowMessage(e.what());
}

// Every handler passes through here. Refresh runs whether or not the handler threw, so the widgets
// always show whatever state the model kept.
void MainWindow::Run(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowError(e);
  }
  Refresh();
}

void MainWindow::ShowMessage(const std::string& text) {
  // A set message_hook_ takes the text in place of the message box.
  if (message_hook_) {
    message_hook_(Q(text));
    return;
  }
  ShowPlainMessage(this, Q(text));
}

void MainWindow::SetStayOnTop(bool on) {
  // Nothing happens when the flag already matches. Changing the flag hides a visible window, so
  // its position is kept and it is shown again.
  if (((windowFlags() & Qt::WindowStaysOnTopHint) != 0) == on) return;
  const bool visible = isVisible();
  const QPoint position = pos();
  setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (visible) {
    move(position);
    show();
  }
}

void MainWindow::SetForm() {
  const WindowSettings& s = model_.settings();
  const engine::EngineSettings& e = model_.engine_settings();
  // One blocker per group and check box, held until SetForm returns, so loading the settings fires
  // none of their handlers.
  const std::vector<QSignalBlocker> blockers = [this] {
    std::vector<QSignalBlocker> b;
    for (QObject* o : std::vector<QObject*>{
             rgHead_, rgBody_, rgShehai_, rgGuiren_, ui_->cbStayOnTop, ui_->cbLeft2Right,
             ui_->tbChatSpeed, ui_->cbFillBlank, ui_->cbDisplayJieqi, ui_->cbDisplaySizhuYMDH})
      b.emplace_back(o);
    return b;
  }();
  // The enum value is used as the button id, matching the group's order.
  rgGuiren_->button(static_cast<int>(e.grType))->setChecked(true);
  rgShehai_->button(e.shType)->setChecked(true);
  rgBody_->button(s.StyleBodyID)->setChecked(true);
  rgHead_->button(s.StyleHeadID)->setChecked(true);
  ui_->cbStayOnTop->setChecked(s.StayOnTop);
  ui_->cbLeft2Right->setChecked(e.Left2Right);
  // Applied directly, since cbStayOnTop's toggled signal is blocked here.
  SetStayOnTop(s.StayOnTop);
  ui_->tbChatSpeed->setValue(s.ChatSpeed);
  // Set by hand, since the slider's valueChanged is blocked.
  ui_->lblChatSpeed->setText(QString::number(s.ChatSpeed));
  ui_->cbFillBlank->setChecked(s.FillBlank);
  ui_->cbDisplayJieqi->setChecked(s.DisplayJieqi);
  ui_->cbDisplaySizhuYMDH->setChecked(e.DisplaySizhuYMDH);
  for (int n = 1; n <= 12; ++n) {
    auto* combo = findChild<QComboBox*>(QStringLiteral("ComboBox%1").arg(n));
    // The boxes have no labels: a screen reader hears which general each one names.
    combo->setAccessibleDescription(
        QStringLiteral("%1的名称").arg(Q(std::string(kJiangNameChoices[n][0]))));
    const QSignalBlocker blocker(combo);
    // findText gives -1 for a name not in the list, which leaves the combo with no selection.
    combo->setCurrentIndex(combo->findText(Q(e.JiangName[static_cast<std::size_t>(n)])));
  }
}

void MainWindow::ConnectCombo(QComboBox* combo, const std::function<void(int)>& handler) {
  // activated fires only on a user's pick, not on setCurrentIndex, so Refresh's updates cannot
  // loop back here. The inner lambda captures handler by reference, which holds because Run calls
  // it before returning.
  connect(combo, &QComboBox::activated, this,
          [this, handler](int index) { Run([&handler, index] { handler(index); }); });
  if (QLineEdit* edit = combo->lineEdit()) {
    // Text matching no item: the combo itself does nothing with it; the handler gets -1.
    connect(edit, &QLineEdit::returnPressed, this, [this, combo, handler] {
      // Only typed text that matches no item is sent, as -1.
      if (combo->findText(combo->currentText()) == -1) Run([&handler] { handler(-1); });
    });
  }
}

void MainWindow::Connect() {
  Ui::frmMain* f = ui_.get();
  MainWindowModel* m = &model_;

  // General tab.
  connect(f->mcDate, &QCalendarWidget::selectionChanged, this, [this, f, m] {
    const QDate d = f->mcDate->selectedDate();
    Run([m, d] { m->mcDateClick({d.year(), d.month(), d.day()}); });
  });
  ConnectCombo(f->cbYear, [m](int i) { m->cbYearChange(i); });
  ConnectCombo(f->cbMonth, [m](int i) { m->cbMonthChange(i); });
  ConnectCombo(f->cbShiChen, [m](int i) { m->cbShiChenChange(i); });
  ConnectCombo(f->cbJiang, [m](int i) { m->cbJiangChange(i); });
  // Both buttons of a pair emit toggled; only the one turning on calls the handler, so a switch
  // runs it once.
  connect(f->rbMainZhou, &QRadioButton::toggled, this, [this, m](bool on) {
    if (on) Run([m] { m->rbMainZhouYeClick(true); });
  });
  connect(f->rbMainYe, &QRadioButton::toggled, this, [this, m](bool on) {
    if (on) Run([m] { m->rbMainZhouYeClick(false); });
  });
  connect(f->SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(f->pcQiKe, &QTabWidget::currentChanged, this,
          [this, m] { Run([m] { m->pcQiKeTabActive(); }); });

  // Advanced tab.
  ConnectCombo(f->cbGZNian, [m](int i) { m->cbGZNianChange(i); });
  ConnectCombo(f->cbGZYue, [m](int i) { m->cbGZYueChange(i); });
  ConnectCombo(f->cbGZRi, [m](int i) { m->cbGZRiChange(i); });
  ConnectCombo(f->cbGZShi, [m](int i) { m->cbGZShiChange(i); });
  ConnectCombo(f->cbGZJiang, [m](int i) { m->cbGZJiangChange(i); });
  ConnectCombo(f->cbGSSRi, [m](int i) { m->cbGSSRiChange(i); });
  // The shang pick carries the day/night state of rbZhou.
  ConnectCombo(f->cbGSSShang, [m, f](int i) { m->QikeWithShang(i, f->rbZhou->isChecked()); });
  const auto with_shang = [this, m, f](bool zhou) {
    Run([m, f, zhou] {
      // A day/night switch re-reads the shang box; typed text that matches no item gives -1, as in
      // ConnectCombo.
      m->QikeWithShang(f->cbGSSShang->findText(f->cbGSSShang->currentText()), zhou);
    });
  };
  connect(f->rbZhou, &QRadioButton::toggled, this, [with_shang](bool on) {
    if (on) with_shang(true);
  });
  connect(f->rbYe, &QRadioButton::toggled, this, [with_shang](bool on) {
    if (on) with_shang(false);
  });

  // Natal groups: the birth boxes react to every edit, as typing a year passes through shorter
  // texts that the check ignores.
  const auto birthday = [this, m, f] {
    Run([m, f] {
      m->setBirthday(f->rbNan->isChecked(), f->cbBirthdayYear->currentText().toStdString(),
                     f->cbBirthdayMonth->currentText().toStdString(),
                     f->cbBirthdayDay->currentText().toStdString());
    });
  };
  connect(f->rbNan, &QRadioButton::toggled, this, [birthday](bool on) {
    if (on) birthday();
  });
  connect(f->rbNv, &QRadioButton::toggled, this, [birthday](bool on) {
    if (on) birthday();
  });
  // currentTextChanged also fires on typed text, unlike activated.
  for (QComboBox* c : {f->cbBirthdayYear, f->cbBirthdayMonth, f->cbBirthdayDay})
    connect(c, &QComboBox::currentTextChanged, this, birthday);
  connect(f->cbEnableXingNian, &QCheckBox::toggled, this,
          [this, m](bool on) { Run([m, on] { m->cbEnableXingNianClick(on); }); });
  const auto natal_pick = [this, m, f] {
    Run([m, f] {
      // Either box sends both texts, so the model always gets the pair.
      m->cbXingNianChange(f->cbBenMing->currentText().toStdString(),
                          f->cbXingNian->currentText().toStdString());
    });
  };
  connect(f->cbBenMing, &QComboBox::activated, this, natal_pick);
  connect(f->cbXingNian, &QComboBox::activated, this, natal_pick);

  // Settings page.
  const auto on_pick = [this](QButtonGroup* g, std::function<void(int)> handler) {
    // idToggled fires for the button turning off as well; only the one turning on is passed on.
    connect(g, &QButtonGroup::idToggled, this, [this, handler](int id, bool on) {
      if (on) Run([&handler, id] { handler(id); });
    });
  };
  on_pick(rgHead_, [m](int i) { m->rgHeadClick(i); });
  on_pick(rgBody_,
          [this, m](int i) { m->rgBodyClick(i, ui_->pcMain->currentIndex() == kSettingsPage); });
  on_pick(rgShehai_, [m](int i) { m->rgShehaiClick(i); });
  on_pick(rgGuiren_, [m](int i) { m->rgGuirenClick(i); });
  for (int n = 1; n <= 12; ++n) {
    auto* combo = findChild<QComboBox*>(QStringLiteral("ComboBox%1").arg(n));
    connect(combo, &QComboBox::activated, this, [this, m, combo, n](int) {
      // The combo's number n names the general it sets.
      Run([m, combo, n] { m->ComboBoxChange(n, combo->currentText().toStdString()); });
    });
  }
  const auto on_check = [this](QCheckBox* box, std::function<void(bool)> handler) {
    connect(box, &QCheckBox::toggled, this,
            [this, handler](bool on) { Run([&handler, on] { handler(on); }); });
  };
  on_check(f->cbLeft2Right, [m](bool on) { m->cbLeft2RightClick(on); });
  on_check(f->cbStayOnTop, [m](bool on) { m->cbStayOnTopClick(on); });
  on_check(f->cbDisplayJieqi, [m](bool on) { m->cbDisplayJieqiClick(on); });
  on_check(f->cbDisplaySizhuYMDH, [m](bool on) { m->cbDisplaySizhuYMDHClick(on); });
  on_check(f->cbFillBlank, [m](bool on) { m->cbFillBlankClick(on); });
  connect(f->tbChatSpeed, &QSlider::valueChanged, this, [this, m, f](int v) {
    Run([m, v] { m->tbChatSpeedChange(v); });
    // Shows the value the model stored, not the raw slider value.
    f->lblChatSpeed->setText(QString::number(m->settings().ChatSpeed));
  });
  connect(f->pcMain, &QTabWidget::currentChanged, this, [this](int i) { pcMainChange(i); });
}

void MainWindow::pcMainChange(int index) {
  // The chart stays in view while the settings change: the memo moves to the settings page.
  QVBoxLayout* target = index == kSettingsPage ? ui_->layMemoSet : ui_->layMemoDLR;
  // The memo is already on the requested page.
  if (ui_->memoPanel->parentWidget() == target->parentWidget()) return;
  target->addWidget(ui_->memoPanel);
  // Reparenting through addWidget hides the panel, so it is shown again.
  ui_->memoPanel->show();
}

void MainWindow::SpeedButton1Click() {
  // The dialog opens on the model's preset. The hook replaces the modal dialog; a cancel leaves
  // choice empty, and then neither the model nor the widgets are touched.
  const TimeDialogChoice preset = model_.SpeedButton1Preset();
  std::optional<TimeDialogChoice> choice;
  if (time_dialog_hook_) {
    choice = time_dialog_hook_(preset);
  } else {
    TimeDialog dialog(this);
    dialog.SetChoice(preset);
    if (dialog.exec() == QDialog::Accepted) choice = dialog.Choice();
  }
  if (choice) Run([this, &choice] { model_.SpeedButton1Accept(*choice); });
}

void MainWindow::Refresh() {
  Ui::frmMain& f = *ui_;
  const ChartDisplay& d = model_.display();
  {
    // Blocked, so showing the state does not call rbMainZhouYeClick.
    const QSignalBlocker b1(f.rbMainZhou);
    const QSignalBlocker b2(f.rbMainYe);
    (d.MainZhou ? f.rbMainZhou : f.rbMainYe)->setChecked(true);
  }
  // Compared with the string last set, not the widget's text, and set only when it changed.
  if (d.Memo != shown_memo_) {
    shown_memo_ = d.Memo;
    f.skMemo1->setPlainText(MemoText(d.Memo));
  }
  if (f.lblYinli->text() != Q(d.Yinli)) f.lblYinli->setText(Q(d.Yinli));
  if (f.lblKege->text() != Q(d.Kege)) f.lblKege->setText(Q(d.Kege));

  const GeneralTabState& g = model_.general_tab();
  // Before the first Refresh there is no shown state, so every control is written; after that,
  // only the fields that changed.
  if (!shown_general_ || !(shown_general_->mcDate == g.mcDate)) {
    const QSignalBlocker b(f.mcDate);
    f.mcDate->setSelectedDate(QDate(g.mcDate.year, g.mcDate.month, g.mcDate.day));
  }
  const auto combo = [](QComboBox* c, int now, std::optional<int> before) {
    if (before && *before == now) return;
    const QSignalBlocker b(c);
    SetIndex(c, now);
  };
  // The member pointer picks the same field of the last shown state; nullopt forces a write.
  const auto was = [this](int GeneralTabState::*field) -> std::optional<int> {
    if (!shown_general_) return std::nullopt;
    return (*shown_general_).*field;
  };
  combo(f.cbYear, g.cbYear, was(&GeneralTabState::cbYear));
  combo(f.cbMonth, g.cbMonth, was(&GeneralTabState::cbMonth));
  combo(f.cbShiChen, g.cbShiChen, was(&GeneralTabState::cbShiChen));
  combo(f.cbJiang, g.cbJiang, was(&GeneralTabState::cbJiang));
  shown_general_ = g;

  const AdvancedTabState& a = model_.advanced_tab();
  const auto was_a = [this](int AdvancedTabState::*field) -> std::optional<int> {
    if (!shown_advanced_) return std::nullopt;
    return (*shown_advanced_).*field;
  };
  combo(f.cbGZNian, a.cbGZNian, was_a(&AdvancedTabState::cbGZNian));
  combo(f.cbGZYue, a.cbGZYue, was_a(&AdvancedTabState::cbGZYue));
  combo(f.cbGZRi, a.cbGZRi, was_a(&AdvancedTabState::cbGZRi));
  combo(f.cbGZShi, a.cbGZShi, was_a(&AdvancedTabState::cbGZShi));
  combo(f.cbGZJiang, a.cbGZJiang, was_a(&AdvancedTabState::cbGZJiang));
  combo(f.cbGSSRi, a.cbGSSRi, was_a(&AdvancedTabState::cbGSSRi));
  combo(f.cbGSSShang, a.cbGSSShang, was_a(&AdvancedTabState::cbGSSShang));
  if (!shown_advanced_ || shown_advanced_->rbZhou != a.rbZhou) {
    const QSignalBlocker b1(f.rbZhou);
    const QSignalBlocker b2(f.rbYe);
    (a.rbZhou ? f.rbZhou : f.rbYe)->setChecked(true);
  }
  shown_advanced_ = a;

  const NatalState& n = model_.natal();
  // Selects the matching item, or else puts the text in the edit, so a partly typed year such as
  // "19" is kept.
  const auto text = [](QComboBox* c, const std::string& now) {
    const QString q = Q(now);
    if (c->currentText() == q) return;
    const QSignalBlocker b(c);
    const int i = c->findText(q);
    if (i >= 0)
      c->setCurrentIndex(i);
    else
      c->setCurrentText(q);
  };
  if (!shown_natal_ || shown_natal_->rbNan != n.rbNan) {
    const QSignalBlocker b1(f.rbNan);
    const QSignalBlocker b2(f.rbNv);
    (n.rbNan ? f.rbNan : f.rbNv)->setChecked(true);
  }
  if (!shown_natal_ || shown_natal_->cbBirthdayYear != n.cbBirthdayYear)
    text(f.cbBirthdayYear, n.cbBirthdayYear);
  if (!shown_natal_ || shown_natal_->cbBirthdayMonth != n.cbBirthdayMonth)
    text(f.cbBirthdayMonth, n.cbBirthdayMonth);
  if (!shown_natal_ || shown_natal_->cbBirthdayDay != n.cbBirthdayDay)
    text(f.cbBirthdayDay, n.cbBirthdayDay);
  {
    const QSignalBlocker b(f.cbEnableXingNian);
    f.cbEnableXingNian->setChecked(n.cbEnableXingNian);
  }
  // These two are compared with the widget's current text rather than with the shown state.
  text(f.cbBenMing, n.cbBenMing);
  text(f.cbXingNian, n.cbXingNian);
  shown_natal_ = n;

  // Sent after every Refresh, even one that changed nothing.
  emit chartShown();
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // FormShow runs on the first show only; showing the window again after hiding it skips it.
  if (!shown_) {
    shown_ = true;
    Run([this] { model_.FormShow(); });
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The model handles the close before the base class decides whether to accept it.
  Run([this] { model_.FormClose(); });
  QMainWindow::closeEvent(event);
  // Closing the main window ends the program, whatever other window (a pop-up, a tool window
  // of another part) is still up.
  if (event->isAccepted()) QCoreApplication::quit();
}

}  // namespace dlr::ui
