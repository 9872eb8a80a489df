#pragma once

#include <QDialog>

// The error log of the last batch.
class TFormErrors : public QDialog {
  Q_OBJECT
 public:
  explicit TFormErrors(QWidget *parent = nullptr);
  // Copies the language texts into the controls.
  void SetLang();
};

extern TFormErrors *FormErrors;
