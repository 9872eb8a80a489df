#pragma once

#include <QDialog>
#include <QString>

class QAction;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// The error log: one numbered entry per failed file, kept in the memo `me`. The entries of
// the last runs stay, each run's under a heading of its own, until the user clears them.
class TFormErrors : public QDialog {
  Q_OBJECT
 public:
  explicit TFormErrors(QWidget *parent = nullptr);
  // Copies the language texts into the controls.
  void SetLang();

  // The runs whose entries the log keeps; an older run's entries go when a newer one adds
  // its first.
  static constexpr int KeptRuns = 10;

  // An empty log.
  void ClearErrors();
  // A run begins: its first entry comes under a heading with the date and time.
  void BeginRun();
  // Appends one entry: "Error # N" (N > 0 only), date and time, Text, 69 hyphens.
  void AddErrorLogEntry(const QString &Text, int Number);
  // The log's lines.
  QStringList LogLines() const;
  // Line of the log where the newest entry starts (-1: no entry); the window opens there.
  int NewestEntryLine() const { return fNewestEntry; }
  // Scrolls the newest entry's first line to the top of the memo.
  void ScrollToNewestEntry();

  // Shows the window beside `anchor` (the progress window) when that is visible, so the
  // two do not cover each other; otherwise where it was.
  void ShowBeside(const QWidget *anchor);

  void actClearLogExecute();
  void actSaveLogExecute();
  void actCloseExecute();

  QPlainTextEdit *me = nullptr;
  QWidget *JvPanel1 = nullptr;
  QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr;
  QAction *actClose = nullptr, *actSaveLog = nullptr, *actClearLog = nullptr, *actEsc = nullptr;
  // Save dialog settings (dlgSaveLog).
  QString SaveLogInitialDir;
  QString SaveLogFileName;
  QString SaveLogFilter;

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  bool fRunPending = false;  // the next entry opens a run's part of the log
  QList<int> fRunStarts;     // first line of each run's part, oldest first
  int fNewestEntry = -1;
};

extern TFormErrors *FormErrors;

// Top-left corner for a window of `size` next to `anchor` on `screen` (frame rectangles): to
// its right, else to its left, else below, else above, as near as it fits; when no side has
// room, the side with the most, kept on the screen.
QPoint PlaceBeside(const QRect &anchor, const QSize &size, const QRect &screen);
