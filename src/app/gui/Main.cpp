/*
 * Builds and runs the main window: a page of files and a page of CUE tracks beside a foldable
 * settings column, with menus, tool bar and tray icon sharing one set of actions. FormCreate first
 * makes the controls without texts, then PrepareControls fills them, SetLang writes the captions,
 * and saved settings and arguments come last. After a change InitControls works out from the page,
 * the rows and the chosen format what is usable. DisableAll and EnableAll lock and unlock the
 * window around a run, and UpdatingControls marks changes made by code.
 */
#include "app/gui/Main.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdio>

#include "app/gui/About.h"
#include "app/gui/Application.h"
#include "app/gui/CategoryPanel.h"
#include "app/gui/ProfileBox.h"
#include "app/gui/RunSummaryBar.h"
#include "conversion/ConversionEngine.h"
#include "conversion/ConversionRun.h"
#include "conversion/OutputFormats.h"
#include "conversion/gui/CmdLine.h"
#include "cue/CueTrackModel.h"
#include "cue/gui/CueTracks.h"
#include "media/gui/WindowProbe.h"
#include "process/gui/Errors.h"
#include "process/gui/Progress.h"
#include "settings/FileList.h"
#include "settings/MainSettings.h"
#include "settings/PROCS.h"
#include "settings/ProgramFolders.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"
#include "ui/LangIniList.h"
#include "ui/VisualStyles.h"
#include "ui/gui/ColumnFit.h"
#include "ui/gui/DesktopNotification.h"
#include "ui/gui/Dialogs.h"
#include "ui/gui/Options.h"
#include "ui/gui/StyleManager.h"
#include "ui/gui/WindowPlacement.h"
#include "util/KW_FileSystem.h"
#include "util/KW_Strings.h"

TFormMain *FormMain = nullptr;
// True while code, not the user, changes controls. The list handlers for changed and clicked rows
// test it and then leave InitControls alone; set it through TUpdatingGuard, not by hand.
bool UpdatingControls = false;

namespace {

// Sets UpdatingControls for the lifetime of the guard and restores the previous value,
// also when an exception leaves the scope.
class TUpdatingGuard {
 public:
  // Remembers the previous value because guards nest: PrepareControls holds one while it calls
  // ApplyEncoderControls, which takes its own. The inner guard puts back true, and the outer one
  // puts back false at the end.
  TUpdatingGuard() : fOld(UpdatingControls) { UpdatingControls = true; }
  ~TUpdatingGuard() { UpdatingControls = fOld; }
  TUpdatingGuard(const TUpdatingGuard &) = delete;
  TUpdatingGuard &operator=(const TUpdatingGuard &) = delete;

 private:
  bool fOld;
};

// The shipped icons, so the tool bar looks the same on every desktop; `themeName` is the
// freedesktop name of the same meaning.
QIcon AppIcon(const char *themeName, const char *file) {
  Q_UNUSED(themeName);
  return QIcon(QStringLiteral(":/icons/") + QLatin1String(file) + QStringLiteral(".svg"));
}

// A button that runs an action but keeps its own caption: follows the action's enabled
// and visible state, shows the action's caption as its hint.
void BindButton(QToolButton *button, QAction *action) {
  QObject::connect(button, &QToolButton::clicked, action, &QAction::trigger);
  // Runs at each change of the action and once at binding. The hint is copied while the button has
  // none, so a hint SetLang has given the button is not overwritten by later changes of the
  // action.
  auto sync = [button, action] {
    button->setEnabled(action->isEnabled());
    if (button->toolTip().isEmpty()) button->setToolTip(action->toolTip());
  };
  QObject::connect(action, &QAction::changed, button, sync);
  sync();
}

// Makes a right-aligned box for 0 to max, wider when max has three digits: 999 gets at least 58
// pixels, 60 gets 46. Callers that need another minimum set it afterwards.
QSpinBox *MakeSpin(int max, QWidget *parent) {
  auto *sb = new QSpinBox(parent);
  sb->setRange(0, max);
  sb->setAlignment(Qt::AlignRight);
  sb->setMinimumWidth(max >= 100 ? 58 : 46);
  return sb;
}

// The look of the settings column: panels as light cards on a grey background.
const char *kPanelStyle = R"(
#categoryPanelGroup, #categoryPanelGroupInner { background: #eef0f3; }
#categoryPanel { background: #ffffff; border: 1px solid #d5d9df; border-radius: 6px; }
#categoryHeader { border: none; border-bottom: 1px solid #e3e6ea; padding: 6px 8px;
                  text-align: left; color: #24344d; background: transparent; }
#categoryHeader:hover { color: #2d6fd6; }
#categoryHeader:focus { color: #2d6fd6; text-decoration: underline; }
#categoryContent { background: transparent; }
#categoryContent QGroupBox { font-weight: normal; }
)";

const char *kToolBarStyle = R"(
QToolBar#tbMain { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbfcfd, stop:1 #e6e9ee);
                  border-bottom: 1px solid #cfd4da; spacing: 2px; padding: 3px 6px; }
QToolBar#tbMain QToolButton { min-width: 68px; min-height: 44px; padding: 2px 4px; border-radius: 5px; }
QToolBar#tbMain QToolButton:hover { background: #dbe6f7; }
QToolBar#tbMain QToolButton:pressed { background: #c5d6f1; }
QToolBar#tbMain QToolButton:focus { border: 1px solid #2d6fd6; }
QToolBar#tbMain QToolButton#btnConvert { font-weight: bold; }
QToolBar#tbMain QToolButton#btnConvert:enabled { color: #1d56b3; }
)";

}  // namespace

TFormMain::TFormMain(const QStringList &args, QWidget *parent) : QMainWindow(parent), fArgs(args) {
  // Published before FormCreate so that code run during the set-up can already reach the window
  // through the global. CreateForms relies on it too: it drops the result of new and goes on with
  // FormMain.
  FormMain = this;
  FormCreate();
}

TFormMain::~TFormMain() {
  // The filter was installed on the application object, which outlives this window.
  qApp->removeEventFilter(this);
  // The look of a visual style goes with the window that applied it.
  if (VisualStyles) {
    // The callbacks go first: OnStyleChanged captures this window, and going back to the system
    // style below would otherwise call VisualStyleChanged on a window that is being destroyed.
    VisualStyles->OnStyleChanged = nullptr;
    VisualStyles->OnGetMainWindowPos = nullptr;
    if (!VisualStyles->IsSystemStyleActive()) VisualStyles->SetWindowsStyle();
  }
  delete VisualStyles;
  VisualStyles = nullptr;
  delete LangIniList;
  LangIniList = nullptr;
  // Cleared only when the global still names this window, so destroying one window does not wipe
  // out the pointer to another.
  if (FormMain == this) FormMain = nullptr;
}

// Runs the whole start-up, and its order carries meaning. Parameters and strings come first
// because the later steps read them, then the actions, which the menus, tool bar and panels use,
// then the controls. Defaults, the last profile, the settings file and the command line follow, so
// that a later source can replace what an earlier one set.
void TFormMain::FormCreate() {
  CreateTray();

  VisualStyleName = QStringLiteral("Windows");
  ShortcutFileName = QStringLiteral("Velmora.desktop");
  OnDesktopNotify = [](const QString &title, const QString &text) {
    return NotifyDesktop(title, text, AppDir + QStringLiteral("/velmora.svg"));
  };

  InitAppParams(AppParams);
  ti->setToolTip(QStringLiteral("Velmora"));

  // A second window in the same process starts with fresh strings; on the first start the pointer
  // is null and the delete does nothing.
  delete AppStrings;
  AppStrings = new TAppStrings();

  AppParams.BatPreview = GetPreviewBatFileName();

  setWindowTitle(QStringLiteral("Velmora 1.0"));

  // Scrolls the settings column back to the top 50 ms after the window is shown, when the layout
  // has had time to settle. CreateForms also starts it when the abort button is pressed.
  tmStart = new QTimer(this);
  tmStart->setInterval(50);
  tmStart->setSingleShot(true);
  connect(tmStart, &QTimer::timeout, this, [this] {
    if (cpg) cpg->scrollToTop();
  });
  // Collects bursts of changes: starting a running timer begins its 250 ms again. Typing ten
  // letters into the output folder box in quick succession therefore leads to one
  // RefreshOutputMarks, a quarter of a second after the last letter.
  tmOutputMarks = new QTimer(this);
  tmOutputMarks->setInterval(250);
  tmOutputMarks->setSingleShot(true);
  connect(tmOutputMarks, &QTimer::timeout, this, [this] { RefreshOutputMarks(); });
  // Repeats a close that had to wait for the preview player. The timer is not single-shot, so its
  // handler stops it before close(); FormClose starts it again if the player is still there.
  tmExit = new QTimer(this);
  tmExit->setInterval(200);
  connect(tmExit, &QTimer::timeout, this, [this] {
    tmExit->stop();
    close();
  });

  // Three probes, so that file information, preview and CUE lengths can be read independently of
  // each other; Probing() asks all three.
  fInfoProbe = new TWindowProbe(this);
  fPreviewProbe = new TWindowProbe(this);
  fCueProbe = new TWindowProbe(this);

  CreateActions();
  CreateMenus();
  CreateToolBar();
  CreatePages();
  CreateSettingsPanels();
  setAcceptDrops(true);
  // Sees the shortcut requests of every text box of the window (Ctrl+E).
  qApp->installEventFilter(this);

  // The language is set up before PrepareControls because the option lists built there contain the
  // translated word for "Auto".
  CheckIniFile();
  InitLang();
  PrepareControls();
  SetDefaultParams();

  // Each file dialog starts in the user's Music folder and then remembers its own last
  // folder (kept in the settings file).
  dlgOpenInitialDir = DefaultDialogFolder();
  dlgOpenCueInitialDir = DefaultDialogFolder();
  dlgSaveBATInitialDir = DefaultDialogFolder();
  dlgFileListInitialDir = DefaultDialogFolder();
  LastAddFolder = DefaultDialogFolder();

  delete VisualStyles;
  // Created when the controls exist, since its change callback restyles the tool bar, the settings
  // column and the profile box. A former object is deleted first.
  VisualStyles = new TVisualStyles(AppParams.StylesDir);
  ConnectVisualStyles(*VisualStyles, this);
  VisualStyles->OnStyleChanged = [this] { VisualStyleChanged(); };

  PrepareProfilesDir(AppParams.ProfilesDir, AppParams.ShippedProfilesDir);
  // Loaded over the defaults set above; without the file, as on a first start, those defaults
  // stand.
  if (QFileInfo::exists(AppParams.LastProfileFile)) LoadProfile(AppParams.LastProfileFile);

  // The first start: a size measured from the contents in the texts they start with; the
  // settings file's bounds win over it.
  SetLang();
  resize(StartSize());
  LoadSettingsFromIni();
  // The first SetLang gave StartSize real texts to measure. This second one brings captions,
  // column widths and the window's minimum in line with the settings just read, and the settings
  // column is then fitted to the result.
  SetLang();
  FitSettingsColumn();
  InitControls();
  GetProfiles();
  // An empty name leaves the current look alone.
  if (!VisualStyleName.isEmpty()) VisualStyles->SetStyle(VisualStyleName);

  // Comes last because its callbacks load profiles, fill the lists and open CUE sheets, which
  // needs the finished window, and because what the arguments ask for has to win over the saved
  // settings.
  ParseRunParams();
  cpg->scrollToTop();
}

