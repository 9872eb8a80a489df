#pragma once

#include <QHash>
#include <functional>
#include <QMainWindow>
#include <QStringList>

#include "conversion/EncodingParams.h"
#include "conversion/JobPlanner.h"
#include "media/VideoFileInfo.h"
#include "settings/AppParams.h"
#include "settings/MainSettings.h"
#include "settings/Profiles.h"
#include "tags/TagTransfer.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QSlider;
class QSpinBox;
class QSplitter;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCategoryPanel;
class TCategoryPanelGroup;
class TProfileComboBox;
class TRunSummaryBar;
class QPainter;
class TConversionRun;
class TCueTrackModel;
class TFetcher;
class TProcessJob;
class TWindowProbe;
struct TCueTrack;

// Columns of the file list `lv`.
enum TLvColumn { lvcNo = 0, lvcFile = 1, lvcDirectory = 2, lvcSize = 3, lvcStatus = 4 };
// The status column of the CUE track list `lvCue` (its last).
constexpr int kCueStatusColumn = 7;
// Its column of what the rip log and AccurateRip say of each track (after the status).
constexpr int kCueCheckColumn = 8;

// The main window. Its constructor runs the whole start-up sequence (FormCreate).
class TFormMain : public QMainWindow {
  Q_OBJECT
 public:
  // `args` are the command-line arguments without the program name.
  explicit TFormMain(const QStringList &args = {}, QWidget *parent = nullptr);
  ~TFormMain() override;

  // Start-up and shut-down.
  void FormCreate();
  void ParseRunParams();
  void FormShow();
  // Returns false when the window must stay open (a run goes on or a preview is stopping).
  bool FormClose();
  // Closing during a run: asks whether to abort it and quit. True when the window may close
  // now; after Yes during the run the abort starts and the run's end closes the program.
  bool AskQuitDuringRun();

  // Settings file (MainSettings.cpp).
  void CheckIniFile();
  void LoadSettingsFromIni();
  void SaveSettingsToIni();
  // The main window's state as the settings file keeps it, and back.
  TMainSettings GetMainSettings() const;
  // Shows or hides the grid lines of both lists.
  void SetGridLines(bool on);
  bool GridLines = false;
  // The visual style was switched (TVisualStyles::StyleChanged).
  void VisualStyleChanged();
  // The status colours of the active visual style (the system ones where it gives none);
  // the file list's status texts change with them.
  void ApplyStyleStatusColors();
  // Words the status of every row of both lists anew (language, colours).
  void ShowRowStatuses();

  // Language (MainSettings.cpp).
  void InitLang();
  void PrepareLangIniList();
  // The language chosen by its display name (the Options window's language box): English
  // texts, the file over them, and every existing window's texts at once. False when no
  // language file has that name.
  bool SetLanguageByDisplayName(const QString &displayName);
  // Copies the language texts into every window that exists.
  void SetLangAllWindows();

  // Encoder profiles (MainSettings.cpp).
  void LoadProfile(const QString &fileName);
  void SaveProfile(const QString &fileName);
  void GetProfiles();
  void AP_AddProfile(const QString &fileName);
  void cbProfileChange();
  int cbProfileMeasureItem(int index) const;
  // The text entry `index` of the profile box shows: its lines without the colour tags.
  QString cbProfileDisplayText(int index) const;
  void cbProfileDrawItem(QPainter *painter, int index, const QRect &rect, bool focused);
  void actLoadProfileExecute();
  void actSaveProfileExecute();
  void actLoadSelectedProfileExecute();
  // The encoder controls as a profile holds them, and back.
  TEncoderProfile GetEncoderProfile() const;
  void ApplyEncoderProfile(const TEncoderProfile &p);
  TProfileBoxes GetProfileBoxes() const;
  QList<TProfileInfo> ProfileList;

  void PrepareControls();
  void SetDefaultParams();
  void SetLang();
  void InitControls();
  // The status column of both lists as wide as its longest text in the current language, and
  // the time columns of the track list as wide as a time.
  void FitStatusColumns();
  // The lists' minimum widths: their columns that do not stretch, with the Status column.
  void FitListMinimumWidths();
  // Narrows the file name column when the Status column would leave the file list.
  void KeepStatusInView();
  static constexpr int kMinFileColumn = 80;
  // The window's minimum size, from what its contents need (within the screen).
  void UpdateMinimumSize();
  // The size of a first start: the minimum and room for names and folders, within the screen.
  QSize StartSize();
  // The settings column as wide as its panels like to be (at least what they need).
  void FitSettingsColumn();
  void actSetDefaultEncoderSettingsExecute();

