/*
 * Connects the main window's export buttons, the global hot key and the picture menu to objects
 * created here. Each is parented to this object or to the window, so it ends with the window.
 * ChartExport reads the copy text, the chart text, the paste speed and FillBlank through callbacks
 * into the window's model each time it runs, so settings changed later apply without rewiring. The
 * hot key is held until a close of the window goes through, and btnChatClick reports either the
 * hot key's own reason or the desktop's. The lot's draw reaches the model through MainWindow::Run,
 * the same path the window's own controls take.
 */
#include "ui/main_window_export.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "platform/data_directory.h"
#include "readings/shensha_selection_file.h"
#include "ui/chart_export.h"
#include "ui/main_window.h"
#include "ui/model/copy_text.h"
#include "ui/model/lot.h"
#include "ui/picture_menu.h"
#include "ui/platform/clipboard.h"
#include "ui/platform/desktop_session.h"
#include "ui/platform/global_hot_key.h"
#include "ui/platform/key_synthesis.h"
#include "ui/qian_form.h"
#include "ui/shensha_config_form.h"
#include "ui/shensha_form.h"
#include "ui_main_window.h"

namespace dlr::ui {

// The QObject parent is the window, so this object and its children are destroyed with it.
MainWindowExport::MainWindowExport(MainWindow& window, std::filesystem::path selection_file)
    : QObject(&window),
      window_(window),
      selection_file_(std::move(selection_file)),
      clipboard_(std::make_unique<SystemClipboard>()),
      keys_(CreateKeySynthesizer()),
      hot_key_(GlobalHotKey::Create()) {
  // Started here so that SpunValue in btnQianClick is sampled from the milliseconds elapsed since
  // construction.
  lot_clock_.start();
  Ui::frmMain& f = window_.form();
  MainWindowModel& m = window_.model();
  const auto show_message = [this](const QString& text) {
    window_.ShowMessage(text.toStdString());
  };

  // The lambdas hold a reference to the window's model, which outlives this object because the
  // window owns it. Each callback reads the settings when it is called, not when it is made.
  export_ = new ChartExport(
      {[&m] {
         return CopyText(m.DlrKe(), m.settings().StyleBodyID, m.text_options(),
                         m.settings().DisplayJieqi, PlatformLineEnd());
       },
       [&m] { return m.BuildKeText(m.settings().StyleBodyID); },
       [&m] { return m.settings().ChatSpeed; }, [&m] { return m.settings().FillBlank; }},
      *clipboard_, *keys_, this);
  // A hot-key press starts the paste on the ChartExport, which carries out the timed typing.
  connect(hot_key_.get(), &GlobalHotKey::Activated, export_, [this] { export_->StartPaste(); });

  pictures_ = new PictureMenu(window_, *f.skMemo1);
  pictures_->ShowMessage = show_message;

  shensha_config_ = new TfrmShenShaConfig(&window_);
  shensha_config_->ShowMessage = show_message;

  connect(f.btnCopy, &QPushButton::clicked, export_, &ChartExport::Copy);
  connect(f.btnQian, &QPushButton::clicked, this, &MainWindowExport::btnQianClick);
  connect(f.btnShensha, &QPushButton::clicked, this, &MainWindowExport::btnShenshaClick);
  connect(f.btnChat, &QPushButton::clicked, this, &MainWindowExport::btnChatClick);
  for (QPushButton* button : {f.btnCopy, f.btnQian, f.btnShensha, f.btnChat})
    button->setEnabled(true);

  // Either missing part disables the paste. The label shows the hot key's reason when the hot key
  // is the missing part, and otherwise the desktop's text.
  if (!hot_key_->Available() || !keys_->Available()) {
    // In place of the hot key, why there is none.
    auto* label = new QLabel(hot_key_->Available() ? ChatPasteUnavailableText(CurrentDesktop())
                                                   : hot_key_->UnavailableReason(),
                             f.gbChatSpeed);
    label->setObjectName(QStringLiteral("lblHotKey"));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #b00000;"));
    // The label goes in a new row spanning every column, and only when the group's layout is a
    // grid; any other layout leaves the label unplaced.
    if (auto* grid = qobject_cast<QGridLayout*>(f.gbChatSpeed->layout()))
      grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
  }
  window_.installEventFilter(this);
}

MainWindowExport::~MainWindowExport() = default;

bool MainWindowExport::eventFilter(QObject* watched, QEvent* event) {
  // The hot key belongs to the window: given back when it closes, not when the program ends.
  if (watched == &window_ && event->type() == QEvent::Close) {
    // Deferred to the event loop so the check runs after the close is handled. An ignored close
    // leaves the window visible, so the hot key is kept.
    QTimer::singleShot(0, this, [this] {
      if (!window_.isVisible()) hot_key_.reset();
    });
  }
  // The base filter returns false, so the Close event still reaches the window.
  return QObject::eventFilter(watched, event);
}

std::filesystem::path MainWindowExport::SelectionFile() {
  // A path given at construction wins. Otherwise the data directory is created if needed, which
  // can throw platform::DataDirectoryError; btnShenshaClick catches it.
  if (!selection_file_.empty()) return selection_file_;
  const std::filesystem::path directory = platform::DataDirectory("");
  platform::EnsureDirectory(directory);
  return directory / std::string(readings::kSelectionFileName);
}

void MainWindowExport::btnQianClick() {
  // A modal dialog on the stack, seeded with the spun value for this moment. Drawn can only arrive
  // during exec(), so the captured references stay valid.
  TfrmQian lot(SpunValue(lot_clock_.elapsed()), &window_);
  MainWindowModel& m = window_.model();
  connect(&lot, &TfrmQian::Drawn, this, [this, &m](int branch) {
    // Through Run, so an exception is shown in the message box and the display is refreshed. The
    // text is rebuilt only when the recast succeeded, which fails when the stored year is out of
    // range.
    window_.Run([&m, branch] {
      m.SetHour(LotHour(branch));
      if (m.QiKeFromDateTime()) m.ShowKeText();
    });
  });
  lot.exec();
}

void MainWindowExport::btnShenshaClick() {
  try {
    // SelectionFile is evaluated here, so a failure to create the directory skips the dialog and
    // shows the error.
    TfrmShenSha list(window_.model().DlrKe(), SelectionFile(), *shensha_config_, &window_);
    list.ShowMessage = shensha_config_->ShowMessage;
    list.exec();
  } catch (const platform::DataDirectoryError& error) {
    window_.ShowMessage(error.what());
  }
}

void MainWindowExport::btnChatClick() {
  QString text = ChatPasteHelpText();
  // hot_key_ is null once the window has closed; the desktop's text is then added in place of the
  // hot key's reason.
  if (!hot_key_ || !hot_key_->Available())
    text += QStringLiteral("\n\n") +
            (hot_key_ ? hot_key_->UnavailableReason() : ChatPasteUnavailableText(CurrentDesktop()));
  window_.ShowMessage(text.toStdString());
}

}  // namespace dlr::ui
