/*
 * Builds the options window and ties each control straight to the setting behind it. A change
 * takes effect at once through the owner's callbacks, AppParams, VisualStyles or the desktop
 * shortcut file, so there is no separate apply step and closing merely hides the window. In the
 * other direction, the Init methods copy the current state into the controls. They do so under
 * fUpdating, which the change handlers test first, so that filling a control is not taken for a
 * user's choice.
 */
#include "ui/gui/Options.h"

#include <QAction>
#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/Platform.h"
#include "settings/AppParams.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"
#include "ui/LangIniList.h"
#include "ui/VisualStyles.h"
#include "ui/gui/Dialogs.h"
#include "util/KW_FileSystem.h"

TFormOptions *FormOptions = nullptr;

namespace {

const QString kDesktop = QStringLiteral("Desktop");

// Sets a flag for the lifetime of the guard, so change handlers ignore what code fills in.
class TFlagGuard {
 public:
  // Keeps the old value rather than assuming false, so guards can be nested: the inner one leaves
  // the flag set for the outer.
  explicit TFlagGuard(bool &flag) : fFlag(flag), fOld(flag) { fFlag = true; }
  ~TFlagGuard() { fFlag = fOld; }
  TFlagGuard(const TFlagGuard &) = delete;
  TFlagGuard &operator=(const TFlagGuard &) = delete;

 private:
  bool &fFlag;
  bool fOld;
};

// The launcher starts the running program in its own folder, with the program's icon when
// the program folder has one.
platform::TShortcut ProgramShortcut() {
  platform::TShortcut s;
  s.Target = platform::ExecutablePath();
  s.WorkingDir = QFileInfo(s.Target).absolutePath();
  s.Name = QStringLiteral("Velmora");
  const QString icon = AppDir + QStringLiteral("/velmora.svg");
  if (!AppDir.isEmpty() && QFileInfo(icon).isFile()) s.Icon = icon;
  return s;
}

}  // namespace

// Once FormCreate returns, the window is filled but not yet shown.
TFormOptions::TFormOptions(QWidget *parent, const TOptionsOwner &owner)
    : QDialog(parent), fOwner(owner) {
  FormCreate();
}

