#pragma once

#include <QDialog>

// The technical report of one file.
class TFormFileInfo : public QDialog {
  Q_OBJECT
 public:
  explicit TFormFileInfo(QWidget *parent = nullptr);
  // Copies the language texts into the controls.
  void SetLang();
};

extern TFormFileInfo *FormFileInfo;