  // The window as a whole.
  void DisableAll();
  void EnableAll();
  void RepaintCpg();
  void tbAudioVolumeChange();
  void btnBrowseOutDirClick();
  void actExploreOutDirExecute();
  void actMinimizeToTrayExecute();
  void actShowHideMainWindowExecute();
  void tiClick();
  // The CUE Sheet page is active.
  bool IsCue() const;
  // A conversion run (or the writing of a script) is going on.
  bool Converting() const { return fRun != nullptr; }

  // File list.
  void LoadFileList(const QString &fileName);
  void AddToList(const QString &fileName);
  // AddToList for many files at once: the rows are inserted together, so filling the list
  // takes time in proportion to the number of files. A name that cannot be an input
  // (InputFileProblem) is reported instead of added; `listFile` is the .lst it came from.
  void AddFilesToList(const QStringList &fileNames, const QString &listFile = QString());
  // Opens a sheet named on the command line or dropped; a file that is no sheet is
  // reported instead (and the page that was active stays).
  void OpenCueChecked(const QString &fileName);
  // A named file that cannot be used, with the reason. While the command line is read the
  // line goes to standard error at once; otherwise it waits for ShowInputProblems.
  void ReportInputProblem(const QString &file, const QString &reason,
                          const QString &listFile = QString());
  // Shows the problems reported since the last call in one warning box.
  void ShowInputProblems();
  // Problems reported since start-up; an unattended run then ends with status 1.
  int InputProblemCount = 0;
  void RenumLv();
  void ReplaceLvItems(int a, int b);
  void actAddFilesExecute();
  void actAddFolderExecute();
  // Scans `folder` 20 levels deep and adds every accepted file; the window keeps painting.
  void AddFolder(const QString &folder);
  // What a drop of local files and folders does (sorted, .lst loaded, stops at a .cue).
  void DropFiles(const QStringList &names);
  void actRemoveCheckedExecute();
  // Space in a list: the selected rows' check boxes take the opposite of the focused row's.
  void ToggleSelectedChecks(QTreeWidget *list);
  // Delete in the file list: removes the selected rows and renumbers the rest.
  void RemoveSelectedRows();
  void actCheckAllExecute();
  void actInvertSelectionExecute();
  void actLoadFileListExecute();
  void actSaveFileListExecute();
  void actExploreDirectoryExecute();
  void lvSelectItem();
  // F10: shows or hides the file information window; shown, it reports the selected entry.
  void actShowHideFileInfoExecute();
  // Probes `file` (beside the event loop) and shows it in the file information window.
  void UpdateFileInfo(const QString &file);
  // A probe the window started is running: file information, a preview's start, the audio
  // file of the CUE page.
  bool Probing() const;
  // Full input path of a file-list row.
  QString LvItemPath(const QTreeWidgetItem *item) const;
  // Number of checked rows of `lv` (bFiles) or `lvCue`.
  int GetCheckedCount(bool bFiles) const;

  // The CUE Sheet page.
  // Opens a sheet: makes the page active, opens it in the track model (one checked track per
  // track of the sheet) and shows it. A bare file name is looked up in the program's folder.
  // The lengths of its audio files come from probes beside the event loop (CueProbing);
  // the sheet is read again with them. While the command line is read they are probed at
  // once, for the conversion it may ask for.
  void OpenCue(const QString &fileName);
  // The audio files of the open sheet are being probed.
  bool CueProbing() const;
  // Empties the track model and the page: the sheet's path, every disc field, the tracks and
  // the audio information.
  void ClearCueInfo();
  void actOpenCueExecute();
  // Shows the track editor with the selected row (the first row when none is selected), with
  // the focus in it.
  void actEditCueTrackExecute();
  // Closes the track editor (the CUE page was left, a run starts), after asking about its
  // unsaved edits.
  void CloseCueTrackEditor();
  // Shows the output names of every row, checked or not.
  void btnCueFileNamesPreviewClick();
  // Selection change in lvCue.
  void lvCueSelectItem();
  // The "Text encoding" box changed: reads the open sheet again in that code page, keeping
  // the check marks of the rows.
  void cbCueEncodingChange();
  // The "Gaps" box or the hidden-track box changed: the tracks' times are worked out again;
  // the rows keep their check marks and edited texts, the row of track 0 comes or goes.
  void CueGapsChange();
  // A new row of lvCue showing a track of the model (number 0: the audio before track 1).
  QTreeWidgetItem *NewCueRow(const TCueTrack &t) const;
  // The track a row of lvCue shows; null for no row.
  const TCueTrack *CueTrackOf(const QTreeWidgetItem *li) const;