void TFormOptions::FormCreate() {
  setObjectName(QStringLiteral("FormOptions"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);

  auto *layout = new QVBoxLayout(this);
  // Ties the window to the layout's size hint, so it resizes itself when SetLang brings longer or
  // shorter texts.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(10);

  gbShortcuts = new QGroupBox(this);
  gbShortcuts->setObjectName(QStringLiteral("gbShortcuts"));
  {
    auto *l = new QVBoxLayout(gbShortcuts);
    chShortcutDesktop = new QCheckBox(gbShortcuts);
    chShortcutDesktop->setObjectName(QStringLiteral("chShortcutDesktop"));
    l->addWidget(chShortcutDesktop);
  }
  layout->addWidget(gbShortcuts);

  gbLanguage = new QGroupBox(this);
  gbLanguage->setObjectName(QStringLiteral("gbLanguage"));
  {
    auto *l = new QVBoxLayout(gbLanguage);
    cbLanguage = new QComboBox(gbLanguage);
    cbLanguage->setObjectName(QStringLiteral("cbLanguage"));
    cbLanguage->setMaxVisibleItems(16);
    cbLanguage->setMinimumWidth(240);
    // A single entry with the current language, which stays when InitCbLanguage finds no language
    // folder or list. It is added before the signals are connected, so no handler runs.
    cbLanguage->addItem(AppStrings ? AppStrings->LanguageName : QString());
    l->addWidget(cbLanguage);
  }
  layout->addWidget(gbLanguage);

  chGridLines = new QCheckBox(this);
  chGridLines->setObjectName(QStringLiteral("chGridLines"));
  layout->addWidget(chGridLines);

  auto *form = new QFormLayout();
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lblVisualStyle = new QLabel(this);
  cbVisualStyles = new QComboBox(this);
  cbVisualStyles->setObjectName(QStringLiteral("cbVisualStyles"));
  cbVisualStyles->setMaxVisibleItems(14);
  lblVisualStyle->setBuddy(cbVisualStyles);
  form->addRow(lblVisualStyle, cbVisualStyles);
  lblParallelConversions = new QLabel(this);
  udParallelConversions = new QSpinBox(this);
  udParallelConversions->setObjectName(QStringLiteral("udParallelConversions"));
  // 0 stands for -1: one conversion per processor core.
  udParallelConversions->setRange(0, MaxParallelConversions);
  udParallelConversions->setAlignment(Qt::AlignRight);
  lblParallelConversions->setBuddy(udParallelConversions);
  form->addRow(lblParallelConversions, udParallelConversions);
  layout->addLayout(form);

  auto *line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  layout->addWidget(line);
  auto *bottom = new QHBoxLayout();
  bottom->addStretch(1);
  btnOK = new QPushButton(this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnOK->setMinimumWidth(88);
  bottom->addWidget(btnOK);
  layout->addLayout(bottom);

  actClose = new QAction(this);
  // The owner's shortcut for the options also closes them while this window has the focus.
  actClose->setShortcut(fOwner.OptionsShortcut);
  actClose->setShortcutContext(Qt::WindowShortcut);
  addAction(actClose);
  actEsc = new QAction(this);
  actEsc->setShortcut(QKeySequence(Qt::Key_Escape));
  actEsc->setShortcutContext(Qt::WindowShortcut);
  addAction(actEsc);

  connect(btnOK, &QPushButton::clicked, this, [this] { actCloseExecute(); });
  connect(actClose, &QAction::triggered, this, [this] { actCloseExecute(); });
  connect(actEsc, &QAction::triggered, this, [this] { actEscExecute(); });
  connect(cbLanguage, &QComboBox::currentIndexChanged, this, [this] { cbLanguageChange(); });
  connect(cbVisualStyles, &QComboBox::currentIndexChanged, this,
          [this] { cbVisualStylesChange(); });
  connect(chGridLines, &QCheckBox::toggled, this, [this] { chGridLinesClick(); });
  connect(chShortcutDesktop, &QCheckBox::toggled, this, [this] { chShortcutDesktopClick(); });
  connect(udParallelConversions, &QSpinBox::valueChanged, this,
          [this] { udParallelConversionsChange(); });

  // The handlers are already connected here, so the filling below relies on the fUpdating guard.
  // InitControls comes last because it looks up the active style in the list that
  // InitCbVisualStyles fills.
  SetLang();
  InitCbLanguage();
  InitCbVisualStyles();
  InitControls();
}

void TFormOptions::SetLang() {
  if (!AppStrings) return;
  const TOptionsModuleStrings &s = AppStrings->Options;
  setWindowTitle(s.Caption);
  gbShortcuts->setTitle(s.gbShortcuts);
  chShortcutDesktop->setText(s.chShortcutDesktop);
  gbLanguage->setTitle(s.gbLanguage);
  chGridLines->setText(s.chGridLines);
  lblVisualStyle->setText(s.lblVisualStyle);
  lblParallelConversions->setText(s.lblParallelConversions);
  // A spin box shows its special text in place of its minimum, so the value 0 reads as the Auto
  // text.
  udParallelConversions->setSpecialValueText(AppStrings->Main.Auto);
  udParallelConversions->setToolTip(s.udParallelConversions_Hint);
  lblParallelConversions->setToolTip(s.udParallelConversions_Hint);
  btnOK->setText(s.btnOK);
}

// Reads the state afresh and can be called at any time after FormCreate; showEvent and event do
// so, because the state may have changed elsewhere. Without the guard, setChecked and setValue
// would send the values back through the handlers as new choices.
void TFormOptions::InitControls() {
  TFlagGuard guard(fUpdating);
  chShortcutDesktop->setChecked(platform::ShortcutExists(kDesktop, fOwner.ShortcutFileName));
  if (fOwner.GridLines) chGridLines->setChecked(fOwner.GridLines());
  // The setting -1 shows as 0, and 4 shows as 4. The spin box cuts a value above its maximum, but
  // under the guard the stored setting stays as it is.
  udParallelConversions->setValue(std::max(0, AppParams.ParallelConversions));
  if (VisualStyles && cbVisualStyles->count() > 0)
    cbVisualStyles->setCurrentIndex(
        cbVisualStyles->findText(VisualStyles->ActiveStyle().Name, Qt::MatchFixedString));
}

// Replaces the placeholder entry with the display names, in the order of LangIniList. If the
// configured file matches no entry, the first language is shown as selected, but the setting is
// not changed.
void TFormOptions::InitCbLanguage() {
  if (!DirExists(AppParams.LangDir) || !LangIniList) return;
  TFlagGuard guard(fUpdating);
  cbLanguage->clear();
  int selected = 0;
  const TLangIniListItem *current = LangIniList->GetItemByShortFileName(AppParams.LanguageIni);
  for (int i = 0; i < LangIniList->Count(); ++i) {
    cbLanguage->addItem((*LangIniList)[i].DisplayName);
    // Compares addresses, so it finds the very item that the lookup returned even if two languages
    // share a display name.
    if (current == &(*LangIniList)[i]) selected = i;
  }
  cbLanguage->setCurrentIndex(cbLanguage->count() > 0 ? selected : -1);
}

// The names are sorted for display, so a position in the box is not an index into VisualStyles;
// styles are therefore matched by name here and in cbVisualStylesChange.
void TFormOptions::InitCbVisualStyles() {
  if (!DirExists(AppParams.StylesDir) || !VisualStyles) return;
  TFlagGuard guard(fUpdating);
  cbVisualStyles->clear();
  QStringList names = VisualStyles->StyleNames();
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(names.begin(), names.end(),
                   [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
  cbVisualStyles->addItems(names);
  // Adding items to an empty box selects the first one, so the selection is cleared before the
  // active style is sought.
  cbVisualStyles->setCurrentIndex(-1);
  for (int i = 0; i < names.size(); ++i)
    if (names.at(i).compare(VisualStyles->ActiveStyle().Name, Qt::CaseInsensitive) == 0) {
      cbVisualStyles->setCurrentIndex(i);
      break;
    }
}

void TFormOptions::cbLanguageChange() {
  // The index is -1 when nothing is selected, and then there is no name to pass on.
  if (fUpdating || cbLanguage->currentIndex() < 0) return;
  if (fOwner.SetLanguage) fOwner.SetLanguage(cbLanguage->currentText());
}

void TFormOptions::cbVisualStylesChange() {
  if (fUpdating || cbVisualStyles->currentIndex() < 0 || !VisualStyles) return;
  VisualStyles->SetStyle(cbVisualStyles->currentText());
}

void TFormOptions::chGridLinesClick() {
  if (fUpdating) return;
  if (fOwner.SetGridLines) fOwner.SetGridLines(chGridLines->isChecked());
}

// Creates or deletes the shortcut only where the box and the file system disagree. If creating
// fails, the warning is shown, the file is still missing, and the last line clears the box again
// under the guard, so the correction does not count as another click.
void TFormOptions::chShortcutDesktopClick() {
  if (fUpdating) return;
  const QString &name = fOwner.ShortcutFileName;
  const bool exists = platform::ShortcutExists(kDesktop, name);
  const QString path =
      QDir::toNativeSeparators(QDir(platform::ShellFolderPath(kDesktop)).filePath(name));
  QString error;
  if (chShortcutDesktop->isChecked() && !exists) {
    if (!platform::CreateShortcut(kDesktop, name, ProgramShortcut(), &error))
      ShowWarning(this, FormatLangStr(AppStrings->Options.ShortcutNotCreated, path, error));
  } else if (!chShortcutDesktop->isChecked() && exists) {
    if (!platform::DeleteShortcut(kDesktop, name, &error))
      ShowWarning(this, FormatLangStr(AppStrings->Options.ShortcutNotDeleted, path, error));
  }
  // The box shows what the file system says, also after a failure.
  TFlagGuard guard(fUpdating);
  chShortcutDesktop->setChecked(platform::ShortcutExists(kDesktop, name));
}

void TFormOptions::udParallelConversionsChange() {
  if (fUpdating) return;
  const int v = udParallelConversions->value();
  // The reverse of InitControls: 0 is stored as -1, 3 as 3.
  AppParams.ParallelConversions = v == 0 ? -1 : v;
}

// Hiding keeps the window object and its controls for the next time it is shown.
void TFormOptions::actCloseExecute() { hide(); }

// Escape does not undo anything, as the changes have already been applied.
void TFormOptions::actEscExecute() { hide(); }

// A spontaneous show comes from the window system, for example on restoring a minimised window,
// and must not move it. The size is settled first because the centring uses the frame's width and
// height.
void TFormOptions::showEvent(QShowEvent *event) {
  // Centred on the owner each time it appears.
  if (QWidget *owner = parentWidget(); owner && owner->isVisible() && !event->spontaneous()) {
    adjustSize();
    QRect r = frameGeometry();
    r.moveCenter(owner->frameGeometry().center());
    move(r.topLeft());
  }
  InitControls();
  QDialog::showEvent(event);
}

bool TFormOptions::event(QEvent *event) {
  // The desktop shortcut may have been added or removed while another window was active, so the
  // controls are refreshed when this one is activated again.
  if (event->type() == QEvent::WindowActivate) InitControls();
  return QDialog::event(event);
}
