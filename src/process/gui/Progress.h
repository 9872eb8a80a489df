#pragma once

#include <QDialog>
#include <functional>

#include "process/ProgressInfo.h"
#include "settings/AppParams.h"
#include "settings/ProgressSettings.h"

class QAction;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;
class TElidedLabel;

// The progress window of a conversion run (conversion/gui/RunWindows.h shows a run in it):
// one figure for the whole run (files done of all, and the share of the run's audio time),
// which the status line, the overall bar, the caption and the owner's title all show, and
// one row per running conversion, named by its output, with a bar of its own. The window
// keeps one height for the whole run. Abort asks the run to stop.
class TFormProgress : public QDialog {
  Q_OBJECT
 public:
  explicit TFormProgress(QWidget *parent = nullptr);
  ~TFormProgress() override;

  // Copies the language texts into the controls.
  void SetLang();
  // Width and "Close after conversion" from section PROGRESS of the settings file.
  void LoadSettings();
  // The window as the settings file keeps it.
  TProgressSettings Settings() const;
  // Colour of the rows' bars ($00BBGGRR).
  void SetPbColor(TColor color);

  // What became of a file.
  enum class TFileOutcome { Done, Failed, Skipped, Aborted };

  // A run of `files` files begins with `rows` rows for the conversions running at once
  // (at least one); the window takes the height they need and keeps it.
  void BeginRun(int files, int rows);
  // Row `row` shows a conversion that starts: its name (the output file, a track's title),
  // `tip` as its tooltip, an empty bar and "Please wait...".
  void BeginJob(int row, const QString &name, const QString &tip);
  // The progress of the conversion in row `row`: its bar and time, size and bit rate.
  void ShowJobProgress(int row, const TProgressValues &v, qint64 totalSeconds);
  // The result of the conversion in row `row`: the status in `statusColor` (a skipped file's
  // in the window's own colour), the bar full (in the error colour when the file failed), or
  // left where it was when the file was aborted. `tip` adds the whole reason of a failure.
  void ShowJobResult(int row, const QString &status, TFileOutcome outcome, TColor statusColor,
                     const QString &tip = QString());
  // The one figure of the whole run: `finished` files of `files`, `percent` of the run's
  // audio converted.
  void ShowOverall(int finished, int files, int percent);
  // At the end of a run: "3 converted, 1 failed, 0 skipped" in the status line, in the
  // window's own text colour, and the window's own caption.
  void ShowRunSummary(int converted, int failed, int skipped);
  // The run has ended: the captions are the window's own again.
  void EndRun();

  // While a run is shown: how Abort asks it to stop, and whether that was asked already.
  // Both empty: no run (Abort closes the window).
  void SetRunControl(std::function<void()> abort, std::function<bool()> abortRequested);
  bool Converting() const;

  // Abort (during a run) or close (afterwards).
  void actAbortExecute();

  // One row of a running conversion.
  struct TJobRow {
    TElidedLabel *Name = nullptr;
    QProgressBar *Bar = nullptr;
    TElidedLabel *Detail = nullptr;  // time, size, bit rate; the result afterwards
  };

  QWidget *pnMain = nullptr;
  QLabel *lblStatusDesc = nullptr;
  TElidedLabel *lblStatus = nullptr;
  QLabel *lblTotal = nullptr;
  QProgressBar *pbTotal = nullptr;
  QWidget *pnJobs = nullptr;  // the rows of the running conversions
  QList<TJobRow> JobRows;
  QCheckBox *chCloseAfterConversion = nullptr;
  QPushButton *btnAbort = nullptr;
  QAction *actAbort = nullptr;

  // Set by the owner: shows the progress in the owner's title (the text of the task bar),
  // and is told when the user asks to abort or close.
  std::function<void(const QString &title)> OnAppTitle;
  std::function<void()> OnAbortPressed;

 protected:
  void closeEvent(QCloseEvent *event) override;
  void showEvent(QShowEvent *event) override;
  // A visual style changes the controls' heights: the window's fixed height follows.
  void changeEvent(QEvent *event) override;

 private:
  void FitHeight();
  // The bar colour of a row, through the palette and, for a failed file under a visual
  // style, a style sheet of the bar's own.
  void ApplyBarColor(int row);
  TColor fBarColor = 0;
  QList<bool> fRowFailed;
  int fFinished = 0, fFiles = 0, fPercent = 0;
  bool fEnded = false;  // a run has ended: Abort reads "Close"
  bool fAsking = false;  // the close question is open
  std::function<void()> fAbortRun;
  std::function<bool()> fAbortRequested;
};

extern TFormProgress *FormProgress;

// Powers the computer off (through the replaceable platform function); false when refused.
bool ShutdownWindows();