// Creates the icon and its menu, but does not show the icon: that happens when the window is sent
// to the tray. The two entries stay without text until SetLang.
void TFormMain::CreateTray() {
  ti = new QSystemTrayIcon(this);
  ti->setIcon(QApplication::windowIcon().isNull() ? QIcon(QStringLiteral(":/icons/velmora.svg"))
                                                  : QApplication::windowIcon());
  popTi = new QMenu(this);
  popTiShowHide = popTi->addAction(QString());
  popTi->addSeparator();
  popTiExit = popTi->addAction(QString());
  connect(popTiShowHide, &QAction::triggered, this, [this] { actShowHideMainWindowExecute(); });
  connect(popTiExit, &QAction::triggered, this, [this] { close(); });
  // Refreshes captions and states just before the menu opens.
  connect(popTi, &QMenu::aboutToShow, this, [this] { InitControls(); });
  ti->setContextMenu(popTi);
  connect(ti, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
    if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) tiClick();
  });
}

void TFormMain::CreateActions() {
  // Makes one action without a caption, which SetLang supplies. Adding it to the window keeps its
  // shortcut working wherever the focus is in the window, even when no menu holds the action; an
  // empty key leaves it without a shortcut.
  auto make = [this](QAction *&a, const char *name, const QKeySequence &key,
                     const QIcon &icon = {}) {
    a = new QAction(icon, QString(), this);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty()) a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
    // The list lets DisableAll, EnableAll and InitControls lock or release the actions together.
    // An action made without this helper would stay usable during a run.
    Actions.append(a);
  };
  make(actConvert, "actConvert", QKeySequence(Qt::CTRL | Qt::Key_E),
       AppIcon("media-playback-start", "convert"));
  make(actAddFiles, "actAddFiles", QKeySequence(Qt::CTRL | Qt::Key_O),
       AppIcon("list-add", "add-files"));
  make(actAddFolder, "actAddFolder", QKeySequence(Qt::CTRL | Qt::Key_F),
       AppIcon("folder-new", "add-folder"));
  make(actOpenCue, "actOpenCue", {}, AppIcon("media-optical", "cue"));
  make(actSaveBAT, "actSaveBAT", {}, AppIcon("document-save", "script"));
  make(actShowOptions, "actShowOptions", QKeySequence(Qt::Key_F12),
       AppIcon("preferences-system", "options"));
  make(actMinimizeToTray, "actMinimizeToTray", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_M));
  make(actExit, "actExit", {}, AppIcon("application-exit", "exit"));
  make(actRemoveChecked, "actRemoveChecked", {}, AppIcon("list-remove", "remove"));
  make(actEditCueTrack, "actEditCueTrack", QKeySequence(Qt::Key_F6));
  make(actCheckAll, "actCheckAll", QKeySequence(Qt::CTRL | Qt::Key_A));
  make(actInvertSelection, "actInvertSelection", QKeySequence(Qt::CTRL | Qt::Key_I));
  make(actLoadFileList, "actLoadFileList", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_O),
       AppIcon("document-open", "list-open"));
  make(actSaveFileList, "actSaveFileList", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_S),
       AppIcon("document-save-as", "list-save"));
  make(actShowHideFileInfo, "actShowHideFileInfo", QKeySequence(Qt::Key_F10),
       AppIcon("dialog-information", "info"));
  make(actExploreDirectory, "actExploreDirectory", {}, AppIcon("folder-open", "folder-open"));
  make(actShowProgressWindow, "actShowProgressWindow", QKeySequence(Qt::Key_F8));
  make(actLoadProfile, "actLoadProfile", QKeySequence(Qt::CTRL | Qt::Key_P));
  make(actSaveProfile, "actSaveProfile", QKeySequence(Qt::CTRL | Qt::Key_S));
  make(actSetDefaultEncoderSettings, "actSetDefaultEncoderSettings", {});
  make(actPlay, "actPlay", QKeySequence(Qt::Key_F5), AppIcon("media-playback-start", "play"));
  make(actShowCmdLine, "actShowCmdLine", QKeySequence(Qt::Key_F2));
  make(actShowHideFormErrors, "actShowHideFormErrors", QKeySequence(Qt::Key_F11));
  make(actGoToHomePage, "actGoToHomePage", QKeySequence(Qt::Key_F1), AppIcon("go-home", "home"));
  make(actAbout, "actAbout", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F1),
       AppIcon("help-about", "about"));
  make(actBrowseOutDir, "actBrowseOutDir", {});
  make(actExploreOutDir, "actExploreOutDir", {});
  make(actShowHideMainWindow, "actShowHideMainWindow", {});
  make(actLoadSelectedProfile, "actLoadSelectedProfile", {});

  connect(actConvert, &QAction::triggered, this, [this] {
    // A child that cannot be started ends the run; the clean-up has run when this arrives.
    try {
      actConvertExecute();
    } catch (const std::exception &e) {
      // The exception has skipped the normal end of the run, so its failure is recorded here for
      // the exit status.
      LastRunExitStatus = 1;
      ShowUnhandledError(QString::fromUtf8(e.what()));
      // The user had already agreed to quit during this run, so the promised close happens here.
      // The flag is cleared first, because AskQuitDuringRun refuses a close during a run as long
      // as it is set.
      if (bQuitAfterRun) {
        bQuitAfterRun = false;
        bProgramEndRequested = true;
        close();
      }
    }
  });
  connect(actSaveBAT, &QAction::triggered, this, [this] { actSaveBATExecute(); });
  connect(actPlay, &QAction::triggered, this, [this] {
    // A player that cannot be started: the program's error handler tells why.
    try {
      actPlayExecute();
    } catch (const std::exception &e) {
      ShowUnhandledError(QString::fromUtf8(e.what()));
    }
  });
  connect(actShowCmdLine, &QAction::triggered, this,
          [this] { actShowCmdLineExecute(actShowCmdLine); });
  connect(actAddFiles, &QAction::triggered, this, [this] { actAddFilesExecute(); });
  connect(actAddFolder, &QAction::triggered, this, [this] { actAddFolderExecute(); });
  connect(actMinimizeToTray, &QAction::triggered, this, [this] { actMinimizeToTrayExecute(); });
  connect(actExit, &QAction::triggered, this, [this] { close(); });
  connect(actRemoveChecked, &QAction::triggered, this, [this] { actRemoveCheckedExecute(); });
  connect(actCheckAll, &QAction::triggered, this, [this] { actCheckAllExecute(); });
  connect(actInvertSelection, &QAction::triggered, this, [this] { actInvertSelectionExecute(); });
  connect(actLoadFileList, &QAction::triggered, this, [this] { actLoadFileListExecute(); });
  connect(actSaveFileList, &QAction::triggered, this, [this] { actSaveFileListExecute(); });
  connect(actExploreDirectory, &QAction::triggered, this, [this] { actExploreDirectoryExecute(); });
  // The tool windows are created after the main window, so the handlers for options, progress,
  // errors and the About window test their pointers first. Raising and activating bring a window
  // that is already open to the front.
  connect(actShowOptions, &QAction::triggered, this, [] {
    if (!FormOptions) return;
    FormOptions->show();
    FormOptions->raise();
    FormOptions->activateWindow();
  });
  connect(actShowProgressWindow, &QAction::triggered, this, [] {
    if (FormProgress) FormProgress->show();
  });
  connect(actShowHideFileInfo, &QAction::triggered, this, [this] { actShowHideFileInfoExecute(); });
  connect(actShowHideFormErrors, &QAction::triggered, this, [] {
    if (FormErrors) FormErrors->setVisible(!FormErrors->isVisible());
  });
  connect(actAbout, &QAction::triggered, this, [] {
    if (FormAbout) {
      FormAbout->show();
      FormAbout->raise();
    }
  });
  connect(actGoToHomePage, &QAction::triggered, this,
          [] { QDesktopServices::openUrl(QUrl(HomePageUrl())); });
  connect(actSetDefaultEncoderSettings, &QAction::triggered, this,
          [this] { actSetDefaultEncoderSettingsExecute(); });
  connect(actBrowseOutDir, &QAction::triggered, this, [this] { btnBrowseOutDirClick(); });
  connect(actExploreOutDir, &QAction::triggered, this, [this] { actExploreOutDirExecute(); });
  connect(actShowHideMainWindow, &QAction::triggered, this,
          [this] { actShowHideMainWindowExecute(); });
  connect(actLoadProfile, &QAction::triggered, this, [this] { actLoadProfileExecute(); });
  connect(actSaveProfile, &QAction::triggered, this, [this] { actSaveProfileExecute(); });
  connect(actLoadSelectedProfile, &QAction::triggered, this,
          [this] { actLoadSelectedProfileExecute(); });
}

void TFormMain::CreateMenus() {
  QMenuBar *bar = menuBar();
  // The order of the four top-level menus matters: SetLang gives them their captions by position,
  // so a menu added or moved here needs the same change there.
  mnuFile = bar->addMenu(QString());
  mnuFile->addAction(actConvert);
  mnuFile->addSeparator();
  mnuFile->addAction(actAddFiles);
  mnuFile->addAction(actAddFolder);
  mnuFile->addAction(actOpenCue);
  mnuFile->addSeparator();
  mnuFile->addAction(actSaveBAT);
  mnuFile->addSeparator();
  mnuFile->addAction(actShowOptions);
  mnuFile->addSeparator();
  mnuFile->addAction(actMinimizeToTray);
  mnuFile->addAction(actExit);

  mnuFileList = bar->addMenu(QString());
  mnuFileList->addAction(actRemoveChecked);
  mnuFileList->addSeparator();
  mnuFileList->addAction(actEditCueTrack);
  mnuFileList->addSeparator();
  mnuFileList->addAction(actCheckAll);
  mnuFileList->addAction(actInvertSelection);
  mnuFileList->addSeparator();
  mnuFileList->addAction(actLoadFileList);
  mnuFileList->addAction(actSaveFileList);
  mnuFileList->addSeparator();
  mnuFileList->addAction(actShowHideFileInfo);
  mnuFileList->addAction(actExploreDirectory);

  mnuEncoder = bar->addMenu(QString());
  mnuEncoder->addAction(actShowProgressWindow);
  mnuEncoder->addSeparator();
  mnuEncoder->addAction(actLoadProfile);
  mnuEncoder->addAction(actSaveProfile);
  mnuEncoder->addSeparator();
  mnuEncoder->addAction(actSetDefaultEncoderSettings);
  mnuEncoder->addSeparator();
  mnuEncoder->addAction(actPlay);
  mnuEncoder->addSeparator();
  mnuEncoder->addAction(actShowCmdLine);
  mnuEncoder->addAction(actShowHideFormErrors);

  mnuHelp = bar->addMenu(QString());
  mnuHelp->addAction(actGoToHomePage);
  mnuHelp->addSeparator();
  mnuHelp->addAction(actAbout);

  // The popup shows some actions only on one page, so it holds items of its own that run
  // the actions and follow their captions and enabled states.
  popLv = new QMenu(this);
  popLv->setObjectName(QStringLiteral("popLv"));
  // Makes an entry that runs the given action and returns it, so that InitControls can hide the
  // entry on one page while the action itself stays visible in the menu bar.
  auto item = [this](QAction *action) {
    QAction *a = popLv->addAction(action->icon(), action->text());
    a->setShortcut(action->shortcut());
    connect(a, &QAction::triggered, action, &QAction::trigger);
    // Copies text and enabled state but not visibility, which InitControls sets on the popup's own
    // entries.
    auto sync = [a, action] {
      a->setText(action->text());
      a->setEnabled(action->isEnabled());
    };
    connect(action, &QAction::changed, a, sync);
    sync();
    return a;
  };
  item(actConvert);
  popLvEditCueTrack = item(actEditCueTrack);
  popLv->addSeparator();
  popLvAddFiles = item(actAddFiles);
  popLvAddFolder = item(actAddFolder);
  popLvRemove = item(actRemoveChecked);
  popLv->addSeparator();
  item(actCheckAll);
  item(actInvertSelection);
  popLv->addSeparator();
  popLvLoadFileList = item(actLoadFileList);
  popLvSaveFileList = item(actSaveFileList);
  popLv->addSeparator();
  item(actShowHideFileInfo);
  item(actExploreDirectory);
  // Brings the entries up to date for the page and row under the mouse before the menu appears.
  connect(popLv, &QMenu::aboutToShow, this, [this] { InitControls(); });
}

