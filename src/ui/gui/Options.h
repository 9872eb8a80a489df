#pragma once

#include <QDialog>

// The Options window: language, visual style, grid lines, desktop shortcut.
class TFormOptions : public QDialog {
  Q_OBJECT
 public:
  explicit TFormOptions(QWidget *parent = nullptr);
  // Copies the language texts into the controls.
  void SetLang();
};

extern TFormOptions *FormOptions;
