/*
 * Gives the main window a right-click menu with two picture items and carries out the save. An
 * item asks for a file name and resolves its path and format. It then stores the request in
 * PendingPicture and schedules tmrImageTimer, which renders the window or the memo and writes the
 * picture. AskFileName and ShowMessage are function members set to Qt dialogs here, so they can be
 * replaced. Each step is queued to the event loop, so the menu has closed before the dialog opens
 * and the dialog has closed before the widget is rendered.
 */
#include "ui/picture_menu.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include "ui/platform/window_picture.h"

namespace dlr::ui {

PictureMenu::PictureMenu(QWidget& window, QWidget& memo)
    : QObject(&window), window_(window), memo_(memo), menu_(new QMenu(&window)) {
  menu_->setObjectName(QStringLiteral("skPopupMenu1"));
  QAction* n1 = menu_->addAction(QStringLiteral("保存窗体为图片"));
  n1->setObjectName(QStringLiteral("N1"));
  QAction* n2 = menu_->addAction(QStringLiteral("保存六壬课为图片"));
  n2->setObjectName(QStringLiteral("N2"));
  // The dialog runs after the menu has gone, from the event loop, not inside the menu's own.
  connect(n1, &QAction::triggered, this,
          [this] { QTimer::singleShot(0, this, [this] { N1Click(0); }); });
  connect(n2, &QAction::triggered, this,
          [this] { QTimer::singleShot(0, this, [this] { N1Click(1); }); });

  // With CustomContextMenu, Qt emits customContextMenuRequested with a point in window
  // coordinates, which popup needs mapped to the screen.
  window_.setContextMenuPolicy(Qt::CustomContextMenu);
  connect(&window_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { menu_->popup(window_.mapToGlobal(at)); });

  AskFileName = [this](QString& selected_filter) {
    const QString filters = QString::fromUtf8(kBmpFilter.data(), kBmpFilter.size()) +
                            QStringLiteral(";;") +
                            QString::fromUtf8(kPngFilter.data(), kPngFilter.size());
    QFileDialog dialog(&window_, QString(), QString(), filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog appends the default suffix to a name that has none. The filterSelected handler
    // keeps that suffix in step with the chosen filter, so ResolvePictureFile usually finds an
    // extension already present.
    dialog.setDefaultSuffix(QStringLiteral("bmp"));
    dialog.setOption(QFileDialog::ReadOnly, false);
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
      dialog.setDefaultSuffix(filter.contains(QStringLiteral("png")) ? QStringLiteral("png")
                                                                     : QStringLiteral("bmp"));
    });
    // Cancel, or an accept with no file, returns an empty string, which N1Click treats as nothing
    // to do; selected_filter is then left unset.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    selected_filter = dialog.selectedNameFilter();
    return dialog.selectedFiles().first();
  };
  ShowMessage = [this](const QString& message) {
    QMessageBox::warning(&window_, QStringLiteral("提示"), message);
  };
}

void PictureMenu::N1Click(int tag) {
  QString filter;
  const QString chosen = AskFileName(filter);
  if (chosen.isEmpty()) return;
  // toStdString yields UTF-8, the encoding PictureFile::Path holds.
  Request({ResolvePictureFile(chosen.toStdString(), filter.toStdString()), PictureKindOfTag(tag)});
}

void PictureMenu::Request(PictureRequest request) {
  pending_.Request(std::move(request));
  // A request made before the timer fires replaces the earlier one. Every scheduled timer still
  // fires, but only the first to run finds a request; later ones see an empty Take and return.
  QTimer::singleShot(0, this, &PictureMenu::tmrImageTimer);
}

void PictureMenu::tmrImageTimer() {
  const std::optional<PictureRequest> request = pending_.Take();
  if (!request) return;
  QWidget& widget = request->Kind == PictureKind::kWindow ? window_ : memo_;
  const QString path = QString::fromStdString(request->File.Path);
  try {
    // Saved is emitted only after WritePicture returns. A PictureError shows its message instead,
    // and since Take already cleared the request, the save is not retried.
    WritePicture(RenderPicture(widget), path, request->File.Format);
    emit Saved(path);
  } catch (const PictureError& error) {
    ShowMessage(error.Message());
  }
}

}  // namespace dlr::ui
