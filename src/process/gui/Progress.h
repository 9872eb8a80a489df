#pragma once

#include <QDialog>
#include <functional>

#include "process/ProgressInfo.h"
#include "settings/AppParams.h"

class QAction;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

// The progress window of a running batch. Its conev is the console runner's line handler:
// it keeps the interface alive while a child runs and shows ffmpeg's progress.
class TFormProgress : public QDialog {
  Q_OBJECT
 public:
  explicit TFormProgress(QWidget *parent = nullptr);
  ~TFormProgress() override;

  // Copies the language texts into the controls.
  void SetLang();
  // Width and "Close after conversion" from section PROGRESS of the settings file.
  void LoadSettings();
  // Colour of the progress bar ($00BBGGRR).
  void SetPbColor(TColor color);

  // What became of a file.
  enum class TFileOutcome { Done, Failed, Skipped, Aborted };
  // A file takes the labels: its input and output, "Please wait...", an empty bar in the
  // colour of `barColor`, no time, size or bit rate, and 0 % in the captions.
  void BeginFile(const QString &input, const QString &output, int fileNo, int files,
                 TColor barColor);
  // The shown file's result: its status in `statusColor` (a skipped file's in the window's
  // own colour); the bar full (in the error colour
  // when the file failed), or left where it was when the file was aborted.
  void ShowFileResult(const QString &output, const QString &status, TFileOutcome outcome,
                      TColor statusColor);
  // The overall bar: files finished (converted, failed or skipped) of the files to convert.
  void ShowFilesFinished(int finished, int files);
  // At the end of a run: "3 converted, 1 failed, 0 skipped" in the status line, in the
  // window's own text colour, and the window's own caption.
  void ShowRunSummary(int converted, int failed, int skipped);
  // The run has ended: the captions are the window's own again.
  void EndRun();

  // The runner calls it after every emitted line of a child. Only the new line is parsed; the
  // latest progress line of the child `pID` wins.
  void conev(qint64 pID, const QString &OutputLine);
  // Shows the progress of the current file `fileNo` of `files` (bar, status, captions, time,
  // size and bit rate).
  void ShowProgress(const TProgressValues &v, qint64 totalSeconds, int fileNo, int files);
  // The progress of the whole run, 0..100 (finished files and the running ones' progress):
  // it leads the owner's title.
  void ShowTotalProgress(int percent);
  // One line per running conversion; none hides the area.
  void ShowRunningJobs(const QStringList &lines);
  // Called while the child prints nothing: events are processed and a forced abort is
  // carried out, so a silent, hung ffmpeg cannot keep the batch from ending.
  void ConsoleIdle();

  // Abort (during a batch) or close (afterwards).
  void actAbortExecute();
  void tmAbortTimer();

  QWidget *pnMain = nullptr;
  QLabel *lblStatusDesc = nullptr, *lblStatus = nullptr;
  QLabel *lblInputFileDesc = nullptr, *lblInputFile = nullptr;
  QLabel *lblOutputFileDesc = nullptr, *lblOutputFile = nullptr;
  QLabel *lblTimeDesc = nullptr, *lblTime = nullptr;
  QLabel *lblSizeDesc = nullptr, *lblSize = nullptr;
  QLabel *lblBitrateDesc = nullptr, *lblBitrate = nullptr;
  QLabel *lblProgress = nullptr;
  QProgressBar *pbFile = nullptr;
  QLabel *lblTotal = nullptr;
  QProgressBar *pbTotal = nullptr;
  QWidget *pnJobs = nullptr;  // the lines of the running conversions
  QList<QLabel *> lblRunningJobs;
  QCheckBox *chCloseAfterConversion = nullptr;
  QPushButton *btnAbort = nullptr;
  QAction *actAbort = nullptr;
  QTimer *tmAbort = nullptr;

  // Set by the owner: shows the progress in the owner's title (the text of the task bar),
  // and is told when the user asks to abort or close.
  std::function<void(const QString &title)> OnAppTitle;
  std::function<void()> OnAbortPressed;
  // Set by the owner while a conversion run is going on: asks it to stop every child.
  std::function<void()> OnAbortRun;

 protected:
  void closeEvent(QCloseEvent *event) override;
  void showEvent(QShowEvent *event) override;
  // A visual style changes the controls' heights: the window's fixed height follows.
  void changeEvent(QEvent *event) override;

 private:
  void ForcedAbortStep();
  void FitHeight();
  // The window caption and the owner's title for the shown file and the whole run.
  void ShowTitles();
  // The file bar's colour, through the palette and, for a failed file under a visual style,
  // a style sheet of the bar's own.
  void ApplyBarColor();
  TColor fBarColor = 0;
  bool fBarFailed = false;
  int fFileNo = 0, fFiles = 0, fFilePercent = 0, fTotalPercent = 0;
  bool fAsking = false;       // the close question is open
  TProgressTracker fTracker;  // the child conev is reading
  qint64 fTrackedPid = 0;
  int fShownJobLines = 0;
};

extern TFormProgress *FormProgress;

// Kills every child process of the program whose executable is `AppPath` (a name without a
// folder is taken relative to the current folder). True when at least one was killed.
bool TerminateApp(const QString &AppPath);

// Powers the computer off (through the replaceable platform function); false when refused.
bool ShutdownWindows();
