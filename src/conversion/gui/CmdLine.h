#pragma once

#include <QDialog>

// The generated FFmpeg command lines.
class TFormCmdLine : public QDialog {
  Q_OBJECT
 public:
  explicit TFormCmdLine(QWidget *parent = nullptr);
  // Copies the language texts into the controls.
  void SetLang();
};

extern TFormCmdLine *FormCmdLine;
