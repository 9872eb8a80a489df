#pragma once

#include <QDialog>

// The About window.
class TFormAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TFormAbout(QWidget *parent = nullptr);
  // Copies the language texts into the controls.
  void SetLang();
};

extern TFormAbout *FormAbout;