  // The conversion run of the active list (TConversionRun): the window shows it.
  void actConvertExecute();
  // Asks for a script file and writes the run as a shell script instead of converting.
  void actSaveBATExecute();
  // The encoder controls as a plain snapshot, and the command line built from them into `ep`
  // (the caller sets ep.li, ep.fIn and ep.fOut first).
  TEncoderControls GetEncoderControls() const;
  // The snapshot with the texts of the CUE row ep.li (when set).
  TEncoderControls EncoderControlsFor(const TEncodingParams &ep) const;
  // The plan settings of a run of the list shown (`cue`: of the CUE page) as the controls
  // are now.
  TPlanSettings PlanSettingsFor(bool cue) const;
  // Marks the rows of both lists whose output exists already (what a run would do with it
  // in the tooltip); runs shortly after the list or a setting changed (tmOutputMarks).
  void RefreshOutputMarks();
  QTimer *tmOutputMarks = nullptr;
  // Sets the encoder controls from a snapshot (texts not in a list leave that box as it is).
  void ApplyEncoderControls(const TEncoderControls &c);
  void GetEncodingParams(TEncodingParams &ep, bool ShowErrors);
  // The extension of the chosen output format ("mp3"); with a leading dot when bIncludeDot.
  QString GetExt(bool bIncludeDot) const;
  // The output name of a CUE track in `folder` (the folder of its audio file when empty),
  // from the mask box and the page's current texts; empty when li is null.
  QString GetCueOutFileName(QTreeWidgetItem *li, const QString &ext, const QString &folder);
  // Result of the last run: -1 none yet; 0 every row converted, skipped or renamed; 1 a
  // row failed, the run was aborted or ended on an error.
  int LastRunExitStatus = -1;
  // The termination signal (SIGTERM, SIGINT, SIGHUP) that stopped the last run; 0: none.
  int RunSignal = 0;
  // Shows a desktop notification (title, text); false when none could be shown. Tests
  // replace it.
  std::function<bool(const QString &title, const QString &text)> OnDesktopNotify;
  // A run asked the program to end (auto-close, "Close application", output folder missing
  // in a command-line run).
  bool bProgramEndRequested = false;
  // The user chose to quit while a conversion ran: the program closes when the run has
  // ended.
  bool bQuitAfterRun = false;
  bool fAskingQuit = false;

  // Command line and preview (MainPreview.cpp).
  // F2: shows or hides the command-line window; with Sender == lv (a list's selection
  // changed while the window is visible) it refreshes and shows the window.
  void actShowCmdLineExecute(QObject *Sender);
  // F5: plays the selected row of the active list (the first row when none is selected)
  // with ffplay, beside the window; a preview asked for meanwhile replaces the one playing.
  void actPlayExecute();
  void btnPlayClick();
  // An item of the Play button's menu: plays from its percentage of the file.
  void StartFromPercent_Filters(QObject *Sender);
  // Stops a running preview (or one whose input is still being probed); nothing when none
  // plays.
  void ClosePreview();
  // Starts ffplay with the preview arguments of `ep`; throws EOSError when it cannot start.
  void StartPreview(const TEncodingParams &ep);
  // The process id of the running player; 0 when none plays.
  qint64 PreviewPid() const;
  int PreviewStartPercent = 0;       // 0..100: where the percentage menu starts the preview
  bool bPreviewFromPercent = false;  // the current preview was started from that menu

