// What a run leaves for the user to read: a failed row's reason in words that stays until
// the row runs again, the error log of earlier runs, the progress rows of a CUE run named
// by their tracks, and the summary at the end.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "app/gui/Main.h"
#include "app/gui/RunSummaryBar.h"
#include "process/gui/Errors.h"
#include "process/gui/Progress.h"
#include "settings/AppParams.h"
#include "settings/PROCS.h"

namespace {

class RunResult : public TProgramFolderFixture {
 protected:
  void SetUp() override {
    TProgramFolderFixture::SetUp();
    Start();
    ASSERT_FALSE(GetFFmpegExe(AppParams).isEmpty());
    M->OnDesktopNotify = [this](const QString &title, const QString &text) {
      notifications.append(title + QStringLiteral(": ") + text);
      return true;
    };
  }
  QString Sine(const QString &name, double seconds = 1.0) {
    const QString path = Path(name);
    EXPECT_TRUE(
        testsupport::MakeSine(path, seconds, {QStringLiteral("-f"), QStringLiteral("wav")}));
    return path;
  }
  QString Status(int row) const { return M->lv->topLevelItem(row)->text(lvcStatus); }
  QString Tip(int row) const { return M->lv->topLevelItem(row)->toolTip(lvcStatus); }
  QStringList notifications;
};

}  // namespace

// A row that failed says why in words, keeps it through a later run it is not part of (and
// its entry stays in the error log), and words it anew in another language.
TEST_F(RunResult, AFailedRowKeepsItsReasonAfterTheNextRun) {
  M->AddToList(Sine(QStringLiteral("good.ape")));
  const QString broken = Path(QStringLiteral("broken.ape"));
  testsupport::WriteFile(broken, QByteArray(4096, 'x'));
  M->AddToList(broken);
  M->actConvert->trigger();
  EXPECT_EQ(Status(0), QStringLiteral("Done"));
  EXPECT_EQ(Status(1), QStringLiteral("Error: not a valid APE file"));
  EXPECT_TRUE(Tip(1).contains(QStringLiteral("exit code"))) << Tip(1).toStdString();
  EXPECT_TRUE(Tip(1).contains(QStringLiteral("Invalid data found"))) << Tip(1).toStdString();

  // The next run converts the first row only.
  M->lv->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
  M->cbOutputExists->setCurrentIndex(1);  // overwrite
  M->actConvert->trigger();
  EXPECT_EQ(Status(0), QStringLiteral("OK - Overwritten"));
  EXPECT_EQ(Status(1), QStringLiteral("Error: not a valid APE file"));
  const QString log = FormErrors->me->toPlainText();
  EXPECT_TRUE(log.contains(QStringLiteral("Input file: ") + broken)) << log.toStdString();

  // Words follow the language.
  ASSERT_TRUE(M->SetLanguageByDisplayName(QStringLiteral("German")));
  EXPECT_EQ(Status(1), QStringLiteral("Fehler: keine gültige APE-Datei"));
  ASSERT_TRUE(M->SetLanguageByDisplayName(QStringLiteral("English")));
}

// The error log starts each entry with the reason, names the files before ffmpeg's lines,
// never shows the hidden temporary name, and opens at the newest entry's first line.
TEST_F(RunResult, TheErrorLogLeadsWithTheReasonAndOpensAtTheNewestEntry) {
  for (int i = 0; i < 3; ++i) {
    const QString broken = Path(QStringLiteral("broken%1.ape").arg(i));
    testsupport::WriteFile(broken, QByteArray(4096, 'x'));
    M->AddToList(broken);
  }
  M->actConvert->trigger();
  M->actConvert->trigger();  // a second run: the first one's entries stay
  const QStringList lines = FormErrors->LogLines();
  int entries = 0;
  for (int i = 0; i < lines.size(); ++i) {
    if (!lines.at(i).startsWith(QStringLiteral("Error # "))) continue;
    ++entries;
    // "Error # N", ten hyphens, the date, then the reason (with ffmpeg's line about the
    // cause), the input, the output, and only then ffmpeg's console.
    ASSERT_LT(i + 6, lines.size());
    EXPECT_EQ(lines.at(i + 3), QStringLiteral("Error: not a valid APE file"));
    EXPECT_TRUE(lines.at(i + 4).startsWith(QStringLiteral("ffmpeg: "))) << i;
    EXPECT_TRUE(lines.at(i + 5).startsWith(QStringLiteral("Input file: "))) << i;
    EXPECT_TRUE(lines.at(i + 6).startsWith(QStringLiteral("Output file: "))) << i;
  }
  EXPECT_EQ(entries, 6);
  EXPECT_FALSE(FormErrors->me->toPlainText().contains(QStringLiteral(".part.")));
  ASSERT_TRUE(FormErrors->isVisible());
  const int newest = FormErrors->NewestEntryLine();
  EXPECT_EQ(lines.value(newest), QStringLiteral("Error # 3"));
  EXPECT_EQ(lines.lastIndexOf(QStringLiteral("Error # 3")), newest);
  // Its first line is the first one in view (or, with the log scrolled to its end, in view).
  const QPlainTextEdit *memo = FormErrors->me;
  const int top = memo->cursorForPosition(QPoint(4, 4)).blockNumber();
  const int bottom =
      memo->cursorForPosition(QPoint(4, memo->viewport()->height() - 4)).blockNumber();
  if (memo->verticalScrollBar()->value() < memo->verticalScrollBar()->maximum())
    EXPECT_EQ(top, newest);
  else
    EXPECT_TRUE(top <= newest && newest <= bottom) << top << " " << newest << " " << bottom;
  // Clear empties it.
  FormErrors->BitBtn2->click();
  EXPECT_TRUE(FormErrors->LogLines().isEmpty());
}