void TFormMain::CreateToolBar() {
  tbMain = addToolBar(QStringLiteral("tbMain"));
  tbMain->setObjectName(QStringLiteral("tbMain"));
  tbMain->setMovable(false);
  tbMain->setFloatable(false);
  tbMain->setIconSize(QSize(26, 26));
  tbMain->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  tbMain->setContextMenuPolicy(Qt::PreventContextMenu);
  tbMain->setStyleSheet(QLatin1String(kToolBarStyle));

  // Gives each button its action's icon but no text; SetLang writes the shorter button captions.
  // BindButton handles the click and the enabled state.
  auto add = [this](QToolButton *&b, const char *name, QAction *action) {
    b = new QToolButton(tbMain);
    b->setObjectName(QLatin1String(name));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIcon(action->icon());
    b->setAutoRaise(true);
    BindButton(b, action);
    tbMain->addWidget(b);
  };
  add(btnAdd, "btnAdd", actAddFiles);
  add(btnAddFolder, "btnAddFolder", actAddFolder);
  add(btnOpenCue, "btnOpenCue", actOpenCue);
  add(btnRemove, "btnRemove", actRemoveChecked);
  tbMain->addSeparator();
  add(btnConvert, "btnConvert", actConvert);
  tbMain->addSeparator();
  add(btnFileInfo, "btnFileInfo", actShowHideFileInfo);
  add(btnHomePage, "btnHomePage", actGoToHomePage);
  // Present but hidden: the preview button and the About button.
  btnPlay = new QToolButton(tbMain);
  btnPlay->setObjectName(QStringLiteral("btnPlay"));
  connect(btnPlay, &QToolButton::clicked, this, [this] { btnPlayClick(); });
  // Not joined through BindButton, because a click calls btnPlayClick instead of triggering the
  // action. The enabled state is therefore copied by hand, now and at each change.
  connect(actPlay, &QAction::changed, btnPlay,
          [this] { btnPlay->setEnabled(actPlay->isEnabled()); });
  btnPlay->setEnabled(actPlay->isEnabled());
  popPreview_Filters = new QMenu(btnPlay);
  popPreview_Filters->setObjectName(QStringLiteral("popPreview_Filters"));
  // Ten entries, from 0 to 90 percent in steps of ten. The number is kept as the entry's data: the
  // entry named miStartF30 holds 30, from which SetLang builds a caption with "30%".
  for (int percent = 0; percent <= 90; percent += 10) {
    QAction *mi = popPreview_Filters->addAction(QString());
    mi->setObjectName(QStringLiteral("miStartF") + QString::number(percent));
    mi->setData(percent);
    connect(mi, &QAction::triggered, this, [this, mi] { StartFromPercent_Filters(mi); });
  }
  btnPlay->setMenu(popPreview_Filters);
  btnPlay->setVisible(false);
  btnAbout = new QToolButton(tbMain);
  btnAbout->setObjectName(QStringLiteral("btnAbout"));
  BindButton(btnAbout, actAbout);
  btnAbout->setVisible(false);
}

// Lays out the window's middle: the run summary on top, below it the splitter with the pages on
// the left. CreateSettingsPanels adds the right side later, so it has to run after this method.
void TFormMain::CreatePages() {
  // The summary of the last run above the lists and the settings.
  auto *central = new QWidget(this);
  auto *centralLayout = new QVBoxLayout(central);
  centralLayout->setContentsMargins(0, 0, 0, 0);
  centralLayout->setSpacing(0);
  pnRunSummary = new TRunSummaryBar(central);
  pnRunSummary->OnOpenFolder = [](const QString &folder) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
  };
  pnRunSummary->OnShowErrors = [] {
    if (!FormErrors) return;
    // Placed beside the main window only when it is about to appear; a window already open keeps
    // the position the user gave it.
    if (!FormErrors->isVisible()) MoveBesideOwner(FormErrors);
    FormErrors->show();
    FormErrors->raise();
  };
  splMain = new QSplitter(Qt::Horizontal, central);
  splMain->setObjectName(QStringLiteral("splMain"));
  // Neither the lists nor the settings can be dragged away to nothing.
  splMain->setChildrenCollapsible(false);
  splMain->setHandleWidth(5);
  centralLayout->addWidget(pnRunSummary);
  centralLayout->addWidget(splMain, 1);
  setCentralWidget(central);

  pcMain = new QTabWidget(splMain);
  pcMain->setObjectName(QStringLiteral("pcMain"));
  pcMain->setDocumentMode(false);

  tsFiles = new QWidget(pcMain);
  auto *filesLayout = new QVBoxLayout(tsFiles);
  filesLayout->setContentsMargins(0, 0, 0, 0);
  lv = new QTreeWidget(tsFiles);
  lv->setObjectName(QStringLiteral("lv"));
  lv->setColumnCount(5);
  lv->setRootIsDecorated(false);
  // Lets the view measure one row and use its height for the rest, which keeps long lists quick.
  // Rows of different heights would be drawn wrongly.
  lv->setUniformRowHeights(true);
  lv->setAlternatingRowColors(true);
  lv->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lv->setSelectionBehavior(QAbstractItemView::SelectRows);
  lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lv->setSortingEnabled(false);
  lv->setAllColumnsShowFocus(true);
  lv->setContextMenuPolicy(Qt::CustomContextMenu);
  lv->header()->setSectionsClickable(false);
  // The directory takes the free width and loses its middle when short of room: its ends
  // tell folders apart. Status fits its texts (FitStatusColumns).
  lv->header()->setStretchLastSection(false);
  // Also the width that FitListMinimumWidths and KeepStatusInView count for the stretching folder
  // column, so a change here moves the window's minimum.
  lv->header()->setMinimumSectionSize(40);
  lv->header()->setSectionResizeMode(lvcDirectory, QHeaderView::Stretch);
  lv->setTextElideMode(Qt::ElideMiddle);
  lv->setColumnWidth(lvcNo, 52);
  lv->setColumnWidth(lvcFile, 180);
  lv->setColumnWidth(lvcDirectory, 120);
  lv->setColumnWidth(lvcSize, 76);
  // However low the window, the list keeps room for about ten rows.
  lv->setMinimumHeight(lv->fontMetrics().height() * 12);
  lv->headerItem()->setTextAlignment(lvcSize, Qt::AlignRight | Qt::AlignVCenter);
  lv->headerItem()->setTextAlignment(lvcStatus, Qt::AlignCenter);
  filesLayout->addWidget(lv);
  pcMain->addTab(tsFiles, QIcon(QStringLiteral(":/icons/add-files.svg")), QString());

  // The CUE page scrolls up and down when the window is low (a large font, a small screen):
  // its list keeps a few rows, its mask row stays reachable.
  auto *cueScroll = new QScrollArea(pcMain);
  cueScroll->setObjectName(QStringLiteral("tsCUE"));
  cueScroll->setWidgetResizable(true);
  cueScroll->setFrameShape(QFrame::NoFrame);
  cueScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The page is the scroll area itself, not the widget inside it. IsCue compares the current tab
  // with this pointer, and FitListMinimumWidths casts it back to a scroll area.
  tsCUE = cueScroll;
  pnCuePage = new QWidget(cueScroll);
  pnCuePage->setObjectName(QStringLiteral("pnCuePage"));
  CreateCuePage(pnCuePage);
  cueScroll->setWidget(pnCuePage);
  pcMain->addTab(tsCUE, QIcon(QStringLiteral(":/icons/cue.svg")), QString());
  pcMain->setCurrentWidget(tsFiles);

  // Both lists share one popup menu and the same reaction to changes; InitControls finds out which
  // page is meant.
  for (QTreeWidget *list : {lv, lvCue}) {
    connect(list, &QTreeWidget::customContextMenuRequested, this,
            [this, list](const QPoint &pos) { popLv->popup(list->viewport()->mapToGlobal(pos)); });
    // Column 0 holds the check mark, which decides whether there is something to convert. While a
    // list is being filled the handler does nothing, otherwise adding a thousand rows would work
    // out every control a thousand times.
    connect(list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *, int column) {
      if (column == 0 && !fFillingList && !UpdatingControls) InitControls();
    });
    // A click may change the current row without changing a check mark, and the caption of the
    // explore action names that row's folder.
    connect(list, &QTreeWidget::itemClicked, this, [this] {
      if (!UpdatingControls) InitControls();
    });
  }
  connect(lv, &QTreeWidget::itemSelectionChanged, this, [this] { lvSelectItem(); });
  // KeepStatusInView may set the width again, which sends this signal a second time. That call
  // finds the column within its limit and changes nothing, so the round ends.
  connect(lv->header(), &QHeaderView::sectionResized, this, [this](int column) {
    if (column == lvcFile) KeepStatusInView();
  });
  connect(pcMain, &QTabWidget::currentChanged, this, [this] {
    // The track editor belongs to the CUE page.
    if (!IsCue()) CloseCueTrackEditor();
    InitControls();
  });
}

