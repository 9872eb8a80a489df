#pragma once

#include <QDialog>
#include <functional>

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

  // The runner calls it after every emitted line (pID and OutputLine are not read).
  void conev(qint64 pID, const QString &OutputLine);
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
  QCheckBox *chCloseAfterConversion = nullptr;
  QPushButton *btnAbort = nullptr;
  QAction *actAbort = nullptr;
  QTimer *tmAbort = nullptr;

  // Set by the owner: shows the progress in the owner's title (the text of the task bar),
  // and is told when the user asks to abort or close.
  std::function<void(const QString &title)> OnAppTitle;
  std::function<void()> OnAbortPressed;

 protected:
  void closeEvent(QCloseEvent *event) override;
  void showEvent(QShowEvent *event) override;

 private:
  void ForcedAbortStep();
};

extern TFormProgress *FormProgress;

// Kills every child process of the program whose executable is `AppPath` (a name without a
// folder is taken relative to the current folder). True when at least one was killed.
bool TerminateApp(const QString &AppPath);

// Powers the computer off (through the replaceable platform function); false when refused.
bool ShutdownWindows();
