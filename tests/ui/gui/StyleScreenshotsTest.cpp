/*
 * Fills the program's windows once with made-up data and saves a picture of each one under each
 * visual style. The language, style and profile files are first copied to a temporary folder that
 * stands in for the program folder, then the forms are created and filled. One loop then switches
 * the style on the living windows, so the same data appears in each set of pictures. The forms,
 * the folder override and the dialog service are global, so the end of the test puts them back for
 * tests that run later in the same process.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "app/gui/About.h"
#include "app/gui/Application.h"
#include "app/gui/CategoryPanel.h"
#include "app/gui/Main.h"
#include "app/gui/ProfileBox.h"
#include "conversion/gui/CmdLine.h"
#include "cue/gui/CueTracks.h"
#include "media/gui/FileInfo.h"
#include "process/gui/Errors.h"
#include "process/ProgressInfo.h"
#include "process/gui/Progress.h"
#include "settings/AppParams.h"
#include "ui/VisualStyles.h"
#include "ui/gui/Options.h"

// Not a check: with VELMORA_SCREENSHOT_DIR=folder, saves every window of the program in the
// system style and in each shipped style ("<style>-<window>.png"), filled with sample rows, for
// a look at the styles.
TEST(StyleScreenshots, EveryWindowInEveryStyle) {
  const QString out = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");
  // GTEST_SKIP leaves the test body here, before any global is touched, so a skipped run needs no
  // clean-up.
  if (out.isEmpty()) GTEST_SKIP() << "VELMORA_SCREENSHOT_DIR not set";
  QDir().mkpath(out);
  QTemporaryDir app;
  for (const char *folder : {"lang", "styles", "profiles"}) {
    const QString from = QStringLiteral(VELMORA_SOURCE_DIR "/resources/") + QLatin1String(folder);
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString file = it.next();
      // mid() keeps the slash that follows the folder name, so resources/lang/a/b.ini ends up as
      // lang/a/b.ini below the temporary folder.
      const QString target =
          app.path() + QLatin1Char('/') + QLatin1String(folder) + file.mid(from.size());
      // QFile::copy creates no folders, so the parent of the target has to exist first.
      QDir().mkpath(QFileInfo(target).absolutePath());
      QFile::copy(file, target);
    }
  }
  // Set before CreateForms, so that what the forms look up in the program folder comes from the
  // copy.
  ProgramDirOverride = app.path();
  InstallTestDialogs();
  CreateForms({});
  TFormMain *M = FormMain;

  const QString dir = QStringLiteral("/home/user/Music/Albums/Example Artist - Example Album");
  const char *names[] = {"01. Opening.ape", "02. Second Movement.ape", "03. Interlude.ape",
                         "04. Finale.ape"};
  for (int i = 0; i < 4; ++i) {
    auto *row = new QTreeWidgetItem(M->lv);
    row->setText(lvcNo, QString::number(i + 1));
    row->setText(lvcFile, QLatin1String(names[i]));
    row->setText(lvcDirectory, dir);
    row->setText(lvcSize, QStringLiteral("%1 MB").arg(28 + i * 7));
    row->setCheckState(0, i == 2 ? Qt::Unchecked : Qt::Checked);
  }
  M->lv->topLevelItem(0)->setText(lvcStatus, QStringLiteral("OK"));
  // The colour is packed with red in the lowest byte, then green, then blue: 0x0080FF gives red
  // 255, green 128, blue 0.
  M->lv->topLevelItem(0)->setForeground(
      lvcStatus, QColor(AppParams.ColorOK & 0xFF, (AppParams.ColorOK >> 8) & 0xFF,
                        (AppParams.ColorOK >> 16) & 0xFF));
  M->lv->topLevelItem(1)->setText(lvcStatus, QStringLiteral("Error: not a valid APE file"));
  M->lv->topLevelItem(1)->setForeground(
      lvcStatus, QColor(AppParams.ColorError & 0xFF, (AppParams.ColorError >> 8) & 0xFF,
                        (AppParams.ColorError >> 16) & 0xFF));
  // The current row is one without a status, so its highlight does not hide the two status
  // colours.
  M->lv->setCurrentItem(M->lv->topLevelItem(3));
  for (int i = 0; i < 3; ++i) {
    auto *row = new QTreeWidgetItem(M->lvCue);
    // One text per column, from column 0 up. Each track starts where the one before it ends: the
    // second runs from 04:00.000 to 08:00.000, which fits the fixed length of 04:00.
    const QStringList texts = {QString::number(i + 1),
                               QStringLiteral("Track title %1").arg(i + 1),
                               QStringLiteral("Example Artist"),
                               QStringLiteral("0%1:00.000").arg(i * 4),
                               QStringLiteral("0%1:00.000").arg(i * 4 + 4),
                               QStringLiteral("04:00"),
                               QStringLiteral("image.flac")};
    for (int c = 0; c < texts.size(); ++c) row->setText(c, texts.at(c));
    row->setCheckState(0, Qt::Checked);
  }
  M->cbProfile->setCurrentIndex(M->cbProfile->count() > 2 ? 2 : 0);
  M->cpAdditional->setCollapsed(false);
  M->InitControls();

  FormProgress->BeginRun(4, 2);
  FormProgress->ShowOverall(1, 4, 37);
  FormProgress->BeginJob(0, QStringLiteral("02. Second Movement.mp3"),
                         dir + QStringLiteral("/02. Second Movement.ape"));
  FormProgress->BeginJob(1, QStringLiteral("03. Third Movement.mp3"),
                         dir + QStringLiteral("/03. Third Movement.ape"));
  TProgressValues v;
  v.bTime = true;
  v.Time = QStringLiteral("00:01:23.00");
  // The same time as the text above: 60 + 23 = 83.
  v.ElapsedSeconds = 83;
  // Job 1 gets no values, so the picture has a job under way beside one that has only begun.
  FormProgress->ShowJobProgress(0, v, 225);
  FormErrors->AddErrorLogEntry(QStringLiteral("Error while decoding stream #0:0: Invalid data"), 1);

  M->resize(1180, 700);
  M->move(40, 40);
  M->show();
  for (const QString &style : VisualStyles->StyleNames()) {
    VisualStyles->SetStyle(style);
    const QString prefix = out + QLatin1Char('/') + style + QLatin1Char('-');
    // A freshly shown or restyled window does its layout through posted events, which can post
    // more, hence several rounds before the grab. grab() renders the widget itself, so other
    // windows lying over it do not matter.
    auto save = [&](QWidget *w, const char *name) {
      w->show();
      for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
      w->grab().save(prefix + QLatin1String(name) + QStringLiteral(".png"));
    };
    M->pcMain->setCurrentWidget(M->tsFiles);
    M->SetGridLines(false);
    save(M, "main");
    M->SetGridLines(true);
    M->pcMain->setCurrentWidget(M->tsCUE);
    save(M, "main-cue");
    // Back to the state the file list is pictured in, so the grid lines are seen in the CUE
    // picture only.
    M->SetGridLines(false);
    M->pcMain->setCurrentWidget(M->tsFiles);
    save(FormProgress, "progress");
    save(FormFileInfo, "fileinfo");
    save(FormOptions, "options");
    save(FormErrors, "errors");
    save(FormAbout, "about");
    save(FormCmdLine, "cmdline");
    save(FormCueTracks, "cuetracks");
    // The casts give the braced list one element type; pointers to different form classes would
    // not deduce. Hiding the windows makes the next style show them anew.
    for (QWidget *w : {static_cast<QWidget *>(FormProgress), static_cast<QWidget *>(FormFileInfo),
                       static_cast<QWidget *>(FormOptions), static_cast<QWidget *>(FormErrors),
                       static_cast<QWidget *>(FormAbout), static_cast<QWidget *>(FormCmdLine),
                       static_cast<QWidget *>(FormCueTracks)})
      w->hide();
    // popup() returns at once, while exec() would wait for a choice that no one makes.
    M->mnuFile->popup(M->mapToGlobal(QPoint(10, 30)));
    QCoreApplication::processEvents();
    M->mnuFile->grab().save(prefix + QStringLiteral("menu.png"));
    M->mnuFile->hide();
    M->cbProfile->showPopup();
    QCoreApplication::processEvents();
    // The list sits in a popup window of its own; grabbing that window includes the frame around
    // the list.
    M->cbProfile->view()->window()->grab().save(prefix + QStringLiteral("profiles.png"));
    M->cbProfile->hidePopup();
  }
  // The forms go while their program folder still exists; the folder itself is removed when app
  // leaves scope, after the override is cleared.
  DestroyForms();
  ProgramDirOverride.clear();
  SetDialogService(MakeHeadlessDialogService());
}
