#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "conversion/RunState.h"
#include "platform/Platform.h"
#include "process/ConRun.h"
#include "process/gui/Errors.h"
#include "process/gui/Progress.h"
#include "settings/AppParams.h"
#include "ui/AppStrings.h"
#include "ui/gui/Dialogs.h"
#include "ui/gui/ElidedLabel.h"
#include "util/IniFile.h"

namespace {

class ProgressWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!AppStrings) AppStrings = new TAppStrings;
    AppParams = TAppParams();
    bConverting = bAbortRequested = bAbortForced = false;
    ConsoleOutput.clear();
    form = new TFormProgress;
  }
  void TearDown() override {
    delete form;
    bConverting = bAbortRequested = bAbortForced = false;
  }
  TFormProgress *form = nullptr;
};

}  // namespace

TEST_F(ProgressWindow, ProgressLineUpdatesTheDisplay) {
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Conversion"));
  EXPECT_EQ(form->lblStatusDesc->text(), QStringLiteral("Status:"));
  CurrentFileNo = 3;
  FilesToConvert = 10;
  CurrentFileSeconds = 200;
  // The runner hands over one line at a time; each is parsed when it comes.
  form->conev(1, QStringLiteral("Press [q] to stop, [?] for help"));
  form->conev(1, QStringLiteral("size=    1234kB time=00:01:05.43 bitrate= 154.5kbits/s"));
  EXPECT_EQ(form->pbFile->value(), 32);
  EXPECT_EQ(form->lblSize->text(), QStringLiteral("1.21 MB"));
  EXPECT_EQ(form->lblBitrate->text(), QStringLiteral("154.5 kbits/s"));
  EXPECT_EQ(form->lblTime->text(), QStringLiteral("00:01:05.43 / 00:03:20"));
  EXPECT_EQ(form->lblStatus->text(),
            QStringLiteral("Converting file: 3 / 10  ::::  Complete: 32 %"));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Progress: 32% (3 / 10)"));

  // Warnings between progress lines: the latest progress line wins.
  for (int i = 0; i < 50; ++i) form->conev(1, QStringLiteral("[mp3 @ 0x1] warning"));
  form->conev(1, QStringLiteral("size=    2048kB time=00:02:00.00 bitrate= 139.8kbits/s"));
  EXPECT_EQ(form->pbFile->value(), 60);
  EXPECT_EQ(form->lblTime->text(), QStringLiteral("00:02:00.00 / 00:03:20"));

  // Unknown length: bar, status and caption stay; the time shows without a total.
  form->pbFile->setValue(0);
  CurrentFileSeconds = 0;
  form->conev(1, QStringLiteral("size=    2100kB time=00:02:05.00 bitrate= 139.8kbits/s"));
  EXPECT_EQ(form->pbFile->value(), 0);
  EXPECT_EQ(form->lblTime->text(), QStringLiteral("00:02:05.00 / "));

  // A "Multiple frames" line leaves the display as it is for the rest of that child's run.
  CurrentFileSeconds = 200;
  form->conev(1, QStringLiteral("Multiple frames in a packet from stream 0"));
  form->conev(1, QStringLiteral("size=    2200kB time=00:02:30.00 bitrate= 139.8kbits/s"));
  EXPECT_EQ(form->pbFile->value(), 0);
  // The next child starts afresh.
  form->conev(2, QStringLiteral("size=    10kB time=00:00:20.00 bitrate= 139.8kbits/s"));
  EXPECT_EQ(form->pbFile->value(), 10);
}

TEST_F(ProgressWindow, AbortAsksOnceAndClosesWhenIdle) {
  form->show();
  form->actAbortExecute();  // no batch: the window closes
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(bAbortRequested);

  bConverting = true;
  form->actAbortExecute();
  EXPECT_TRUE(bAbortRequested);
  EXPECT_TRUE(form->tmAbort->isActive());
  form->tmAbort->stop();
  form->actAbortExecute();  // the second press does nothing
  EXPECT_FALSE(form->tmAbort->isActive());
  form->tmAbortTimer();
  EXPECT_TRUE(bAbortForced);
}

