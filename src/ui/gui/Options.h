#pragma once

#include <QDialog>
#include <QKeySequence>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

// What the Options window needs of its owner (the main window), given when it is created.
struct TOptionsOwner {
  // Switches the language to the file of that display name, with every window's texts.
  std::function<void(const QString &displayName)> SetLanguage;
  // Grid lines of the file list and the CUE track list.
  std::function<bool()> GridLines;
  std::function<void(bool on)> SetGridLines;
  // The owner's shortcut of the Options window; it closes the window too.
  QKeySequence OptionsShortcut;
  // The program's launcher file on the Desktop ("Velmora.desktop").
  QString ShortcutFileName;
};

// The Options window: language, visual style, grid lines, the Desktop launcher and the
// number of parallel conversions. Every change takes effect at once; there is no Cancel.
class TFormOptions : public QDialog {
  Q_OBJECT
 public:
  explicit TFormOptions(QWidget *parent = nullptr, const TOptionsOwner &owner = {});

  // Copies the language texts into the controls.
  void SetLang();
  // The check boxes and the spin box from the state of the program and the file system.
  void InitControls();
  // The language box from the language list, the style box from the visual styles. Both are
  // filled once, when the window is created.
  void InitCbLanguage();
  void InitCbVisualStyles();

  void cbLanguageChange();
  void cbVisualStylesChange();
  void chGridLinesClick();
  void chShortcutDesktopClick();
  void udParallelConversionsChange();
  void actCloseExecute();
  void actEscExecute();

  QGroupBox *gbShortcuts = nullptr;
  QCheckBox *chShortcutDesktop = nullptr;
  QGroupBox *gbLanguage = nullptr;
  QComboBox *cbLanguage = nullptr;
  QCheckBox *chGridLines = nullptr;
  QLabel *lblVisualStyle = nullptr;
  QComboBox *cbVisualStyles = nullptr;
  QLabel *lblParallelConversions = nullptr;
  QSpinBox *udParallelConversions = nullptr;
  QPushButton *btnOK = nullptr;
  QAction *actClose = nullptr;
  QAction *actEsc = nullptr;

 protected:
  void showEvent(QShowEvent *event) override;
  bool event(QEvent *event) override;

 private:
  void FormCreate();
  TOptionsOwner fOwner;
  bool fUpdating = false;  // controls are being filled by code
};

extern TFormOptions *FormOptions;
