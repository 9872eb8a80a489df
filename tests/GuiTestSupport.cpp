#include "GuiTestSupport.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <memory>

namespace {

template <typename T>
T TakeFront(std::deque<T> &queue, const T &standing) {
  if (queue.empty()) return standing;
  T answer = queue.front();
  queue.pop_front();
  return answer;
}

}  // namespace

QMessageBox::StandardButton TTestDialogs::Message(QWidget *, const QString &text, QMessageBox::Icon,
                                                  QMessageBox::StandardButtons,
                                                  QMessageBox::StandardButton) {
  messages.append(text);
  return QMessageBox::Ok;
}

QStringList TTestDialogs::OpenFileNames(QWidget *, const QString &, const QString &,
                                        const QString &, bool) {
  return TakeFront(openAnswers, openAnswer);
}

QString TTestDialogs::SaveFileName(QWidget *, const QString &, const QString &, const QString &,
                                   const QString &) {
  return TakeFront(saveAnswers, saveAnswer);
}

QString TTestDialogs::ExistingDirectory(QWidget *, const QString &, const QString &) {
  return TakeFront(dirAnswers, QString());
}

int TTestDialogs::ExecModal(QDialog *dialog) {
  ++modals;
  modalTitles.append(dialog->windowTitle());
  auto *memo = dialog->findChild<QPlainTextEdit *>();
  modalTexts.append(memo ? memo->toPlainText() : QString());
  return 0;
}

TTestDialogs *InstallTestDialogs() {
  auto dialogs = std::make_unique<TTestDialogs>();
  TTestDialogs *raw = dialogs.get();
  SetDialogService(std::move(dialogs));
  return raw;
}