// The driver renames the action after a run; the button the user clicks must say so too.
TEST_F(ProgressWindow, AbortButtonShowsItsActionCaption) {
  EXPECT_EQ(form->btnAbort->text(), QStringLiteral("Abort"));
  form->actAbort->setText(AppStrings->Main.Close);
  EXPECT_EQ(form->btnAbort->text(), QStringLiteral("Close"));
  form->actAbort->setText(AppStrings->Main.Abort);
  EXPECT_EQ(form->btnAbort->text(), QStringLiteral("Abort"));
}

// A hung ffmpeg that ignores "q" and prints nothing is still terminated once the grace period
// has passed, so the batch can end.
TEST_F(ProgressWindow, ForcedAbortEndsASilentHungFFmpeg) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("never.wav"));
  ASSERT_EQ(QProcess::execute(QStringLiteral("mkfifo"), {fifo}), 0);
  AppParams.ffmpeg = testsupport::FFmpeg();
  EXPECT_FALSE(TerminateApp(AppParams.ffmpeg));  // no such child yet

  bConverting = true;
  int lines = 0;
  QTimer::singleShot(100, form, [this] { form->actAbortExecute(); });
  // The form's handlers are installed; count lines on top of them.
  SetConsoleLineHandler([&lines, this](qint64 p, const QString &l) {
    ++lines;
    form->conev(p, l);
  });
  // -nostdin: "q" is ignored; the FIFO never opens, so nothing is printed.
  const quint32 code =
      RunConsole(AppParams.ffmpeg,
                 {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("quiet"),
                  QStringLiteral("-i"), fifo, dir.filePath(QStringLiteral("out.wav"))},
                 &ConsoleOutput);
  EXPECT_TRUE(bAbortRequested);
  EXPECT_TRUE(bAbortForced);
  EXPECT_EQ(code, 137u);  // SIGKILL
  EXPECT_EQ(lines, 1);    // only the end-of-run line
}

TEST_F(ProgressWindow, SettingsColourAndShutdown) {
  QTemporaryDir dir;
  AppParams.IniName = dir.filePath(QStringLiteral("Velmora.ini"));
  ASSERT_TRUE(testsupport::WriteFile(AppParams.IniName,
                                     "[PROGRESS]\r\nWidth=800\r\nCloseAfterConversion=0\r\n"));
  form->LoadSettings();
  EXPECT_EQ(form->width(), 800);
  EXPECT_FALSE(form->chCloseAfterConversion->isChecked());

  form->SetPbColor(0x0000FF00);  // $00BBGGRR: green
  EXPECT_EQ(form->pbFile->palette().color(QPalette::Highlight), QColor(0, 255, 0));

  int calls = 0;
  platform::SetPowerOffFunction([&calls] {
    ++calls;
    return false;
  });
  EXPECT_FALSE(ShutdownWindows());
  EXPECT_EQ(calls, 1);
  platform::SetPowerOffFunction([] { return false; });
}

TEST(ErrorsWindow, EntriesNumberingClearAndSave) {
  if (!AppStrings) AppStrings = new TAppStrings;
  TTestDialogs *d = InstallTestDialogs();
  TFormErrors form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Errors"));
  EXPECT_EQ(form.BitBtn2->text(), QStringLiteral("Clear log"));

  ErrorCount = 5;
  form.ClearErrors();
  EXPECT_EQ(ErrorCount, 0);
  ConsoleOutput = {QStringLiteral("ffmpeg version 5.1"), QString(),
                   QStringLiteral("in.ape: No such file or directory")};
  FilterConsoleOutput();
  form.AddErrorLogEntry(
      QStringLiteral("ExitCode: 1\r\n") + ConsoleOutput.join(QStringLiteral("\r\n")), ++ErrorCount);
  QStringList log = form.LogLines();
  ASSERT_EQ(log.size(), 6);
  EXPECT_EQ(log[0], QStringLiteral("Error # 1"));
  EXPECT_EQ(log[4], QStringLiteral("in.ape: No such file or directory"));

  // Clearing the log keeps the numbering of the batch.
  form.actClearLogExecute();
  form.AddErrorLogEntry(QStringLiteral("ExitCode: 2"), ++ErrorCount);
  log = form.LogLines();
  EXPECT_EQ(log[0], QStringLiteral("Error # 2"));

  QTemporaryDir dir;
  d->saveAnswer = dir.filePath(QStringLiteral("Velmora_Errors.log"));
  form.actSaveLogExecute();
  const QByteArray saved = testsupport::ReadFile(d->saveAnswer);
  EXPECT_TRUE(saved.startsWith("Error # 2\r\n----------\r\nDate & Time: "));
  EXPECT_TRUE(saved.endsWith(QByteArray(QByteArray(69, '-') + "\r\n")));
  EXPECT_EQ(form.LogLines(), log);  // saving does not clear

  // A file that cannot be written: a message, the log unchanged.
  d->saveAnswer = dir.filePath(QStringLiteral("no/such/folder/x.log"));
  form.actSaveLogExecute();
  EXPECT_EQ(d->messages.size(), 1);
  EXPECT_EQ(form.LogLines(), log);
  SetDialogService(MakeHeadlessDialogService());
}