// The end of a run is said without a click: the summary bar above the lists with the
// output folder and the error log, and a desktop notification while no window of Velmora
// is active.
TEST_F(RunResult, TheEndOfARunIsSaidWithoutAClick) {
  M->AddToList(Sine(QStringLiteral("good.ape")));
  const QString broken = Path(QStringLiteral("broken.ape"));
  testsupport::WriteFile(broken, QByteArray(4096, 'x'));
  M->AddToList(broken);
  ASSERT_TRUE(FormProgress->chCloseAfterConversion->isChecked());
  M->actConvert->trigger();
  EXPECT_FALSE(FormProgress->isVisible());
  ASSERT_TRUE(M->pnRunSummary->isVisibleTo(M));
  EXPECT_EQ(M->pnRunSummary->lblSummary->text(),
            QStringLiteral("1 converted, 1 failed, 0 skipped"));
  EXPECT_TRUE(M->pnRunSummary->btnShowErrors->isVisibleTo(M));
  EXPECT_TRUE(M->pnRunSummary->btnOpenFolder->isVisibleTo(M));
  QString opened;
  M->pnRunSummary->OnOpenFolder = [&opened](const QString &f) { opened = f; };
  M->pnRunSummary->btnOpenFolder->click();
  EXPECT_EQ(QDir(opened), QDir(app.path()));
  ASSERT_EQ(QApplication::activeWindow(), nullptr);
  EXPECT_EQ(notifications,
            QStringList{QStringLiteral("Conversion finished: 1 converted, 1 failed, 0 skipped")});

  // A run in which nothing fails offers no error log; the next run starts without the bar.
  M->lv->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
  M->actConvert->trigger();
  EXPECT_TRUE(M->pnRunSummary->isVisibleTo(M));
  EXPECT_FALSE(M->pnRunSummary->btnShowErrors->isVisibleTo(M));
}

// A CUE run's progress rows name the tracks, not the image every track is cut from.
TEST_F(RunResult, ACueRunsProgressRowsNameTheTracks) {
  Sine(QStringLiteral("disc image.wav"), 6.0);
  const QString sheet = Path(QStringLiteral("album.cue"));
  testsupport::WriteFile(sheet,
                         "TITLE \"Album\"\r\nFILE \"disc image.wav\" WAVE\r\n"
                         "  TRACK 01 AUDIO\r\n    TITLE \"Opening\"\r\n    INDEX 01 00:00:00\r\n"
                         "  TRACK 02 AUDIO\r\n    TITLE \"Middle\"\r\n    INDEX 01 00:03:00\r\n");
  AppParams.ParallelConversions = 2;
  M->OpenCueChecked(sheet);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !M->CueProbing(); }, 60000));
  M->actConvert->trigger();
  AppParams.ParallelConversions = -1;
  QStringList shown;
  for (const QLabel *l : FormProgress->findChildren<QLabel *>())
    if (l->isVisibleTo(FormProgress)) shown.append(l->text());
  EXPECT_TRUE(shown.contains(QStringLiteral("01. Opening"))) << shown.join(u'|').toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("02. Middle"))) << shown.join(u'|').toStdString();
  for (const QString &s : shown)
    EXPECT_FALSE(s.contains(QStringLiteral("disc image"))) << s.toStdString();
}