// Builds the four panels from top to bottom, without captions, which SetLang adds. The choices and
// limits of the boxes are provisional here as well: PrepareControls fills the lists and sets the
// ranges for volume and times.
void TFormMain::CreateSettingsPanels() {
  cpg = new TCategoryPanelGroup(splMain);
  cpg->setStyleSheet(QLatin1String(kPanelStyle));
  splMain->addWidget(cpg);
  // Extra width goes to the lists when the window grows; the settings column keeps its own.
  splMain->setStretchFactor(0, 1);
  splMain->setStretchFactor(1, 0);

  // Output.
  cpOutput = new TCategoryPanel(QString(), cpg);
  {
    auto *l = new QVBoxLayout(cpOutput->content());
    l->setContentsMargins(10, 8, 10, 10);
    gbOutputDir = new QGroupBox(cpOutput->content());
    auto *g = new QGridLayout(gbOutputDir);
    rbOutDirIsInDir = new QRadioButton(gbOutputDir);
    rbOutDirIsInDir->setChecked(true);
    rbOutDir = new QRadioButton(gbOutputDir);
    edOutDir = new QLineEdit(gbOutputDir);
    edOutDir->setObjectName(QStringLiteral("edOutDir"));
    btnBrowseOutDir = new QToolButton(gbOutputDir);
    btnBrowseOutDir->setObjectName(QStringLiteral("btnBrowseOutDir"));
    btnBrowseOutDir->setToolButtonStyle(Qt::ToolButtonTextOnly);
    BindButton(btnBrowseOutDir, actBrowseOutDir);
    g->addWidget(rbOutDirIsInDir, 0, 0, 1, 3);
    g->addWidget(rbOutDir, 1, 0);
    g->addWidget(edOutDir, 1, 1);
    g->addWidget(btnBrowseOutDir, 1, 2);
    g->setColumnStretch(1, 1);
    l->addWidget(gbOutputDir);
    auto *row = new QHBoxLayout();
    lblIfOutputExists = new QLabel(cpOutput->content());
    cbOutputExists = new QComboBox(cpOutput->content());
    cbOutputExists->setObjectName(QStringLiteral("cbOutputExists"));
    lblIfOutputExists->setBuddy(cbOutputExists);
    row->addWidget(lblIfOutputExists);
    row->addWidget(cbOutputExists, 1);
    l->addLayout(row);
    // Where the outputs go decides which of them exist.
    connect(edOutDir, &QLineEdit::textChanged, tmOutputMarks, qOverload<>(&QTimer::start));
    connect(cbOutputExists, &QComboBox::currentIndexChanged, tmOutputMarks,
            qOverload<>(&QTimer::start));
    // Switching between the two buttons toggles both, one off and one on. Acting on the one turned
    // on gives a single InitControls per switch.
    for (QRadioButton *rb : {rbOutDirIsInDir, rbOutDir})
      connect(rb, &QRadioButton::toggled, this, [this](bool on) {
        if (on) InitControls();
      });
  }
  cpg->addPanel(cpOutput);

  // Profile.
  cpProfile = new TCategoryPanel(QString(), cpg);
  {
    auto *l = new QHBoxLayout(cpProfile->content());
    l->setContentsMargins(10, 8, 10, 10);
    cbProfile = new TProfileComboBox(cpProfile->content());
    cbProfile->setObjectName(QStringLiteral("cbProfile"));
    // The box asks the window for the height, drawing and plain text of each entry, so the way
    // profiles look is decided in one place.
    cbProfile->OnMeasureItem = [this](int index) { return cbProfileMeasureItem(index); };
    cbProfile->OnDrawItem = [this](QPainter *p, int index, const QRect &r, bool focused) {
      cbProfileDrawItem(p, index, r, focused);
    };
    // Entries are measured as they are drawn: their text without the colour tags.
    cbProfile->OnDisplayText = [this](int index) { return cbProfileDisplayText(index); };
    // Entry 1 is the one for the default settings (SetLang names entries 0 and 1).
    cbProfile->OnBold = [](int index) { return index == 1; };
    // Only a choice of the user loads a profile, not a selection made by code.
    connect(cbProfile, &QComboBox::activated, this, [this] { cbProfileChange(); });
    btnLoadSelectedProfile = new QToolButton(cpProfile->content());
    btnLoadSelectedProfile->setObjectName(QStringLiteral("btnLoadSelectedProfile"));
    BindButton(btnLoadSelectedProfile, actLoadSelectedProfile);
    l->addWidget(cbProfile, 1);
    l->addWidget(btnLoadSelectedProfile);
  }
  cpg->addPanel(cpProfile);

  // Audio settings.
  cpAudio = new TCategoryPanel(QString(), cpg);
  {
    auto *g = new QGridLayout(cpAudio->content());
    g->setContentsMargins(10, 8, 10, 10);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(6);
    // The buddy is passed by value, so the combo box must exist before its label is made. That is
    // why the calls to combo() stand above those to label().
    auto label = [this](QLabel *&lbl, QComboBox *buddy) {
      lbl = new QLabel(cpAudio->content());
      if (buddy) lbl->setBuddy(buddy);
    };
    // The width is based on eight characters and not on the longest entry, so a long translated
    // entry does not widen the settings column.
    auto combo = [this](QComboBox *&cb, const char *name) {
      cb = new QComboBox(cpAudio->content());
      cb->setObjectName(QLatin1String(name));
      cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
      cb->setMinimumContentsLength(8);
    };
    combo(cbOutputFormat, "cbOutputFormat");
    combo(cbBitrateMode, "cbBitrateMode");
    combo(cbPresets, "cbPresets");
    combo(cbAudioBitrate, "cbAudioBitrate");
    combo(cbAudioSampling, "cbAudioSampling");
    combo(cbAudioChannels, "cbAudioChannels");
    combo(cbReplayGain, "cbReplayGain");
    label(lblOutputFormat, cbOutputFormat);
    label(lblBitrateMode, cbBitrateMode);
    label(lblLamePreset, cbPresets);
    label(lblAudioBitrate, cbAudioBitrate);
    label(lblAudioSampling, cbAudioSampling);
    label(lblAudioChannels, cbAudioChannels);
    label(lblAudioVolumeInfo, nullptr);
    label(lblReplayGain, cbReplayGain);
    // The minimum is raised after creation, because MakeSpin starts its range at 0. A box whose
    // minimum is above 0 then moves its value up to that minimum by itself.
    auto spin = [this](QLabel *&lbl, QSpinBox *&sb, const char *name, int min, int max, int step) {
      sb = MakeSpin(max, cpAudio->content());
      sb->setObjectName(QLatin1String(name));
      sb->setMinimum(min);
      sb->setSingleStep(step);
      lbl = new QLabel(cpAudio->content());
      lbl->setBuddy(sb);
    };
    spin(lblFlacCompression, udFlacCompression, "udFlacCompression", enc::FlacLevelMin,
         enc::FlacLevelMax, 1);
    spin(lblOpusBitrate, udOpusBitrate, "udOpusBitrate", enc::OpusBitrateMin, enc::OpusBitrateMax,
         8);
    spin(lblAacBitrate, udAacBitrate, "udAacBitrate", enc::AacBitrateMin, enc::AacBitrateMax, 8);
    lblAudioKbps = new QLabel(cpAudio->content());
    lblAudioHz = new QLabel(cpAudio->content());
    btnInfoAudioBitrates = new QToolButton(cpAudio->content());
    btnInfoAudioBitrates->setObjectName(QStringLiteral("btnInfoAudioBitrates"));
    btnInfoAudioBitrates->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Does nothing when the file with the bitrate information does not exist.
    connect(btnInfoAudioBitrates, &QToolButton::clicked, this, [] {
      if (QFileInfo::exists(AppParams.AudioBitratesFile))
        QDesktopServices::openUrl(QUrl::fromLocalFile(AppParams.AudioBitratesFile));
    });
    tbAudioVolume = new QSlider(Qt::Horizontal, cpAudio->content());
    tbAudioVolume->setObjectName(QStringLiteral("tbAudioVolume"));
    // These values hold until PrepareControls sets the range, step and ticks from the encoder
    // constants.
    tbAudioVolume->setRange(0, 300);
    tbAudioVolume->setSingleStep(1);
    tbAudioVolume->setPageStep(10);
    tbAudioVolume->setTickInterval(10);
    tbAudioVolume->setTickPosition(QSlider::TicksBelow);
    tbAudioVolume->setValue(100);
    lblAudioVolume = new QLabel(QStringLiteral("100 %"), cpAudio->content());
    lblAudioVolume->setMinimumWidth(44);
    lblAudioVolume->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Counts the grid rows: r++ stands on the last widget of a row, so label and box share one
    // number. Settings for other formats have rows of their own, which InitControls hides, and an
    // empty row takes up no height beyond the spacing.
    int r = 0;
    g->addWidget(lblOutputFormat, r, 0);
    g->addWidget(cbOutputFormat, r++, 1, 1, 2);
    g->addWidget(lblBitrateMode, r, 0);
    g->addWidget(cbBitrateMode, r++, 1, 1, 2);
    g->addWidget(lblLamePreset, r, 0);
    g->addWidget(cbPresets, r++, 1, 1, 2);
    g->addWidget(lblAudioBitrate, r, 0);
    g->addWidget(cbAudioBitrate, r, 1);
    {
      auto *unit = new QHBoxLayout();
      unit->setSpacing(6);
      unit->addWidget(lblAudioKbps);
      unit->addWidget(btnInfoAudioBitrates);
      g->addLayout(unit, r++, 2);
    }
    g->addWidget(lblFlacCompression, r, 0);
    g->addWidget(udFlacCompression, r++, 1);
    g->addWidget(lblOpusBitrate, r, 0);
    g->addWidget(udOpusBitrate, r++, 1);
    g->addWidget(lblAacBitrate, r, 0);
    g->addWidget(udAacBitrate, r++, 1);
    g->addWidget(lblAudioSampling, r, 0);
    g->addWidget(cbAudioSampling, r, 1);
    g->addWidget(lblAudioHz, r++, 2);
    g->addWidget(lblAudioChannels, r, 0);
    g->addWidget(cbAudioChannels, r++, 1, 1, 2);
    g->addWidget(lblAudioVolumeInfo, r, 0);
    g->addWidget(tbAudioVolume, r, 1);
    g->addWidget(lblAudioVolume, r++, 2);
    g->addWidget(lblReplayGain, r, 0);
    g->addWidget(cbReplayGain, r++, 1, 1, 2);
    g->setColumnStretch(1, 1);

    // Format and bitrate mode decide which other settings apply. UpdatingControls is not tested
    // here, so filling or setting these boxes from code runs InitControls too, possibly while
    // later boxes are still empty; it must cope with that.
    connect(cbOutputFormat, &QComboBox::currentIndexChanged, this, [this] { InitControls(); });
    connect(cbBitrateMode, &QComboBox::currentIndexChanged, this, [this] { InitControls(); });
    connect(tbAudioVolume, &QSlider::valueChanged, this, [this] { tbAudioVolumeChange(); });
  }
  cpg->addPanel(cpAudio);

  // Additional settings.
  cpAdditional = new TCategoryPanel(QString(), cpg);
  {
    auto *l = new QVBoxLayout(cpAdditional->content());
    l->setContentsMargins(10, 8, 10, 10);
    gbTimeRange = new QGroupBox(cpAdditional->content());
    auto *g = new QGridLayout(gbTimeRange);
    g->setHorizontalSpacing(6);
    // Adds one time of the range in three grid rows: the check box, the four labels, the four
    // boxes. The start uses rows 0 to 2, so the end begins at row 3.
    auto group = [this, g](int row, QCheckBox *&ch, QSpinBox *&h, QSpinBox *&m, QSpinBox *&s,
                           QSpinBox *&ms, QList<QLabel *> &labels) {
      ch = new QCheckBox(gbTimeRange);
      g->addWidget(ch, row, 0, 1, 4);
      h = MakeSpin(10, gbTimeRange);
      m = MakeSpin(60, gbTimeRange);
      s = MakeSpin(60, gbTimeRange);
      ms = MakeSpin(999, gbTimeRange);
      QSpinBox *boxes[] = {h, m, s, ms};
      // The labels are appended in the order hours, minutes, seconds, milliseconds. SetLang writes
      // their texts by index and depends on that order.
      for (int i = 0; i < 4; ++i) {
        auto *lbl = new QLabel(gbTimeRange);
        lbl->setBuddy(boxes[i]);
        QFont f = lbl->font();
        f.setPointSizeF(f.pointSizeF() - 1);
        lbl->setFont(f);
        labels.append(lbl);
        g->addWidget(lbl, row + 1, i);
        g->addWidget(boxes[i], row + 2, i);
      }
      connect(ch, &QCheckBox::toggled, this, [this] { InitControls(); });
    };
    group(0, chTimeStart, udTimeStartH, udTimeStartM, udTimeStartS, udTimeStartMs, lblTimeStart);
    group(3, chTimeEnd, udTimeEndH, udTimeEndM, udTimeEndS, udTimeEndMs, lblTimeEnd);
    l->addWidget(gbTimeRange);
    auto *row = new QHBoxLayout();
    lblAfterConversion = new QLabel(cpAdditional->content());
    cbAfterConversion = new QComboBox(cpAdditional->content());
    cbAfterConversion->setObjectName(QStringLiteral("cbAfterConversion"));
    lblAfterConversion->setBuddy(cbAfterConversion);
    row->addWidget(lblAfterConversion);
    row->addWidget(cbAfterConversion, 1);
    l->addLayout(row);
  }
  // Folded before its signals are connected below, so this first change does not set off
  // RepaintCpg.
  cpAdditional->setCollapsed(true);
  cpg->addPanel(cpAdditional);

  // Every button of the settings column is reached with Tab, like the boxes around it.
  for (QToolButton *b : {btnBrowseOutDir, btnLoadSelectedProfile, btnInfoAudioBitrates})
    b->setFocusPolicy(Qt::StrongFocus);
  // The wheel gives no focus here: turned over the column it scrolls the column (see
  // eventFilter), and changes a setting only when the user put the focus on it.
  for (QWidget *w : cpg->widget()->findChildren<QWidget *>())
    if (w->focusPolicy() == Qt::WheelFocus) w->setFocusPolicy(Qt::StrongFocus);
  // Folding changes the column's height and perhaps its width, so the group has to measure its
  // panels again.
  for (TCategoryPanel *p : {cpOutput, cpProfile, cpAudio, cpAdditional}) {
    connect(p, &TCategoryPanel::Collapsed, this, [this] { RepaintCpg(); });
    connect(p, &TCategoryPanel::Expanded, this, [this] { RepaintCpg(); });
  }
}

