#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>

#include <gtest/gtest.h>

#include "ui/gui/Dialogs.h"

// A dialog service for widget tests: answers every box and dialog at once, remembers what it
// was asked, and gives the answers a test queued (or the standing answer when none is queued).
class TTestDialogs : public TDialogService {
 public:
  QStringList messages;     // texts of the message boxes, in order
  QStringList modalTitles;  // captions of the modal windows shown
  QStringList modalTexts;   // the text of each modal text window (empty for other windows)
  int modals = 0;

  // Buttons the next message boxes answer with (Ok when none is queued).
  // Buttons the next message boxes answer with, in order; Ok once the queue is empty.
  std::deque<QMessageBox::StandardButton> messageAnswers;
  std::deque<QStringList> openAnswers;
  QStringList openAnswer;
  std::deque<QString> saveAnswers;
  QString saveAnswer;
  std::deque<QString> dirAnswers;

  QMessageBox::StandardButton Message(QWidget *owner, const QString &text, QMessageBox::Icon icon,
                                      QMessageBox::StandardButtons buttons,
                                      QMessageBox::StandardButton defaultButton) override;
  QStringList OpenFileNames(QWidget *owner, const QString &caption, const QString &dir,
                            const QString &filter, bool multiple) override;
  QString SaveFileName(QWidget *owner, const QString &caption, const QString &dir,
                       const QString &filter, const QString &defaultSuffix) override;
  QString ExistingDirectory(QWidget *owner, const QString &caption, const QString &dir) override;
  int ExecModal(QDialog *dialog) override;
};

// Makes a fresh TTestDialogs the program's dialog service; the service owns it.
TTestDialogs *InstallTestDialogs();

class TFormMain;
struct TCueTrack;

// Lets the event loop run until the probes the window started (file information, a
// preview's start, the CUE page's audio files) have brought their results (at most a
// minute); false when they have not.
bool WaitForProbes(TFormMain *M);

// A track of the CUE page as a test gives it: number, texts and times as the list shows them
// (ffmpeg gets the times as they stand), checked.
TCueTrack TestCueTrack(const QString &no, const QString &title, const QString &performer,
                       const QString &start, const QString &end, const QString &duration,
                       const QString &audioFile);

// A fresh set of windows for each test, with a TTestDialogs service and a temporary folder
// (its "program" subfolder is the windows' program folder).
class TMainWindowFixture : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  TTestDialogs *dialogs = nullptr;
  TFormMain *M = nullptr;

  void SetUp() override;
  void TearDown() override;
  // A path inside the temporary folder.
  QString P(const QString &name) const;
  // Writes `bytes` to the file `name` of the temporary folder and returns its path.
  QString Make(const QString &name, const QByteArray &bytes = "x");
  // The file list as "No:File" texts, top to bottom.
  QStringList Names() const;
};

// A program folder of its own inside `parent` (the executable with lang/, data/, styles/),
// so that a test's runs read and write their own settings file. Returns the executable.
QString PrivateProgram(const QString &parent);

// Runs the built executable (or `program`) as its own process without a display (no
// DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM) in `workDir` (empty: inherited). Returns its
// exit code, -1 when it crashed or did not end in time; `err` takes its standard error.
// The windows over a program folder of the test's own (`app`, with the shipped language
// files in lang/) and a TTestDialogs service; a test starts them itself, after it has put
// what it needs into the folder.
class TProgramFolderFixture : public ::testing::Test {
 protected:
  QTemporaryDir app;
  TTestDialogs *dialogs = nullptr;
  TFormMain *M = nullptr;

  void SetUp() override;
  void TearDown() override;
  // A path inside the program folder, and its settings file.
  QString Path(const QString &rel) const;
  QString Ini() const;
  void Start(const QStringList &args = {});
  // Closes the program as the user does and starts it anew.
  void Restart();
};

// Runs the built executable as its own process without a display (no DISPLAY,
// WAYLAND_DISPLAY or QT_QPA_PLATFORM) in `workDir` (empty: inherited). Returns its exit
// code, -1 when it crashed or did not end in time; `err` takes its standard error.
int RunVelmoraHeadless(const QStringList &args, const QString &workDir = QString(),
                       QString *err = nullptr, const QString &program = QString());

// The same, started without waiting: the caller ends it.
class QProcess;
void StartVelmoraHeadless(QProcess &process, const QStringList &args, const QString &workDir,
                          const QString &program = QString());
