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
#include "platform/Platform.h"
#include "process/ErrorLog.h"
#include "process/ProgressInfo.h"
#include "process/gui/Errors.h"
#include "process/gui/Progress.h"
#include "settings/AppParams.h"
#include "ui/AppStrings.h"
#include "ui/gui/Dialogs.h"
#include "ui/gui/ElidedLabel.h"
#include "ui/gui/WindowPlacement.h"
#include "util/IniFile.h"

namespace {

class ProgressWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!AppStrings) AppStrings = new TAppStrings;
    AppParams = TAppParams();
    form = new TFormProgress;
  }
  void TearDown() override { delete form; }
  TFormProgress *form = nullptr;
};

}  // namespace

TEST_F(ProgressWindow, ProgressLineUpdatesTheDisplay) {
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Conversion"));
  EXPECT_EQ(form->lblStatusDesc->text(), QStringLiteral("Status:"));
  QString ownerTitle;
  form->OnAppTitle = [&ownerTitle](const QString &t) { ownerTitle = t; };
  form->BeginRun(10, 2);
  form->BeginJob(1, QStringLiteral("03. Third.mp3"), QStringLiteral("/in/03. Third.ape"));
  const TFormProgress::TJobRow &row = form->JobRows.at(1);
  EXPECT_EQ(row.Name->text(), QStringLiteral("03. Third.mp3"));
  EXPECT_EQ(row.Detail->text(), QStringLiteral("Please wait..."));
  // The engine hands over one line at a time; each is parsed when it comes, and the row
  // shows the latest values of its file.
  TProgressTracker tracker;
  qint64 total = 200;
  auto feed = [&](const QString &line) {
    tracker.Feed(line);
    form->ShowJobProgress(1, tracker.Values(), total);
  };
  feed(QStringLiteral("Press [q] to stop, [?] for help"));
  feed(QStringLiteral("size=    1234kB time=00:01:05.43 bitrate= 154.5kbits/s"));
  EXPECT_EQ(row.Bar->value(), 32);
  EXPECT_EQ(row.Detail->text(), QStringLiteral("00:01:05.43 / 00:03:20"));
  EXPECT_EQ(row.Detail->toolTip(), QStringLiteral("1.21 MB  ::::  154.5 kbits/s"));

  // Warnings between progress lines: the latest progress line wins.
  for (int i = 0; i < 50; ++i) feed(QStringLiteral("[mp3 @ 0x1] warning"));
  feed(QStringLiteral("size=    2048kB time=00:02:00.00 bitrate= 139.8kbits/s"));
  EXPECT_EQ(row.Bar->value(), 60);
  EXPECT_EQ(row.Detail->text(), QStringLiteral("00:02:00.00 / 00:03:20"));

  // Unknown length: the bar stays; the time shows without a total.
  row.Bar->setValue(0);
  total = 0;
  feed(QStringLiteral("size=    2100kB time=00:02:05.00 bitrate= 139.8kbits/s"));
  EXPECT_EQ(row.Bar->value(), 0);
  EXPECT_EQ(row.Detail->text(), QStringLiteral("00:02:05.00 / "));

  // A "Multiple frames" line leaves the display as it is for the rest of that child's run.
  total = 200;
  feed(QStringLiteral("Multiple frames in a packet from stream 0"));
  feed(QStringLiteral("size=    2200kB time=00:02:30.00 bitrate= 139.8kbits/s"));
  EXPECT_EQ(row.Bar->value(), 0);
  // The next child starts afresh.
  tracker = TProgressTracker();
  feed(QStringLiteral("size=    10kB time=00:00:20.00 bitrate= 139.8kbits/s"));
  EXPECT_EQ(row.Bar->value(), 10);

  // A row's progress is its own; the run's one figure is the same everywhere it shows.
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Conversion"));
  form->ShowOverall(2, 10, 45);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Progress: 45% (2 / 10)"));
  EXPECT_EQ(ownerTitle, QStringLiteral("2 / 10  ::::  45% Velmora 1.0"));
  EXPECT_EQ(form->lblStatus->text(), QStringLiteral("Files done: 2 / 10  ::::  Complete: 45 %"));
  EXPECT_EQ(form->pbTotal->value(), 45);
  EXPECT_EQ(form->pbTotal->text(), QStringLiteral("45 %  (2 / 10)"));
}

