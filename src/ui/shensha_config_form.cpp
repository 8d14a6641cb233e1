/*
 * Runs the shen-sha selection dialog. Open fills a check list from the selection file through
 * OpenShenShaChoice. The overridden accept saves the list's items through SaveShenShaChoice and
 * closes only when that succeeds. Execute joins the two around a modal exec, and errors from
 * either side reach the user through ShowMessage.
 */
#include "ui/shensha_config_form.h"

#include <QListWidgetItem>
#include <QMessageBox>
#include <QTimer>

#include "ui/model/shensha_windows.h"
#include "ui_shensha_config_form.h"

namespace dlr::ui {

TfrmShenShaConfig::TfrmShenShaConfig(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::frmShenShaConfig>()) {
  ui_->setupUi(this);
  // OK goes to the overriding accept, so closing first saves; Cancel closes without writing.
  connect(ui_->btnOK, &QPushButton::clicked, this, &TfrmShenShaConfig::accept);
  connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  ShowMessage = [this](const QString& message) {
    QMessageBox::warning(this, QStringLiteral("提示"), message);
  };
}

TfrmShenShaConfig::~TfrmShenShaConfig() = default;

bool TfrmShenShaConfig::Execute(const std::filesystem::path& selection_file) {
  Open(selection_file);
  return exec() == QDialog::Accepted;
}

void TfrmShenShaConfig::Open(const std::filesystem::path& selection_file) {
  selection_file_ = selection_file;
  const ShenShaChoice choice = OpenShenShaChoice(selection_file);
  QListWidget& list = *ui_->skCheckListBox1;
  // Cleared first so that reopening the reused dialog does not append a second copy of the rows.
  list.clear();
  for (const readings::ShenShaItem& item : choice.Items) {
    auto* row = new QListWidgetItem(QString::fromStdString(item.Text), &list);
    row->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    row->setCheckState(item.Checked ? Qt::Checked : Qt::Unchecked);
  }
  list.setCurrentRow(0);
  if (!choice.Error.empty()) {
    // Said once the dialog is up, so that the message box stands over it.
    const QString message = QString::fromStdString(choice.Error);
    // Under Execute, this zero-delay call runs once exec has started its event loop.
    QTimer::singleShot(0, this, [this, message] { ShowMessage(message); });
  }
}

std::vector<readings::ShenShaItem> TfrmShenShaConfig::Items() const {
  std::vector<readings::ShenShaItem> items;
  const QListWidget& list = *ui_->skCheckListBox1;
  for (int i = 0; i < list.count(); ++i)
    items.push_back(
        {list.item(i)->text().toStdString(), list.item(i)->checkState() == Qt::Checked});
  return items;
}

void TfrmShenShaConfig::accept() {
  // A failed write leaves the dialog open with the user's checks as they stand.
  if (const std::optional<std::string> error = SaveShenShaChoice(selection_file_, Items())) {
    ShowMessage(QString::fromStdString(*error));
    return;
  }
  QDialog::accept();
}

}  // namespace dlr::ui