void TFormMain::ParseRunParams() {
  // The free function of the same name reads the arguments and calls back here for what they ask.
  // That keeps the parsing apart from the window; an unknown profile is reported on standard error
  // and opens no message box.
  TRunParamsActions actions;
  actions.SetDefaultEncoderSettings = [this] { actSetDefaultEncoderSettingsExecute(); };
  actions.LoadProfile = [this](const QString &f) { LoadProfile(f); };
  actions.ProfileNotFound = [](const QString &name) {
    const QString text = FormatLangStr(AppStrings->Main.ProfileNotFound, name);
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  };
  actions.LoadFileList = [this](const QString &f) { LoadFileList(f); };
  actions.AddToList = [this](const QString &f) { AddToList(f); };
  // A sheet named on the command line opens as a dropped one does.
  actions.OpenCue = [this](const QString &f) {
    // Saving a script then starts in the folder of the sheet.
    dlgSaveBATInitialDir = QFileInfo(f).absolutePath();
    OpenCueChecked(f);
  };
  actions.ReportProblem = [this](const QString &f, const QString &reason) {
    ReportInputProblem(f, reason);
  };
  // Whoever starts Velmora with arguments reads what went wrong with them on standard error.
  fReportToStdErr = true;
  ::ParseRunParams(fArgs, AppParams, actions);
  // The flag covers the reading of the arguments alone, so problems that come up later in the
  // window are not sent to standard error by it.
  fReportToStdErr = false;
}

// Runs at each show, also when the window comes back from the tray, and so returns the settings
// column to its top.
void TFormMain::FormShow() { tmStart->start(); }

void TFormMain::showEvent(QShowEvent *event) {
  QMainWindow::showEvent(event);
  FormShow();
}

// Decides whether the window may close and, if so, saves the session. A running conversion is
// asked about first, then a preview is stopped; both can refuse this attempt and bring about a
// later one. Settings are written only when nothing stands in the way.
bool TFormMain::FormClose() {
  if (Converting() && !AskQuitDuringRun()) return false;
  if (fPreview) {
    // The player is stopped first; the close is repeated when it has gone.
    ClosePreview();
    // With the timer's 200 ms this becomes a repeated check: close() comes back here, and while
    // the player still exists the timer starts anew. The window is not blocked in the meantime.
    tmExit->start();
    return false;
  }
  // A run that closes by itself leaves the user's saved settings and last session as they were,
  // whatever its arguments set.
  if (!AppParams.RunParams.bAutoClose) SaveSettingsToIni();
  if (QFileInfo::exists(AppParams.BatPreview)) ForceDeleteFile(AppParams.BatPreview);
  if (!AppParams.RunParams.bAutoClose) {
    // A profile that cannot be written, on a full disk for instance, does not keep the window from
    // closing; the exception ends here.
    try {
      SaveProfile(AppParams.LastProfileFile);
    } catch (...) {
    }
  }
  return true;
}

bool TFormMain::AskQuitDuringRun() {
  // Asked once: a second close while the question is open, or after Yes, changes nothing.
  if (bQuitAfterRun || fAskingQuit) return false;
  // The question handles events while it waits, so another close can arrive before the answer. The
  // flag makes that one return at once and not open a second question.
  fAskingQuit = true;
  const bool quit = AskYesNo(this, AppStrings->Main.QuitWhileConverting);
  fAskingQuit = false;
  if (!quit) return false;
  // The run may have ended while the question was open: then the program closes now.
  if (!Converting()) return true;
  // The normal abort, with its grace period; the run's end closes the program.
  bQuitAfterRun = true;
  // The answer is still false: this close is refused and the abort begins. With bQuitAfterRun set,
  // the end of the run brings the close about.
  if (FormProgress) FormProgress->actAbortExecute();
  return false;
}

void TFormMain::closeEvent(QCloseEvent *event) {
  if (FormClose()) {
    event->accept();
    // The tool windows belong to the main window; they go with it.
    for (QWidget *w : {static_cast<QWidget *>(FormProgress), static_cast<QWidget *>(FormErrors),
                       static_cast<QWidget *>(FormAbout), static_cast<QWidget *>(FormOptions),
                       static_cast<QWidget *>(FormCmdLine)})
      if (w) w->hide();
    // The tray icon is a separate item on the desktop and does not vanish with the window's hide,
    // so it is removed here.
    ti->hide();
  } else {
    event->ignore();
  }
}

// ---------------------------------------------------------------------------------------
// Controls

void TFormMain::PrepareControls() {
  // Fills the boxes, then sets the limits and lastly the values. That order is needed, since an
  // index needs its entry and a slider or spin box cuts a value down to the range it has at that
  // moment.
  TUpdatingGuard guard;
  const TEncoderOptionLists lists = EncoderOptionLists(AppStrings->Main.Auto);
  // Clears first, so a second call replaces the entries and does not double them.
  auto fill = [](QComboBox *cb, const QStringList &items) {
    cb->clear();
    cb->addItems(items);
  };
  fill(cbOutputFormat, lists.OutputFormat);
  fill(cbBitrateMode, lists.BitrateMode);
  fill(cbPresets, lists.Presets);
  fill(cbAudioBitrate, lists.AudioBitrate);
  fill(cbAudioSampling, lists.AudioSampling);
  fill(cbAudioChannels, lists.AudioChannels);
  fill(cbOutputExists, lists.OutputExists);
  fill(cbAfterConversion, lists.AfterConversion);
  fill(cbReplayGain, lists.ReplayGain);
  // From here on the encoder constants replace the provisional limits given when the panels were
  // built.
  tbAudioVolume->setRange(enc::VolumeMin, enc::VolumeMax);
  tbAudioVolume->setSingleStep(enc::VolumeStep);
  tbAudioVolume->setTickInterval(enc::VolumeTicks);
  udTimeStartH->setMaximum(enc::HoursMax);
  udTimeEndH->setMaximum(enc::HoursMax);
  udTimeStartM->setMaximum(enc::MinutesMax);
  udTimeEndM->setMaximum(enc::MinutesMax);
  udTimeStartS->setMaximum(enc::SecondsMax);
  udTimeEndS->setMaximum(enc::SecondsMax);
  udTimeStartMs->setMaximum(enc::MillisecondsMax);
  udTimeEndMs->setMaximum(enc::MillisecondsMax);
  ApplyEncoderControls(PreparedEncoderControls(AppStrings->Main.Auto));
}

// Puts a complete set of values into the controls. Format, mode and preset are set by index;
// bitrate, sampling and channels by their text. It does not check the values itself: spin boxes
// and slider clip to their ranges.
void TFormMain::ApplyEncoderControls(const TEncoderControls &c) {
  TUpdatingGuard guard;
  // A text that is not in the list leaves the current choice as it is. Setting the index -1 that
  // findText returns would leave the box with nothing selected.
  auto pickText = [](QComboBox *cb, const QString &text) {
    const int i = cb->findText(text);
    if (i >= 0) cb->setCurrentIndex(i);
  };
  cbOutputFormat->setCurrentIndex(c.OutputFormat);
  cbBitrateMode->setCurrentIndex(c.BitrateMode);
  cbPresets->setCurrentIndex(c.Preset);
  pickText(cbAudioBitrate, c.AudioBitrate);
  pickText(cbAudioSampling, c.AudioSampling);
  pickText(cbAudioChannels, c.AudioChannels);
  tbAudioVolume->setValue(c.AudioVolume);
  // Called directly as well, because the slider sends no signal when it already stands at the
  // value, and the label would then keep its old text.
  tbAudioVolumeChange();
  udFlacCompression->setValue(c.FlacCompression);
  udOpusBitrate->setValue(c.OpusBitrate);
  udAacBitrate->setValue(c.AacBitrate);
  cbReplayGain->setCurrentIndex(c.ReplayGain);
  chTimeStart->setChecked(c.TimeStart);
  udTimeStartH->setValue(c.TimeStartH);
  udTimeStartM->setValue(c.TimeStartM);
  udTimeStartS->setValue(c.TimeStartS);
  udTimeStartMs->setValue(c.TimeStartMs);
  chTimeEnd->setChecked(c.TimeEnd);
  udTimeEndH->setValue(c.TimeEndH);
  udTimeEndM->setValue(c.TimeEndM);
  udTimeEndS->setValue(c.TimeEndS);
  udTimeEndMs->setValue(c.TimeEndMs);
  cbOutputExists->setCurrentIndex(c.OutputExists);
  cbAfterConversion->setCurrentIndex(c.AfterConversion);
  edOutDir->setText(c.OutDir);
}

void TFormMain::SetDefaultParams() {
  TUpdatingGuard guard;
  ApplyEncoderControls(DefaultEncoderControls(GetEncoderControls(), AppStrings->Main.Auto));
}

void TFormMain::actSetDefaultEncoderSettingsExecute() {
  SetDefaultParams();
  // Selects the entry for the default settings. Setting the index from code does not send
  // activated, the signal that loads a profile, so the defaults just applied stay. The count is
  // tested because the box is empty until the profiles have been read.
  if (cbProfile->count() > 1) cbProfile->setCurrentIndex(1);
  InitControls();
}

void TFormMain::tbAudioVolumeChange() {
  lblAudioVolume->setText(AudioVolumeLabel(tbAudioVolume->value()));
  // Drawn at once and not with the next paint event, so the number keeps up while the slider is
  // being dragged.
  lblAudioVolume->repaint();
  RepaintCpg();
}