  // Start-up and timers.
  QSystemTrayIcon *ti = nullptr;
  QMenu *popTi = nullptr;
  QTimer *tmStart = nullptr;
  QTimer *tmExit = nullptr;
  QString VisualStyleName;
  QString ShortcutFileName;
  bool bFirstRun = true;

  // Actions (menu bar, tool bar, popups).
  QAction *actConvert = nullptr;
  QAction *actAddFiles = nullptr;
  QAction *actAddFolder = nullptr;
  QAction *actOpenCue = nullptr;
  QAction *actSaveBAT = nullptr;
  QAction *actShowOptions = nullptr;
  QAction *actMinimizeToTray = nullptr;
  QAction *actExit = nullptr;
  QAction *actRemoveChecked = nullptr;
  QAction *actEditCueTrack = nullptr;
  QAction *actCheckAll = nullptr;
  QAction *actInvertSelection = nullptr;
  QAction *actLoadFileList = nullptr;
  QAction *actSaveFileList = nullptr;
  QAction *actShowHideFileInfo = nullptr;
  QAction *actExploreDirectory = nullptr;
  QAction *actShowProgressWindow = nullptr;
  QAction *actLoadProfile = nullptr;
  QAction *actSaveProfile = nullptr;
  QAction *actSetDefaultEncoderSettings = nullptr;
  QAction *actPlay = nullptr;
  QAction *actShowCmdLine = nullptr;
  QAction *actShowHideFormErrors = nullptr;
  QAction *actGoToHomePage = nullptr;
  QAction *actAbout = nullptr;
  QAction *actBrowseOutDir = nullptr;
  QAction *actExploreOutDir = nullptr;
  QAction *actShowHideMainWindow = nullptr;
  QAction *actLoadSelectedProfile = nullptr;
  QList<QAction *> Actions;  // every action of the window

  QMenu *mnuFile = nullptr;
  QMenu *mnuFileList = nullptr;
  QMenu *mnuEncoder = nullptr;
  QMenu *mnuHelp = nullptr;
  QMenu *popLv = nullptr;
  // Items of popLv whose visibility depends on the page.
  QAction *popLvEditCueTrack = nullptr;
  QAction *popLvAddFiles = nullptr;
  QAction *popLvAddFolder = nullptr;
  QAction *popLvRemove = nullptr;
  QAction *popLvLoadFileList = nullptr;
  QAction *popLvSaveFileList = nullptr;
  QAction *popTiShowHide = nullptr;
  QAction *popTiExit = nullptr;

  // Tool bar.
  QToolBar *tbMain = nullptr;
  QToolButton *btnAdd = nullptr;
  QToolButton *btnAddFolder = nullptr;
  QToolButton *btnOpenCue = nullptr;
  QToolButton *btnRemove = nullptr;
  QToolButton *btnConvert = nullptr;
  QToolButton *btnFileInfo = nullptr;
  QToolButton *btnHomePage = nullptr;
  QToolButton *btnPlay = nullptr;
  QToolButton *btnAbout = nullptr;
  // The Play button's menu: start the preview at 0 %, 10 % ... 90 % (item data = percent).
  QMenu *popPreview_Filters = nullptr;

  // Pages, under the summary of the last run.
  TRunSummaryBar *pnRunSummary = nullptr;
  QSplitter *splMain = nullptr;
  QTabWidget *pcMain = nullptr;
  QWidget *tsFiles = nullptr;
  QWidget *tsCUE = nullptr;      // the page: it scrolls pnCuePage
  QWidget *pnCuePage = nullptr;  // the controls of the CUE page
  QTreeWidget *lv = nullptr;
  QTreeWidget *lvCue = nullptr;
  QToolButton *btnCueFileNamesPreview = nullptr;

