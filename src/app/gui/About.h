#pragma once

#include <QDialog>

class QLabel;

// The About window: stays on top, opens centred on the main window, Esc and the About
// shortcut close it.
class TFormAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TFormAbout(QWidget *parent = nullptr);
  // Copies the language texts into the controls.
  void SetLang();

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  QLabel *lblTitle = nullptr;
  QLabel *lblInfo = nullptr;
  class QDialogButtonBox *buttons = nullptr;
};

extern TFormAbout *FormAbout;
