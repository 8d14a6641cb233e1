/*
 * Runs the lot dialog. On its first show it builds twelve stick buttons carrying the branches from
 * LotBranches(spun). Pressing a stick writes its branch name on it and emits Drawn, and releasing
 * it accepts the dialog.
 */
#include "ui/qian_form.h"

#include <QPushButton>

#include "calendar/ganzhi.h"
#include "ui/model/lot.h"
#include "ui_qian_form.h"

namespace dlr::ui {

TfrmQian::TfrmQian(int spun, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::frmQian>()), spun_(spun) {
  ui_->setupUi(this);
  // Pinned to the size of the designed layout.
  setFixedSize(size());
}

TfrmQian::~TfrmQian() = default;

void TfrmQian::showEvent(QShowEvent* event) {
  // The sticks are built on the first show only; on later shows sticks_ is already filled.
  if (sticks_.empty()) FormShow();
  QDialog::showEvent(event);
}

void TfrmQian::FormShow() {
  const auto branches = LotBranches(spun_);
  for (int i = 1; i <= kLotSticks; ++i) {
    auto* stick = new QPushButton(ui_->skFormQian);
    stick->setObjectName(QStringLiteral("stick%1").arg(i));
    stick->setAccessibleName(QStringLiteral("签%1").arg(i));
    // The left edge is 20i - 10: stick 1 sits at 10 and stick 12 at 230, leaving 2 pixels between
    // sticks.
    stick->setGeometry(20 * i - 10, 8, 18, 64);
    stick->setAutoDefault(false);
    // No padding: the revealed branch is one character in an 18-pixel stick.
    stick->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"));
    stick->setProperty("branch", branches[static_cast<std::size_t>(i - 1)]);
    connect(stick, &QPushButton::pressed, this, [this, stick] { QianDown(stick); });
    connect(stick, &QPushButton::released, this, &QDialog::accept);
    stick->show();
    sticks_.push_back(stick);
  }
  // Focus on the first stick lets Space draw it.
  sticks_.front()->setFocus();
}

void TfrmQian::QianDown(QPushButton* stick) {
  const int branch = stick->property("branch").toInt();
  const QString name = QString::fromStdString(calendar::GetZhi(branch).Name);
  stick->setText(name);
  // The caption is not read out under the accessible name; the description carries the lot.
  stick->setAccessibleDescription(name);
  emit Drawn(branch);
}

}  // namespace dlr::ui