// Both windows belong to their owner (above it, not above other programs), and the error log
// opens beside the progress window instead of over it.
TEST(RunWindows, TransientToTheirOwnerAndSideBySide) {
  if (!AppStrings) AppStrings = new TAppStrings;
  QWidget owner;
  owner.resize(900, 600);
  owner.show();
  TFormProgress progress(&owner);
  TFormErrors errors(&owner);
  progress.show();
  errors.ShowBeside(&progress);
  for (QWidget *w : {static_cast<QWidget *>(&progress), static_cast<QWidget *>(&errors)}) {
    EXPECT_FALSE(w->windowFlags() & Qt::WindowStaysOnTopHint) << w->objectName().toStdString();
    ASSERT_NE(w->windowHandle(), nullptr);
    EXPECT_EQ(w->windowHandle()->transientParent(), owner.windowHandle());
  }
  const QRect area = progress.screen()->availableGeometry();
  if (area.width() >= progress.frameGeometry().width() + errors.frameGeometry().width() + 8) {
    EXPECT_FALSE(errors.frameGeometry().intersects(progress.frameGeometry()));
  }
}

TEST(RunWindows, PlaceBesideTakesTheFirstSideWithRoom) {
  const QRect screen(0, 0, 1920, 1080);
  const QSize size(673, 360);
  struct TCase {
    QRect anchor;
    QPoint expected;
  } cases[] = {
      {QRect(600, 400, 600, 250), QPoint(1208, 400)},  // right of it
      {QRect(1300, 400, 600, 250), QPoint(619, 400)},  // no room on the right: left
      {QRect(0, 100, 1920, 250), QPoint(0, 358)},      // full width: below
      {QRect(0, 800, 1920, 250), QPoint(0, 432)},      // at the bottom: above
      {QRect(1500, 900, 600, 250), QPoint(819, 720)},  // right edge, low: left, kept on screen
  };
  for (const TCase &c : cases) {
    const QPoint p = PlaceBeside(c.anchor, size, screen);
    EXPECT_EQ(p, c.expected) << c.anchor.x() << "," << c.anchor.y();
    EXPECT_TRUE(screen.contains(QRect(p, size)));
    EXPECT_FALSE(QRect(p, size).intersects(c.anchor));
  }
  // No side has room: the window stays on the screen.
  const QPoint p = PlaceBeside(screen, size, screen);
  EXPECT_TRUE(screen.contains(QRect(p, size)));
}

// Long paths are cut in the middle: the start of the folder and the file name stay.
TEST_F(ProgressWindow, LongPathsAreElidedInTheMiddle) {
  const QString path = QStringLiteral("/home/user/Music/") + QString(40, QLatin1Char('x')) +
                       QStringLiteral("/") + QString(60, QLatin1Char('y')) +
                       QStringLiteral("/01. The Last Track.ape");
  form->BeginFile(path, path, 1, 1, AppParams.ColorProgressDark);
  form->show();
  form->resize(600, form->height());
  QCoreApplication::processEvents();
  const auto *label = qobject_cast<TElidedLabel *>(form->lblInputFile);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), path);
  const QString shown = label->ShownText();
  EXPECT_NE(shown, path);
  EXPECT_TRUE(shown.startsWith(QStringLiteral("/home/user/"))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("The Last Track.ape"))) << shown.toStdString();
}