  // The CUE Sheet page: a view of the track model, which holds the sheet, the user's edits and
  // check marks that a conversion uses.
  TCueTrackModel *CueTracks = nullptr;
  // The network the runs may use (AccurateRip); null: none.
  TFetcher *Fetcher = nullptr;
  QGroupBox *gbCueDiscInfo = nullptr;
  QLabel *lblCueFileDesc = nullptr;
  QLabel *lblCueFile = nullptr;  // path of the sheet
  QLabel *lblCueDiscInfo_AudioFile = nullptr;
  QLineEdit *edCueDiscInfo_AudioFile = nullptr;
  QLabel *lblCueAudioFileInfo = nullptr;  // codec, channels, rate, size, encoder
  QLabel *lblCueAudioFileNote = nullptr;  // which file was taken, where the sheet came from
  QLabel *lblCueEncoding = nullptr;
  QComboBox *cbCueEncoding = nullptr;  // "Automatic", then CueTextEncodings()
  QLabel *lblCueDiscInfo_Performer = nullptr;
  QLineEdit *edCueDiscInfo_Performer = nullptr;
  QLabel *lblCueDiscInfo_Title = nullptr;
  QLineEdit *edCueDiscInfo_Title = nullptr;
  QLabel *lblCueDiscInfo_Songwriter = nullptr;
  QLineEdit *edCueDiscInfo_Songwriter = nullptr;
  QLabel *lblCueDiscInfo_Genre = nullptr;
  QLineEdit *edCueDiscInfo_Genre = nullptr;
  QLabel *lblCueDiscInfo_Date = nullptr;
  QLineEdit *edCueDiscInfo_Date = nullptr;
  QLabel *lblCueDiscInfo_DiscID = nullptr;
  QLineEdit *edCueDiscInfo_DiscID = nullptr;
  QLabel *lblCueDiscInfo_Comment = nullptr;
  QLineEdit *edCueDiscInfo_Comment = nullptr;
  QLabel *lblCueDiscInfo_TracksDesc = nullptr;
  QLabel *lblCueDiscInfo_Tracks = nullptr;  // the track count
  QLabel *lblCueDiscInfo_DurationDesc = nullptr;
  QLabel *lblCueDiscInfo_Duration = nullptr;
  QWidget *pnCueBottom = nullptr;
  QCheckBox *chCueSaveM3u = nullptr;
  QLabel *lblCueGaps = nullptr;
  QComboBox *cbCueGaps = nullptr;  // item i is TCueGaps(i)
  QCheckBox *chCueHiddenTrack = nullptr;
  // The proof of a split, AccurateRip, stop on a rip-log mismatch.
  QCheckBox *chCueVerify = nullptr;
  QCheckBox *chCueAccurateRip = nullptr;
  QCheckBox *chCueStopOnMismatch = nullptr;
  QLabel *lblCueFileMask = nullptr;
  QComboBox *cbCueFileMask = nullptr;

  // Settings panels.
  TCategoryPanelGroup *cpg = nullptr;
  TCategoryPanel *cpOutput = nullptr;
  TCategoryPanel *cpProfile = nullptr;
  TCategoryPanel *cpAudio = nullptr;
  TCategoryPanel *cpAdditional = nullptr;
  QGroupBox *gbOutputDir = nullptr;
  QRadioButton *rbOutDirIsInDir = nullptr;
  QRadioButton *rbOutDir = nullptr;
  QLineEdit *edOutDir = nullptr;
  QToolButton *btnBrowseOutDir = nullptr;
  QLabel *lblIfOutputExists = nullptr;
  QComboBox *cbOutputExists = nullptr;
  TProfileComboBox *cbProfile = nullptr;
  QToolButton *btnLoadSelectedProfile = nullptr;
  QLabel *lblOutputFormat = nullptr;
  QComboBox *cbOutputFormat = nullptr;
  QLabel *lblBitrateMode = nullptr;
  QComboBox *cbBitrateMode = nullptr;
  QLabel *lblLamePreset = nullptr;
  QComboBox *cbPresets = nullptr;
  QLabel *lblAudioBitrate = nullptr;
  QComboBox *cbAudioBitrate = nullptr;
  QLabel *lblAudioKbps = nullptr;
  QToolButton *btnInfoAudioBitrates = nullptr;
  QLabel *lblAudioSampling = nullptr;
  QComboBox *cbAudioSampling = nullptr;
  QLabel *lblAudioHz = nullptr;
  QLabel *lblAudioChannels = nullptr;
  QComboBox *cbAudioChannels = nullptr;
  QLabel *lblAudioVolumeInfo = nullptr;
  QSlider *tbAudioVolume = nullptr;
  QLabel *lblAudioVolume = nullptr;
  QLabel *lblFlacCompression = nullptr;
  QSpinBox *udFlacCompression = nullptr;
  QLabel *lblOpusBitrate = nullptr;
  QSpinBox *udOpusBitrate = nullptr;
  QLabel *lblAacBitrate = nullptr;
  QSpinBox *udAacBitrate = nullptr;
  QLabel *lblReplayGain = nullptr;
  QComboBox *cbReplayGain = nullptr;
  QGroupBox *gbTimeRange = nullptr;
  QCheckBox *chTimeStart = nullptr;
  QSpinBox *udTimeStartH = nullptr;
  QSpinBox *udTimeStartM = nullptr;
  QSpinBox *udTimeStartS = nullptr;
  QSpinBox *udTimeStartMs = nullptr;
  QCheckBox *chTimeEnd = nullptr;
  QSpinBox *udTimeEndH = nullptr;
  QSpinBox *udTimeEndM = nullptr;
  QSpinBox *udTimeEndS = nullptr;
  QSpinBox *udTimeEndMs = nullptr;
  QList<QLabel *> lblTimeStart;  // Hours, Min., Sec., Millisec. of the start group
  QList<QLabel *> lblTimeEnd;
  QLabel *lblAfterConversion = nullptr;
  QComboBox *cbAfterConversion = nullptr;

