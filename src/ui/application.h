// The desktop program's application object: its names, its icon, and the application-wide
// handler that turns an exception escaping an event handler into the "提示" message box, so
// that no handler ends the program.
#pragma once

#include <QApplication>
#include <QIcon>

namespace dlr::ui {

class Application : public QApplication {
  Q_OBJECT

 public:
  Application(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // The program's icon (the plate's square under heaven's circle), drawn at any size.
  static QIcon ProgramIcon();
};

// Shows `text` in the program's one-button message box (caption "提示", button "确定").
void ShowPlainMessage(QWidget* parent, const QString& text);

}  // namespace dlr::ui