// The window keeps one height through a run, however many conversions run at a moment; a
// run with more at once gets its rows from the start.
TEST_F(ProgressWindow, OneHeightForTheWholeRun) {
  form->show();
  form->BeginRun(12, 4);
  QCoreApplication::processEvents();
  const int height = form->height();
  EXPECT_EQ(form->minimumHeight(), form->maximumHeight());
  for (int r = 0; r < 4; ++r)
    form->BeginJob(r, QStringLiteral("%1.mp3").arg(r), QString());
  form->ShowJobResult(2, QStringLiteral("Done"), TFormProgress::TFileOutcome::Done, 0);
  form->ShowOverall(1, 12, 20);
  QCoreApplication::processEvents();
  EXPECT_EQ(form->height(), height);
  form->BeginRun(3, 1);
  QCoreApplication::processEvents();
  EXPECT_LT(form->height(), height);
}

// Abort asks the run shown to stop, once; without a run it closes the window.
TEST_F(ProgressWindow, AbortAsksOnceAndClosesWhenIdle) {
  form->show();
  form->actAbortExecute();  // no run: the window closes
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(form->Converting());

  int aborts = 0;
  form->SetRunControl([&aborts] { ++aborts; }, [&aborts] { return aborts > 0; });
  EXPECT_TRUE(form->Converting());
  form->show();
  form->actAbortExecute();
  EXPECT_EQ(aborts, 1);
  form->actAbortExecute();  // the second press does nothing
  EXPECT_EQ(aborts, 1);
  EXPECT_TRUE(form->isVisible());
  form->SetRunControl({}, {});
  EXPECT_FALSE(form->Converting());
}