void TFormMain::SetLang() {
  // Writes the texts of the window from AppStrings and may run again at any change of language.
  // Choices are kept: entries are renamed in place, not cleared and filled. Widths depend on the
  // texts, so the columns and the window's minimum are worked out at the end.
  TUpdatingGuard guard;
  const TMainModuleStrings &M = AppStrings->Main;
  // The caption keeps its "&" for the Alt key; hint and status text lose it, as it would be shown
  // there as a plain character.
  auto setAct = [](QAction *a, const QString &text) {
    a->setText(text);
    a->setToolTip(StripMnemonic(text));
    a->setStatusTip(StripMnemonic(text));
  };
  setAct(actConvert, IsCue() ? M.actConvertCue : M.actConvert);
  setAct(actAddFiles, M.actAddFiles);
  setAct(actAddFolder, M.actAddFolder);
  setAct(actOpenCue, M.actOpenCue);
  setAct(actSaveBAT, M.actSaveBAT);
  setAct(actShowOptions, M.actShowOptions);
  setAct(actMinimizeToTray, M.actMinimizeToTray);
  setAct(actExit, M.actExit);
  setAct(actRemoveChecked, M.actRemoveSelected);
  setAct(actEditCueTrack, M.actEditCueTrack);
  setAct(actCheckAll, M.actCheckAll);
  setAct(actInvertSelection, M.actInvertSelection);
  setAct(actLoadFileList, M.actLoadFileList);
  setAct(actSaveFileList, M.actSaveFileList);
  setAct(actShowHideFileInfo, M.actShowHideFileInfo);
  // The folder is left empty here; InitControls puts in the one of the selected row.
  setAct(actExploreDirectory, FormatLangStr(M.actExploreDirectory, QString()));
  setAct(actShowProgressWindow, M.actShowProgressWindow);
  setAct(actLoadProfile, M.actLoadProfile);
  setAct(actSaveProfile, M.actSaveProfile);
  setAct(actSetDefaultEncoderSettings, M.actSetDefaultEncoderSettings);
  setAct(actPlay, M.Play);
  setAct(actShowCmdLine, M.actShowCmdLine);
  setAct(actShowHideFormErrors, M.actShowHideFormErrors);
  setAct(actGoToHomePage, M.actGoToHomePage);
  setAct(actAbout, M.actAbout);
  setAct(actBrowseOutDir, M.actBrowseOutDir);
  setAct(actExploreOutDir, M.actExploreOutDir);
  // The caption names what the action would do next, so it depends on whether the window is in
  // view. InitControls repeats this choice after changes.
  setAct(actShowHideMainWindow,
         isHidden() || isMinimized() ? M.actShowMainWindow : M.actMinimizeToTray);
  setAct(actLoadSelectedProfile, M.actLoadSelectedProfile);
  popTiShowHide->setText(M.popTi_ShowHideMainWindow);
  popTiExit->setText(M.actExit);
  pnRunSummary->SetLang();

  // The menu bar's top-level captions by position. (The View and Links menus of the
  // original layout are left out, so their texts have no menu.)
  const QString menuTitles[] = {M.mnuFile, M.mnuFileList, M.mnuEncoder, M.mnuHelp};
  const QList<QAction *> menus = menuBar()->actions();
  // Stops at the shorter of the two, so menus beyond the fourth keep their captions and a missing
  // one is not touched.
  for (int i = 0; i < menus.size() && i < 4; ++i) menus.at(i)->setText(menuTitles[i]);

  // Sets the button's own caption and hint. It runs after the actions were renamed, and btnConvert
  // takes the hint its action has just received, which differs between the two pages.
  auto setBtn = [](QToolButton *b, const QString &caption, const QString &hint) {
    b->setText(caption);
    b->setToolTip(StripMnemonic(hint));
  };
  setBtn(btnAdd, M.btnAdd, M.actAddFiles);
  setBtn(btnAddFolder, M.btnAddFolder, M.actAddFolder);
  setBtn(btnOpenCue, M.btnOpenCue, M.actOpenCue);
  setBtn(btnRemove, M.btnRemove, M.actRemoveSelected);
  setBtn(btnConvert, M.btnConvert, actConvert->toolTip());
  setBtn(btnFileInfo, M.btnFileInfo, M.actShowHideFileInfo);
  setBtn(btnHomePage, M.btnHomePage, M.actGoToHomePage);
  setBtn(btnPlay, M.Play, M.Play);
  setBtn(btnAbout, M.btnAbout, M.actAbout);
  setBtn(btnBrowseOutDir, M.actBrowseOutDir, M.actBrowseOutDir);
  setBtn(btnLoadSelectedProfile, M.actLoadSelectedProfile, M.actLoadSelectedProfile);
  // Each caption is built from the percentage stored with the entry, so no number has to be read
  // back out of a translated text.
  const QList<QAction *> startFrom = popPreview_Filters->actions();
  for (QAction *mi : startFrom)
    mi->setText(
        FormatLangStr(M.StartFrom_Percent, QString::number(mi->data().toInt()) + QLatin1Char('%')));
  lblAudioKbps->setText(M.lblAudioKbps);
  lblAudioHz->setText(M.lblAudioHz);
  btnInfoAudioBitrates->setText(M.btnInfoAudioBitrates);
  btnInfoAudioBitrates->setToolTip(StripMnemonic(M.btnInfoAudioBitrates));
  setBtn(btnCueFileNamesPreview, M.btnCueFileNamesPreview, M.btnCueFileNamesPreview);

  pcMain->setTabText(pcMain->indexOf(tsFiles), M.tsFiles);
  pcMain->setTabText(pcMain->indexOf(tsCUE), M.tsCue);
  // Column captions carry one space in front.
  const QString cols[] = {M.lvColumn_No, M.lvColumn_File, M.lvColumn_Directory, M.lvColumn_Size,
                          M.lvColumn_Status};
  for (int i = 0; i < 5; ++i) lv->headerItem()->setText(i, QLatin1Char(' ') + cols[i]);
  const QString cueCols[] = {M.lvCueColumn_No,        M.lvCueColumn_Title, M.lvCueColumn_Performer,
                             M.lvCueColumn_Start,     M.lvCueColumn_End,   M.lvCueColumn_Duration,
                             M.lvCueColumn_AudioFile, M.lvColumn_Status,   M.lvCueColumn_Check};
  for (int i = 0; i < 9; ++i) lvCue->headerItem()->setText(i, QLatin1Char(' ') + cueCols[i]);
  gbCueDiscInfo->setTitle(M.gbCueDiscInfo);
  lblCueFileDesc->setText(M.lblCueFile);
  lblCueDiscInfo_AudioFile->setText(M.edCueDiscInfo_AudioFile);
  lblCueDiscInfo_Performer->setText(M.edCueDiscInfo_Performer);
  lblCueDiscInfo_Title->setText(M.edCueDiscInfo_Title);
  lblCueDiscInfo_Songwriter->setText(M.edCueDiscInfo_Songwriter);
  lblCueDiscInfo_Genre->setText(M.edCueDiscInfo_Genre);
  lblCueDiscInfo_Date->setText(M.edCueDiscInfo_Date);
  lblCueDiscInfo_DiscID->setText(M.edCueDiscInfo_DiscID);
  lblCueDiscInfo_Comment->setText(M.edCueDiscInfo_Comment);
  lblCueDiscInfo_TracksDesc->setText(M.lblCueDiscInfo_Tracks);
  lblCueDiscInfo_DurationDesc->setText(M.lblCueDiscInfo_Duration);
  chCueSaveM3u->setText(M.chCueSaveM3u);
  lblCueGaps->setText(M.lblCueGaps);
  for (const auto &[i, text] : {std::pair{0, &M.CueGaps_LeaveOut}, std::pair{1, &M.CueGaps_Append},
                                std::pair{2, &M.CueGaps_StartOfTrack}})
    cbCueGaps->setItemText(i, *text);
  cbCueGaps->setToolTip(M.CueGaps_Hint);
  chCueHiddenTrack->setText(M.chCueHiddenTrack);
  chCueVerify->setText(M.chCueVerify);
  chCueAccurateRip->setText(M.chCueAccurateRip);
  chCueStopOnMismatch->setText(M.chCueStopOnMismatch);
  lblCueFileMask->setText(M.lblCueFileMask);
  btnCueFileNamesPreview->setText(M.btnCueFileNamesPreview);
  lblCueEncoding->setText(M.lblCueEncoding);
  // Entry 0 alone is translated; the others keep their texts.
  cbCueEncoding->setItemText(0, M.CueEncoding_Auto);

  cpOutput->setCaption(M.cpOutput);
  cpProfile->setCaption(M.cpProfile);
  cpAudio->setCaption(M.cpAudio);
  cpAdditional->setCaption(M.cpAdditional);
  gbOutputDir->setTitle(M.gbOutputDir);
  rbOutDirIsInDir->setText(M.rbOutDirIsInDir);
  lblIfOutputExists->setText(M.lblIfOutputExists);
  lblOutputFormat->setText(M.lblOutputFormat);
  lblBitrateMode->setText(M.lblBitrateMode);
  lblLamePreset->setText(M.lblLamePreset);
  lblAudioBitrate->setText(M.lblAudioBitrate);
  lblAudioSampling->setText(M.lblAudioSampling);
  lblAudioChannels->setText(M.lblAudioChannels);
  lblAudioVolumeInfo->setText(M.lblAudioVolume);
  lblFlacCompression->setText(M.lblFlacCompression);
  lblOpusBitrate->setText(M.lblOpusBitrate);
  lblAacBitrate->setText(M.lblAacBitrate);
  lblReplayGain->setText(M.lblReplayGain);
  // Entries are renamed by position, so this is done only when the box holds exactly the three
  // that these texts belong to. The boxes for existing outputs and for the end of a run are tested
  // in the same way.
  if (cbReplayGain->count() == 3) {
    cbReplayGain->setItemText(0, M.cbReplayGain_Off);
    cbReplayGain->setItemText(1, M.cbReplayGain_Track);
    cbReplayGain->setItemText(2, M.cbReplayGain_Album);
  }
  gbTimeRange->setTitle(M.gbTimeRange);
  chTimeStart->setText(M.chTimeStart);
  chTimeEnd->setText(M.chTimeEnd);
  const QString timeLabels[] = {M.lblTimeH, M.lblTimeM, M.lblTimeS, M.lblTimeMs};
  for (int i = 0; i < 4; ++i) {
    lblTimeStart[i]->setText(timeLabels[i]);
    lblTimeEnd[i]->setText(timeLabels[i]);
  }
  lblAfterConversion->setText(M.lblAfterConversion);

  // Entry texts change, selections stay.
  if (cbOutputExists->count() == 4) {
    cbOutputExists->setItemText(0, M.cbOutputExists_Rename);
    cbOutputExists->setItemText(1, M.cbOutputExists_Overwrite);
    cbOutputExists->setItemText(2, M.cbOutputExists_Skip);
    cbOutputExists->setItemText(3, M.cbOutputExists_Update);
  }
  if (cbAfterConversion->count() == 3) {
    cbAfterConversion->setItemText(0, M.cbAfterConversion_DoNothing);
    cbAfterConversion->setItemText(1, M.cbAfterConversion_CloseApplication);
    cbAfterConversion->setItemText(2, M.cbAfterConversion_CloseWindows);
  }
  for (QComboBox *cb : {cbAudioBitrate, cbAudioSampling, cbAudioChannels})
    if (cb->count() > 0) cb->setItemText(0, M.Auto);
  // The current text has to be a number or the first entry: "44100" passes and stays, while "Auto"
  // or an empty text selects entry 0.
  for (QComboBox *cb : {cbAudioBitrate, cbAudioSampling})
    if (!IsInt(cb->currentText().trimmed())) cb->setCurrentIndex(0);

  // Entries 0 and 1 of the profile box; the selection stays (entry 0 when there was none).
  if (cbProfile->count() > 1) {
    // The index is -1 when nothing is selected, and max makes that 0. With entry 3 selected it
    // stays 3.
    const int selected = std::max(0, cbProfile->currentIndex());
    cbProfile->setItemText(0, M.cbProfile_TheLastSessionSettings);
    cbProfile->setItemText(1, M.cbProfile_DefaultSettings);
    cbProfile->setCurrentIndex(selected);
  }

  // Dialog filters: the text, "|", the mask.
  dlgOpenProfileFilter = M.dlgOpenProfile_Filter + QStringLiteral("|*.ini");
  dlgSaveProfileFilter = M.dlgSaveProfile_Filter + QStringLiteral("|*.ini");
  dlgOpenFileListFilter = M.dlgOpenFileList_Filter + QStringLiteral("|*.lst");
  dlgSaveFileListFilter = M.dlgSaveFileList_Filter + QStringLiteral("|*.lst");
  dlgSaveBATFilter = M.dlgSaveBAT_Filter + QStringLiteral("|*.sh");
  dlgOpenCueFilter = M.dlgOpenCue_Filter + QStringLiteral("|*.cue");
  dlgOpenFilter = OpenDialogFilter(M.dlgOpen_Filter1, AppParams.AcceptAllMediaFiles);
  // Statuses and the marks of CUE tracks whose times are unusable follow the language.
  ShowRowStatuses();
  // Rows and tracks are matched by index, and the loop ends with the shorter of the two, so
  // neither is read past its end.
  for (int i = 0; i < lvCue->topLevelItemCount() && i < CueTracks->Count(); ++i)
    SetCueRowProblem(lvCue->topLevelItem(i), CueTracks->Track(i).ProblemText());
  // Has to follow the new texts and come before UpdateMinimumSize, which adds up the column widths
  // set here.
  FitStatusColumns();
  RepaintCpg();
  // Other texts, other widths: the window's minimum follows.
  UpdateMinimumSize();
}

