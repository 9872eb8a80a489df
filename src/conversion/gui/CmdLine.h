#pragma once

#include <QDialog>

class QAction;
class QPlainTextEdit;
class QShowEvent;

// The generated ffmpeg command line of the selected entry, in a read-only memo. A sizeable
// tool window of its owner, centred on it when it appears.
class TFormCmdLine : public QDialog {
  Q_OBJECT
 public:
  explicit TFormCmdLine(QWidget *parent = nullptr);
  // Copies the language texts into the controls.
  void SetLang();
  // Sets the caption and the text and shows the window (not modally).
  void ShowCommandLine(const QString &text);

  QPlainTextEdit *me = nullptr;
  QAction *actEsc = nullptr;

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  bool fPlaced = false;
};

extern TFormCmdLine *FormCmdLine;