  // Dialog state. The filters are "Caption|*.ext" texts built by SetLang.
  QString dlgOpenInitialDir;
  QString dlgOpenFilter;
  QString dlgOpenProfileFilter;
  QString dlgSaveProfileFilter;
  QString dlgOpenFileListFilter;
  QString dlgSaveFileListFilter;
  QString dlgSaveBATFilter;
  QString dlgOpenCueFilter;
  QString dlgSaveBATInitialDir;
  QString dlgFileListInitialDir;
  QString dlgOpenCueInitialDir;
  QString LastAddFolder;
  int FindFilesCounter = 0;

 protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dropEvent(QDropEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  void CreatePages();
  void CreateCuePage(QWidget *page);
  void CreateSettingsPanels();
  void CreateTray();
  // Runs the active list through a TConversionRun (into a script when `scriptFile` is set)
  // and shows the result.
  void RunConversion(const QString &scriptFile);
  // The page shows the track model after a sheet was opened or read again.
  void ShowCueSheet(const QHash<QString, TVideoFileInfo> &probed);
  // Probes `files` one after the other, then reads the sheet again with their lengths.
  void ProbeCueAudio(const QStringList &files);
  void ProbeNextCueAudio();
  // The CUE page waits for its probes: its controls are locked, the rest is usable.
  void SetCuePageBusy(bool busy);
  void FillCueList();
  void ShowCueTrack(int index);
  void ShowCueDisc();
  void StoreCueDisc();
  QStringList fArgs;
  TConversionRun *fRun = nullptr;  // the run going on
  bool fFillingList = false;       // rows are being added or changed in bulk
  bool fReportToStdErr = false;    // the command line is being read
  // Waiting for ShowInputProblems: the line naming file and reason, and the "listed in" part.
  QList<QPair<QString, QString>> fInputProblems;
  TProcessJob *fPreview = nullptr;  // the player running now
  // Probes the window starts, each beside the event loop.
  TWindowProbe *fInfoProbe = nullptr;     // the file information window's
  TWindowProbe *fPreviewProbe = nullptr;  // a preview's or the command-line view's input
  TWindowProbe *fCueProbe = nullptr;      // the audio files of the CUE sheet
  QStringList fCueProbeQueue;             // audio files of the sheet still to probe
  QHash<QString, TVideoFileInfo> fCueProbed;
  bool fFileInfoSelecting = false;  // F10 selects a first row and reports it itself
};

extern TFormMain *FormMain;

// Set while controls are filled by code; change handlers ignore those changes.
extern bool UpdatingControls;

// The warning shown when ffmpeg cannot be found.
void ShowFFmpegNotFound(QWidget *owner);

// A modal window with a read-only fixed-width text.
void ShowTextWindow(const QString &text, const QString &caption, int width, int height,
                    QWidget *owner = nullptr);

// Address of the product's home page.
QString HomePageUrl();