void TFormMain::FitListMinimumWidths() {
  // A list is never narrower than its columns that do not stretch, with the stretching ones
  // at their least: its Status column stays in view.
  for (QTreeWidget *list : {lv, lvCue}) {
    // Adds up what the list cannot do without. Before the correction for the file name, the file
    // list's starting widths give 52 + 180 + 40 + 76 plus Status: the stretching folder column
    // counts with its minimum of 40, not its present width.
    const QHeaderView *h = list->header();
    int width = 0;
    // A list with a TColumnFit of its own is asked for its needs; the sum below is for lists
    // without one.
    if (const auto *fit = list->findChild<TColumnFit *>(QString(), Qt::FindDirectChildrenOnly)) {
      width = fit->NeededWidth();
    } else {
      for (int c = 0; c < list->columnCount(); ++c) {
        if (h->isSectionHidden(c)) continue;
        width += h->sectionResizeMode(c) == QHeaderView::Stretch ? h->minimumSectionSize()
                                                                 : h->sectionSize(c);
      }
    }
    // The file name column gives way to the others down to a short name.
    if (list == lv) width += kMinFileColumn - h->sectionSize(lvcFile);
    // The scroll bar is counted even when it is not shown. Otherwise the Status column would be
    // partly covered as soon as the rows no longer fit.
    width += 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
    list->setMinimumWidth(width);
  }
  // The CUE page scrolls up and down only: it is never narrower than its contents.
  auto *cueScroll = static_cast<QScrollArea *>(tsCUE);
  // Leaves room for the vertical scroll bar, since the horizontal one is switched off and nothing
  // could bring hidden contents into view.
  cueScroll->setMinimumWidth(pnCuePage->minimumSizeHint().width() +
                             cueScroll->verticalScrollBar()->sizeHint().width());
}

void TFormMain::KeepStatusInView() {
  // The file name column is the user's to size, but never so wide that the Status column
  // leaves the list: the folder column gives way first, then the file name. A hidden list
  // has no width of its own yet (widths restored at the start): it is fitted when shown.
  if (!lv->isVisible()) return;
  // Adds the other visible columns, the folder column at its minimum because it gives way first.
  // With a 600 pixel view and 52 + 40 + 76 + 110 for the others, 322 remain: a file name column
  // dragged to 400 is set back to 322, one of 250 is left alone. It is never pushed below
  // kMinFileColumn.
  const QHeaderView *h = lv->header();
  int others = 0;
  for (int c = 0; c < lv->columnCount(); ++c)
    if (c != lvcFile && !h->isSectionHidden(c))
      others += c == lvcDirectory ? h->minimumSectionSize() : h->sectionSize(c);
  const int room = std::max(kMinFileColumn, lv->viewport()->width() - others);
  if (h->sectionSize(lvcFile) > room) lv->setColumnWidth(lvcFile, room);
}

void TFormMain::FitStatusColumns() {
  const TMainModuleStrings &M = AppStrings->Main;
  // An error names its exit code or reason; the code is the usual case, a long reason is
  // shortened and shown whole as the cell's tooltip.
  const QString texts[] = {M.lvColumn_Status,
                           M.Ready,
                           M.Converting,
                           M.Done,
                           M.Skipped,
                           M.Aborted,
                           M.OK_Overwritten,
                           M.OK_Renamed,
                           M.Done + QStringLiteral(", ") + M.Verified,
                           M.Error + QStringLiteral(" (255)")};
  // Both lists get a Status column wide enough for the longest of these texts, each measured in
  // its own font. The extra 24 pixels leave space around the text.
  for (const auto &[list, column] : {std::pair<QTreeWidget *, int>(lv, lvcStatus),
                                     std::pair<QTreeWidget *, int>(lvCue, kCueStatusColumn)}) {
    const QFontMetrics fm(list->font());
    int width = 0;
    for (const QString &t : texts) width = std::max(width, fm.horizontalAdvance(t));
    list->setColumnWidth(column, width + 24);
  }
  // The time columns of the track list hold "00:00:00.000" whole in the list's font.
  const int timeWidth =
      QFontMetrics(lvCue->font()).horizontalAdvance(QStringLiteral("00:00:00.000")) + 12;
  // Columns 3 to 5 are start, end and duration, in the order in which SetLang names them.
  for (int c = 3; c <= 5; ++c) lvCue->setColumnWidth(c, timeWidth);
}

bool TFormMain::Probing() const {
  return fInfoProbe->IsRunning() || fPreviewProbe->IsRunning() || fCueProbe->IsRunning();
}

// Also answers before the pages exist, with false. Much depends on it: captions, which rows are
// counted, and whether the time range applies.
bool TFormMain::IsCue() const { return pcMain && pcMain->currentWidget() == tsCUE; }

// True counts the checked rows of the file list, false the checked CUE tracks, whichever page is
// open. Callers pass !IsCue() to get the number for the current page.
int TFormMain::GetCheckedCount(bool bFiles) const {
  if (!bFiles) return CueTracks->CheckedCount();
  int c = 0;
  for (int i = 0; i < lv->topLevelItemCount(); ++i)
    if (lv->topLevelItem(i)->checkState(0) == Qt::Checked) ++c;
  return c;
}

void TFormMain::InitControls() {
  // Works out the state of the controls from scratch and keeps no record of what changed, so it
  // can be called after anything. Later steps overrule earlier ones: the wait for CUE lengths
  // takes Convert away again, and a run locks all actions at the very end. New rules for an action
  // must stand before that last step.
  TUpdatingGuard guard;
  const TMainModuleStrings &M = AppStrings->Main;
  const bool cue = IsCue();
  QTreeWidget *list = cue ? lvCue : lv;
  const bool hasRows = list->topLevelItemCount() > 0;
  const TOutputFormat &format = OutputFormatAt(cbOutputFormat->currentIndex());
  const bool lame = format.LameSettings();
  const int mode = cbBitrateMode->currentIndex();

  // 1. Explore directory of the selected row.
  QString folder;
  QTreeWidgetItem *sel = list->currentItem();
  // The current row can be unselected, for example after a Ctrl+click on it; it then counts as no
  // row and exploring is switched off.
  if (sel && !sel->isSelected()) sel = nullptr;
  if (sel && cue) {
    if (const TCueTrack *t = CueTrackOf(sel)) folder = QFileInfo(t->AudioFile).path();
  } else if (sel) {
    folder = sel->text(lvcDirectory);
  }
  // A "&" of the folder's name is shown, not taken as the Alt+letter mark.
  const QString explore = FormatLangStr(M.actExploreDirectory, EscapeMnemonic(folder));
  actExploreDirectory->setText(explore);
  actExploreDirectory->setToolTip(StripMnemonic(explore));
  actExploreDirectory->setEnabled(sel != nullptr);

  // 2. Convert caption.
  const QString conv = cue ? M.actConvertCue : M.actConvert;
  actConvert->setText(conv);
  actConvert->setToolTip(StripMnemonic(conv));
  btnConvert->setToolTip(StripMnemonic(conv));

  // 3.
  actShowHideFileInfo->setEnabled(hasRows);

  // 4.
  const int c = GetCheckedCount(!cue);
  // Both work on checked rows, so a single check mark is enough, and a selected but unchecked row
  // is not.
  actSaveBAT->setEnabled(c > 0);
  actConvert->setEnabled(c > 0);
  // Remove takes the selected rows, or (after a question) the checked ones.
  actRemoveChecked->setEnabled((c > 0 || !lv->selectedItems().isEmpty()) && !cue);

  // 5.
  actSaveFileList->setEnabled(lv->topLevelItemCount() > 0);

  // 6. The list popup.
  for (QAction *a :
       {popLvRemove, popLvAddFiles, popLvAddFolder, popLvLoadFileList, popLvSaveFileList})
    a->setVisible(!cue);
  popLvEditCueTrack->setVisible(cue);

  // The track list waits for the lengths of its audio files.
  if (cue && CueProbing()) {
    // Must come after the count of check marks, which has just enabled both. They come back with
    // the first call after the lengths have arrived.
    actConvert->setEnabled(false);
    actSaveBAT->setEnabled(false);
  }
  // The audio before track 1 can be a track only when there is some.
  chCueHiddenTrack->setEnabled(!Converting() && !CueProbing() &&
                               CueTracks->Sheet().DiscInfo.HasHiddenTrack);

  // 7.
  actEditCueTrack->setEnabled(cue && lvCue->topLevelItemCount() > 0);
  btnCueFileNamesPreview->setEnabled(cue && lvCue->topLevelItemCount() > 0);

  // 8.
  actCheckAll->setEnabled(hasRows);
  actInvertSelection->setEnabled(hasRows);

  // 9.
  const bool shown = isVisible() && !isMinimized();
  // As in SetLang, the caption tells what a click would do: hide a window in view, or bring back
  // one that is hidden or minimized.
  const QString showHide = shown ? M.actMinimizeToTray : M.actShowMainWindow;
  actShowHideMainWindow->setText(showHide);
  actShowHideMainWindow->setToolTip(StripMnemonic(showHide));

  // 10.-13. Encoder controls.
  const bool bitrate = lame && (mode == 0 || mode == 1);
  // The bitrate is used in modes 0 and 1, the preset in mode 2, and both only for a format with
  // LAME settings. In mode 2 the bitrate boxes are therefore grey and the preset box is open.
  for (QWidget *w : std::initializer_list<QWidget *>{cbAudioBitrate, lblAudioBitrate, lblAudioKbps})
    w->setEnabled(bitrate);
  cbBitrateMode->setEnabled(lame);
  lblBitrateMode->setEnabled(lame);
  lblLamePreset->setEnabled(lame && mode == 2);
  cbPresets->setEnabled(lame && mode == 2);
  for (QWidget *w : std::initializer_list<QWidget *>{
           cbAudioSampling, cbAudioChannels, tbAudioVolume, lblAudioSampling, lblAudioHz,
           lblAudioChannels, lblAudioVolumeInfo, lblAudioVolume})
    w->setEnabled(true);
  // Only the settings of the chosen format are shown.
  for (QWidget *w : std::initializer_list<QWidget *>{cbBitrateMode, lblBitrateMode, cbPresets,
                                                     lblLamePreset, cbAudioBitrate, lblAudioBitrate,
                                                     lblAudioKbps, btnInfoAudioBitrates})
    w->setVisible(lame);
  // The three boxes exclude one another, since a format has one value in Knobs; a format with none
  // of these three hides them all.
  lblFlacCompression->setVisible(format.Knobs == TEncoderKnobs::Compression);
  udFlacCompression->setVisible(format.Knobs == TEncoderKnobs::Compression);
  lblOpusBitrate->setVisible(format.Knobs == TEncoderKnobs::OpusBitrate);
  udOpusBitrate->setVisible(format.Knobs == TEncoderKnobs::OpusBitrate);
  lblAacBitrate->setVisible(format.Knobs == TEncoderKnobs::AacBitrate);
  udAacBitrate->setVisible(format.Knobs == TEncoderKnobs::AacBitrate);
  // A format of one sampling rate (Opus) offers that rate and "Auto" (meaning it) only.
  if (auto *model = qobject_cast<QStandardItemModel *>(cbAudioSampling->model())) {
    // OnlyRate 0 means no restriction. With 48000, the entry "48000" and entry 0 stay usable and
    // "44100" turns grey.
    const QString only = QString::number(format.OnlyRate);
    for (int i = 1; i < cbAudioSampling->count(); ++i)
      if (QStandardItem *item = model->item(i))
        item->setEnabled(format.OnlyRate == 0 || cbAudioSampling->itemText(i) == only);
    // Greying an entry does not deselect it, so a choice that the new format cannot use goes back
    // to entry 0.
    if (format.OnlyRate > 0 && cbAudioSampling->currentIndex() > 0 &&
        cbAudioSampling->currentText() != only)
      cbAudioSampling->setCurrentIndex(0);
  }
  // WAV carries no tag to hold ReplayGain values.
  lblReplayGain->setVisible(format.Tags != TTagFormat::None);
  cbReplayGain->setVisible(format.Tags != TTagFormat::None);

  // 14.
  const bool outDir = rbOutDir->isChecked();
  // The box and its two actions matter only when a folder of its own is chosen for the output.
  edOutDir->setEnabled(outDir);
  actBrowseOutDir->setEnabled(outDir);
  actExploreOutDir->setEnabled(outDir);

  // 15.
  actPlay->setEnabled(hasRows);

  // 16. Time range.
  chTimeStart->setEnabled(!cue);
  // A CUE track has its start and end from the sheet, so the range is closed on that page. On the
  // file page the boxes of a time open with its check mark, and the marks themselves are kept
  // while the CUE page is shown.
  chTimeEnd->setEnabled(!cue);
  for (QSpinBox *sb : {udTimeStartH, udTimeStartM, udTimeStartS, udTimeStartMs})
    sb->setEnabled(!cue && chTimeStart->isChecked());
  for (QSpinBox *sb : {udTimeEndH, udTimeEndM, udTimeEndS, udTimeEndMs})
    sb->setEnabled(!cue && chTimeEnd->isChecked());
  for (QLabel *l : lblTimeStart) l->setEnabled(!cue && chTimeStart->isChecked());
  for (QLabel *l : lblTimeEnd) l->setEnabled(!cue && chTimeEnd->isChecked());

  // The CUE page stays usable during a run, and its clicks come here: the actions stay locked
  // until the run ends (opening another sheet would delete the rows being converted).
  if (Converting())
    for (QAction *a : Actions) a->setEnabled(false);
  else
    tmOutputMarks->start();  // the outputs that exist, shortly, once the changes settle
}

