/*
 * Routes message boxes, file dialogs and modal windows through one replaceable service object.
 * Service() holds it and starts with the widget version; SetDialogService swaps in another, such
 * as the headless one. ShowWarning and AskYesNo go through Dialogs() at each call, so they follow
 * a swap at once.
 */
#include "ui/gui/Dialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QTextStream>
#include <cstdio>

namespace {

class TWidgetDialogService : public TDialogService {
 public:
  QMessageBox::StandardButton Message(QWidget *owner, const QString &text, QMessageBox::Icon icon,
                                      QMessageBox::StandardButtons buttons,
                                      QMessageBox::StandardButton defaultButton) override {
    QMessageBox box(icon, QStringLiteral("Velmora"), text, buttons, owner);
    box.setDefaultButton(defaultButton);
    box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    return static_cast<QMessageBox::StandardButton>(box.exec());
  }
  QStringList OpenFileNames(QWidget *owner, const QString &caption, const QString &dir,
                            const QString &filter, bool multiple) override {
    if (multiple) return QFileDialog::getOpenFileNames(owner, caption, dir, filter);
    const QString f = QFileDialog::getOpenFileName(owner, caption, dir, filter);
    // A cancelled dialog gives an empty name, which must become an empty list and not a list
    // holding one empty string.
    return f.isEmpty() ? QStringList() : QStringList{f};
  }
  QString SaveFileName(QWidget *owner, const QString &caption, const QString &dir,
                       const QString &filter, const QString &defaultSuffix) override {
    // The dialog is built by hand, since the static getSaveFileName takes no default suffix. The
    // suffix is added to a name typed without one.
    QFileDialog dlg(owner, caption, dir, filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(defaultSuffix);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().constFirst();
  }
  QString ExistingDirectory(QWidget *owner, const QString &caption, const QString &dir) override {
    return QFileDialog::getExistingDirectory(owner, caption, dir);
  }
  int ExecModal(QDialog *dialog) override { return dialog->exec(); }
};

class THeadlessDialogService : public TDialogService {
 public:
  QMessageBox::StandardButton Message(QWidget *, const QString &text, QMessageBox::Icon,
                                      QMessageBox::StandardButtons,
                                      QMessageBox::StandardButton defaultButton) override {
    std::fprintf(stderr, "Velmora: %s\n", text.toLocal8Bit().constData());
    // Answers with the default button as if the user had pressed it, so callers should make the
    // harmless choice the default. Without a default the answer is Ok, even if that button was not
    // offered.
    return defaultButton == QMessageBox::NoButton ? QMessageBox::Ok : defaultButton;
  }
  QStringList OpenFileNames(QWidget *, const QString &, const QString &, const QString &,
                            bool) override {
    return {};
  }
  QString SaveFileName(QWidget *, const QString &, const QString &, const QString &,
                       const QString &) override {
    return {};
  }
  QString ExistingDirectory(QWidget *, const QString &, const QString &) override { return {}; }
  // Rejected makes the caller see a cancelled dialog.
  int ExecModal(QDialog *) override { return QDialog::Rejected; }
};

// The static is created on first use, so the service is ready however early it is asked for. It is
// returned by reference to let SetDialogService replace the pointer itself.
std::unique_ptr<TDialogService> &Service() {
  static std::unique_ptr<TDialogService> service = std::make_unique<TWidgetDialogService>();
  return service;
}

}  // namespace

TDialogService &Dialogs() { return *Service(); }

// Destroys the old service, so a reference taken earlier from Dialogs() must not be used after
// this.
void SetDialogService(std::unique_ptr<TDialogService> service) { Service() = std::move(service); }

std::unique_ptr<TDialogService> MakeHeadlessDialogService() {
  return std::make_unique<THeadlessDialogService>();
}

void ShowWarning(QWidget *owner, const QString &text) {
  Dialogs().Message(owner, text, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok);
}

// No is the default button, so a headless run gets false.
bool AskYesNo(QWidget *owner, const QString &text) {
  return Dialogs().Message(owner, text, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No,
                           QMessageBox::No) == QMessageBox::Yes;
}

QString QtFilter(const QString &filter) {
  const qsizetype bar = filter.indexOf(QLatin1Char('|'));
  if (bar < 0) return filter;
  QString masks = filter.mid(bar + 1);
  masks.replace(QLatin1Char(';'), QLatin1Char(' '));
  return filter.left(bar) + QStringLiteral(" (") + masks + QLatin1Char(')');
}