// The driver renames the action after a run; the button the user clicks must say so too.
TEST_F(ProgressWindow, AbortButtonShowsItsActionCaption) {
  EXPECT_EQ(form->btnAbort->text(), QStringLiteral("Abort"));
  form->actAbort->setText(AppStrings->Main.Close);
  EXPECT_EQ(form->btnAbort->text(), QStringLiteral("Close"));
  form->actAbort->setText(AppStrings->Main.Abort);
  EXPECT_EQ(form->btnAbort->text(), QStringLiteral("Abort"));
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
  EXPECT_EQ(form->JobRows.at(0).Bar->palette().color(QPalette::Highlight), QColor(0, 255, 0));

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

  form.AddErrorLogEntry(QStringLiteral("ExitCode: 9"), 9);
  form.ClearErrors();
  EXPECT_TRUE(form.LogLines().isEmpty());
  QStringList console = {QStringLiteral("ffmpeg version 5.1"), QString(),
                         QStringLiteral("in.ape: No such file or directory")};
  FilterConsoleOutput(console);
  form.BeginRun();
  form.AddErrorLogEntry(QStringLiteral("ExitCode: 1\r\n") + console.join(QStringLiteral("\r\n")),
                        1);
  QStringList log = form.LogLines();
  // A run's entries come under a heading with its date and time.
  ASSERT_EQ(log.size(), 7);
  EXPECT_TRUE(log[0].startsWith(QStringLiteral("===== Conversion of "))) << log[0].toStdString();
  EXPECT_EQ(log[1], QStringLiteral("Error # 1"));
  EXPECT_EQ(log[5], QStringLiteral("in.ape: No such file or directory"));
  EXPECT_EQ(form.NewestEntryLine(), 1);

  // The next run's entries follow under their own heading; the earlier ones stay.
  form.BeginRun();
  form.AddErrorLogEntry(QStringLiteral("ExitCode: 2"), 1);
  log = form.LogLines();
  EXPECT_EQ(log.filter(QStringLiteral("===== Conversion of ")).size(), 2);
  EXPECT_EQ(log.filter(QStringLiteral("Error # 1")).size(), 2);
  EXPECT_EQ(log.value(form.NewestEntryLine()), QStringLiteral("Error # 1"));
  EXPECT_GT(form.NewestEntryLine(), 7);

  // Only the last runs are kept: the oldest run's entries go first.
  for (int run = 0; run < TFormErrors::KeptRuns; ++run) {
    form.BeginRun();
    form.AddErrorLogEntry(QStringLiteral("ExitCode: %1").arg(100 + run), 1);
  }
  log = form.LogLines();
  EXPECT_EQ(log.filter(QStringLiteral("===== Conversion of ")).size(), TFormErrors::KeptRuns);
  EXPECT_FALSE(log.contains(QStringLiteral("ExitCode: 2")));
  EXPECT_TRUE(log.contains(QStringLiteral("ExitCode: 100")));
  EXPECT_EQ(log.value(form.NewestEntryLine() + 3), QStringLiteral("ExitCode: 109"));

  // Clearing empties the log; the numbering is the run's.
  form.actClearLogExecute();
  EXPECT_TRUE(form.LogLines().isEmpty());
  form.AddErrorLogEntry(QStringLiteral("ExitCode: 2"), 2);
  log = form.LogLines();
  EXPECT_EQ(log[1], QStringLiteral("Error # 2"));

  QTemporaryDir dir;
  d->saveAnswer = dir.filePath(QStringLiteral("Velmora_Errors.log"));
  form.actSaveLogExecute();
  const QByteArray saved = testsupport::ReadFile(d->saveAnswer);
  EXPECT_TRUE(saved.startsWith("===== Conversion of ")) << saved.left(40).toStdString();
  EXPECT_TRUE(saved.contains("\r\nError # 2\r\n----------\r\nDate & Time: "));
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

// Tool windows open beside the main window, not over it nor over each other; with no room
// left beside it (a maximised window) in a corner on its right, where the settings are.
TEST(RunWindows, ToolWindowsOpenBesideTheOwnerAndEachOther) {
  const QRect screen(0, 0, 1920, 1080);
  const QSize size(600, 300);
  const QRect owner(100, 100, 900, 600);
  struct TCase {
    QRect owner;
    QList<QRect> others;
    QPoint expected;
  } cases[] = {
      {owner, {}, QPoint(1008, 100)},                              // right of the owner
      {QRect(1000, 100, 900, 600), {}, QPoint(392, 100)},          // no room right: left
      {owner, {QRect(1008, 100, 600, 300)}, QPoint(100, 708)},     // right taken: below
      {owner, {QRect(1008, 100, 600, 300), QRect(100, 708, 600, 300)},
       QPoint(1008, 408)},                                         // below the other one
      {screen, {}, QPoint(1320, 780)},                             // maximised: bottom right
      {screen, {QRect(1320, 780, 600, 300)}, QPoint(1320, 0)},     // that taken: top right
  };
  for (const TCase &c : cases) {
    const QPoint p = PlaceToolWindow(c.owner, size, screen, c.others);
    EXPECT_EQ(p, c.expected) << c.owner.x() << "," << c.others.size();
    EXPECT_TRUE(screen.contains(QRect(p, size)));
    for (const QRect &o : c.others) EXPECT_FALSE(QRect(p, size).intersects(o));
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

// A long name is cut in the middle: its start and its end stay.
TEST_F(ProgressWindow, LongNamesAreElidedInTheMiddle) {
  const QString name = QStringLiteral("01. ") + QString(80, QLatin1Char('x')) +
                       QStringLiteral(" The Last Track.mp3");
  form->BeginRun(1, 1);
  form->BeginJob(0, name, QString());
  form->show();
  form->resize(600, form->height());
  QCoreApplication::processEvents();
  const TElidedLabel *label = form->JobRows.at(0).Name;
  EXPECT_EQ(label->text(), name);
  const QString shown = label->ShownText();
  EXPECT_NE(shown, name);
  EXPECT_TRUE(shown.startsWith(QStringLiteral("01. x"))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("Track.mp3"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
}
