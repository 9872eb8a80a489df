#pragma once

#include <QDialog>

// The progress window of a running batch.
class TFormProgress : public QDialog {
  Q_OBJECT
 public:
  explicit TFormProgress(QWidget *parent = nullptr);
  // Copies the language texts into the controls.
  void SetLang();
};

extern TFormProgress *FormProgress;