void TFormMain::DisableAll() {
  // Locks what could change the rows or settings of a run in progress. EnableAll is its
  // counterpart, and a control added here has to be released there or in InitControls.
  tbMain->setEnabled(false);
  lv->setEnabled(false);
  // CUE mode follows the active page and decides how each row is cut: the page stays put
  // while a run goes on. The CUE page's own controls stay usable.
  pcMain->tabBar()->setEnabled(false);
  cpg->setEnabled(false);
  cbCueEncoding->setEnabled(false);  // reading the sheet again would replace the rows
  cbCueGaps->setEnabled(false);      // so would new track times
  chCueHiddenTrack->setEnabled(false);
  for (QCheckBox *c : {chCueVerify, chCueAccurateRip, chCueStopOnMismatch}) c->setEnabled(false);
  // Disabled actions also ignore their shortcuts, so Ctrl+E cannot start a second run from the
  // keyboard.
  for (QAction *a : Actions) a->setEnabled(false);
}

void TFormMain::EnableAll() {
  tbMain->setEnabled(true);
  lv->setEnabled(true);
  pcMain->tabBar()->setEnabled(true);
  cpg->setEnabled(true);
  cbCueEncoding->setEnabled(true);
  cbCueGaps->setEnabled(true);
  chCueVerify->setEnabled(true);
  // AccurateRip and the stop use the proof's decode of the image.
  for (QCheckBox *c : {chCueAccurateRip, chCueStopOnMismatch})
    c->setEnabled(chCueVerify->isChecked());
  // First releases everything, then lets InitControls take back what does not fit the present rows
  // and format. The other way round, Convert would be enabled with no row checked. The check box
  // for the hidden track is left to InitControls as well.
  for (QAction *a : Actions) a->setEnabled(true);
  InitControls();
}

void TFormMain::VisualStyleChanged() {
  // A widget's own style sheet wins over the application's: the window's own look of the
  // tool bar, the settings panels and the grid holds only under the system style.
  const bool own = !VisualStyles || VisualStyles->IsSystemStyleActive();
  // An empty style sheet removes the window's own look, and the application's style shows through.
  tbMain->setStyleSheet(own ? QLatin1String(kToolBarStyle) : QString());
  cpg->setStyleSheet(own ? QLatin1String(kPanelStyle) : QString());
  // Sets the present value again, so that the lines are drawn to suit the new style.
  SetGridLines(GridLines);
  // The profile box takes its colours from the style (qproperty-itemColor ...).
  cbProfile->ResetColors();
  // Makes the style work out its rules for the box again. The colours were reset before, so those
  // the style names can take their place and none of the former style's remain.
  cbProfile->style()->unpolish(cbProfile);
  cbProfile->style()->polish(cbProfile);
  // Its height depends on the style's frame and padding around the two-line entries.
  cbProfile->updateGeometry();
  cbProfile->update();

  ApplyStyleStatusColors();
  RepaintCpg();
  FitStatusColumns();  // the style may bring its own font
  // A style's fonts and paddings change what the window needs: its minimum, and the settings
  // column's width, while the lists keep the rest.
  UpdateMinimumSize();
  // Comes last, as it shares out the width by minimums that the calls above have just renewed.
  FitSettingsColumn();
}

void TFormMain::UpdateMinimumSize() {
  // The lists keep their fixed columns and the Status column in view; the settings column
  // shows every control whole (it scrolls up and down); the CUE page scrolls when the window
  // is low. What is left of the window's minimum is the layout's, but never more than the
  // screen offers.
  FitListMinimumWidths();
  // The layout is brought up to date first; otherwise the hint read next could still be based on
  // the former widths of the lists.
  if (QLayout *l = layout()) l->activate();
  QSize need = QMainWindow::minimumSizeHint();
  if (const QScreen *s = screen()) {
    // The part of the window outside its contents, such as title bar and borders. On a screen with
    // 1366 x 768 free and a frame of 2 x 30, the minimum is cut to 1364 x 738 at most, so the
    // window still fits.
    const QSize frame = frameGeometry().size() - size();
    need = need.boundedTo(s->availableGeometry().size() - frame);
  }
  setMinimumSize(need);
}

QSize TFormMain::StartSize() {
  // Brings the minimum up to date, since the start size is built on it. A minimum of 900 x 560
  // gives 1160 x 650, which then grows in height until the open panels of the settings column fit.
  UpdateMinimumSize();
  // Room for the file names and folders beside the settings column: the minimum and some,
  // within the screen.
  QSize start = minimumSize() + QSize(260, 90);
  // As high as the settings column with its panels open, so nothing in it needs scrolling
  // at first.
  const int above = menuBar()->sizeHint().height() + tbMain->sizeHint().height();
  start.setHeight(std::max(
      start.height(), above + cpg->widget()->sizeHint().height() + 2 * cpg->frameWidth() + 16));
  if (const QScreen *s = screen()) {
    const QSize frame = frameGeometry().size() - size();
    // Five percent of the free area stays uncovered, so the first window does not fill the screen
    // to its edges.
    start = start.boundedTo((s->availableGeometry().size() - frame) * 0.95);
  }
  // The reduction to the screen may have gone below the minimum, which wins.
  return start.expandedTo(minimumSize());
}

void TFormMain::FitSettingsColumn() {
  // As wide as its panels like to be, at least as wide as they need; the lists get the rest.
  const int need = cpg->minimumSizeHint().width();
  const int like = std::max(need, cpg->sizeHint().width());
  // Before the first show the splitter has not been laid out, so the width of the window stands in
  // for it.
  const int total = isVisible() ? splMain->width() : width();
  const int listNeed = pcMain->minimumSizeHint().width();
  // With 1200 in total, 600 for the lists, a handle of 5 and a column that needs 300 and likes
  // 380, the column gets 380 and the lists 815. With 950 only 345 are left for it. When even its
  // need is not free, the need still wins.
  const int column = std::max(need, std::min(like, total - listNeed - splMain->handleWidth()));
  splMain->setSizes({std::max(listNeed, total - column - splMain->handleWidth()), column});
}

void TFormMain::RepaintCpg() {
  // Narrowing and widening the group by one pixel makes the panels lay themselves out anew.
  if (!cpg) return;
  // Gives the inner widget the size its panels now ask for, which matters after a panel folds or a
  // caption changes. Without the new hints the group would keep its former scroll range and
  // minimum width.
  if (QWidget *inner = cpg->widget()) {
    inner->adjustSize();
    inner->updateGeometry();
  }
  cpg->updateGeometry();  // its minimum width follows the panels
  cpg->update();
}

void TFormMain::btnBrowseOutDirClick() {
  QString dir = edOutDir->text();
  // The folder typed, else the user's Music folder.
  if (!DirExists(dir)) dir = DefaultDialogFolder();
  const QString chosen = Dialogs().ExistingDirectory(this, QString(), dir);
  // An empty answer means the dialog was cancelled, and the box keeps its text. A new folder also
  // starts the timer for the output marks, through the box's own signal.
  if (!chosen.isEmpty()) edOutDir->setText(QDir::toNativeSeparators(NormalizeDir(chosen)));
}

void TFormMain::actExploreOutDirExecute() {
  // A folder that does not exist, or an empty box, opens the program's folder instead.
  const QString dir = DirExists(edOutDir->text()) ? edOutDir->text() : ExeDir();
  QDesktopServices::openUrl(QUrl::fromLocalFile(dir));
}

// ---------------------------------------------------------------------------------------
// Tray and window visibility

void TFormMain::actMinimizeToTrayExecute() {
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    // The icon is shown before the window goes, so there is always a way back.
    ti->show();
    hide();
  } else {
    // Without a tray the user could never get a hidden window back.
    showMinimized();
  }
  InitControls();
}

void TFormMain::tiClick() {
  // A click on the icon only brings the window back; it does not hide one that is in view.
  if (isHidden() || isMinimized()) actShowHideMainWindowExecute();
}

void TFormMain::actShowHideMainWindowExecute() {
  // Switches between the two states. A minimized window still counts as visible in Qt, so both are
  // tested; otherwise the action would hide a minimized window when it should restore it.
  if (isVisible() && !isMinimized()) {
    if (FormOptions) FormOptions->hide();
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
      ti->show();
      hide();
    } else {
      showMinimized();
    }
    // Options, progress and About windows leave with the main window and are not brought back
    // later, except the progress window during a run.
    if (FormProgress) FormProgress->hide();
    if (FormAbout) FormAbout->hide();
  } else {
    // A minimized window needs showNormal, because show() would leave it minimized.
    if (isMinimized())
      showNormal();
    else
      show();
    raise();
    activateWindow();
    if (Converting() && FormProgress) FormProgress->show();
  }
  InitControls();
}

QString HomePageUrl() { return QStringLiteral("https://velmora.app"); }

void ShowFFmpegNotFound(QWidget *owner) { ShowWarning(owner, FFmpegNotFoundText()); }

void ShowTextWindow(const QString &text, const QString &caption, int width, int height,
                    QWidget *owner) {
  // Shows read-only text in a dialog that stays on top. The dialog lives on the stack and is gone
  // when the function returns, so nothing may keep a pointer to it.
  QDialog dlg(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  dlg.setWindowTitle(caption);
  dlg.resize(width, height);
  auto *memo = new QPlainTextEdit(&dlg);
  memo->setReadOnly(true);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // A fixed-width font and no line wrapping keep columns aligned and long lines whole; the scroll
  // bars are permanent, so the text area does not change size.
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(9);
  memo->setFont(font);
  memo->setPlainText(text);
  auto *layout = new QVBoxLayout(&dlg);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(memo);
  // Centres the dialog on its owner; without an owner the window system chooses the place.
  if (owner) dlg.move(owner->geometry().center() - dlg.rect().center());
  Dialogs().ExecModal(&dlg);
}
