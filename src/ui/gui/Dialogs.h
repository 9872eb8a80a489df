#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

// Every message box and file dialog goes through this service. Tests install their own
// implementation, so no test ever waits on a modal window. Without a display nobody can
// answer a window: the headless service prints messages to standard error and returns at once.
class TDialogService {
 public:
  virtual ~TDialogService() = default;

  // Caption "Velmora", stays on top. Returns the button pressed.
  virtual QMessageBox::StandardButton Message(QWidget *owner, const QString &text,
                                              QMessageBox::Icon icon,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton) = 0;
  // Empty text/list when cancelled.
  virtual QStringList OpenFileNames(QWidget *owner, const QString &caption, const QString &dir,
                                    const QString &filter, bool multiple) = 0;
  virtual QString SaveFileName(QWidget *owner, const QString &caption, const QString &dir,
                               const QString &filter, const QString &defaultSuffix) = 0;
  virtual QString ExistingDirectory(QWidget *owner, const QString &caption, const QString &dir) = 0;
  // Shows a modal window (dialog->exec()); the headless service returns at once.
  virtual int ExecModal(class QDialog *dialog) = 0;
};

TDialogService &Dialogs();
// Replaces the service (tests, headless runs); the previous one is destroyed.
void SetDialogService(std::unique_ptr<TDialogService> service);
std::unique_ptr<TDialogService> MakeHeadlessDialogService();

// Splits "Caption|*.a;*.b" into the form Qt's file dialogs take: "Caption (*.a *.b)".
QString QtFilter(const QString &filter);

// Shortcuts for the common boxes.
void ShowWarning(QWidget *owner, const QString &text);
bool AskYesNo(QWidget *owner, const QString &text);
