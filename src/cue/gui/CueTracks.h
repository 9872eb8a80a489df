#pragma once

#include <QDialog>

// The editor of one CUE track.
class TFormCueTracks : public QDialog {
  Q_OBJECT
 public:
  explicit TFormCueTracks(QWidget *parent = nullptr);
  // Copies the language texts into the controls.
  void SetLang();
};

extern TFormCueTracks *FormCueTracks;
