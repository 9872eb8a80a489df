/*
 * Drives the main window through its actions and list selections and compares the text that
 * FormCmdLine then shows. The text depends on shared window state: the selected row, the current
 * page and the output format. The steps of the first test therefore build on each other, and
 * WaitForProbes runs before each reading of the text.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "app/gui/Main.h"
#include "conversion/gui/CmdLine.h"
#include "cue/CueTrackModel.h"
#include "settings/AppParams.h"

// Failures show the texts, not their bytes.
void PrintTo(const QString &s, std::ostream *os) { *os << s.toStdString(); }

class CmdLineTest : public TMainWindowFixture {
 protected:
  QString Text() const { return FormCmdLine->me->toPlainText(); }
};

TEST_F(CmdLineTest, F2ShowsTheCommandLineAndFollowsTheSelection) {
  const QString ffmpeg = GetFFmpegExe(AppParams);
  ASSERT_FALSE(ffmpeg.isEmpty());
  // The expected texts spell out the default encoder arguments, such as -q:a 2, so the settings
  // must start from the defaults.
  M->actSetDefaultEncoderSettings->trigger();
  // The content is WAV under an .ape name; -f names the container because FFmpeg cannot derive an
  // output format from that extension.
  ASSERT_TRUE(testsupport::MakeSine(P(QStringLiteral("a.ape")), 1.0,
                                    {QStringLiteral("-f"), QStringLiteral("wav")}));
  M->AddToList(P(QStringLiteral("a.ape")));
  // The two blanks in the name must survive inside the quotes of the command line.
  testsupport::WriteFile(P(QStringLiteral("b  c.ape")), "not probed into the text");
  M->AddToList(P(QStringLiteral("b  c.ape")));
  ASSERT_EQ(M->lv->topLevelItemCount(), 2);
  M->lv->clearSelection();
  M->show();

  // No selected row: the placeholders.
  M->actShowCmdLine->trigger();
  WaitForProbes(M);
  ASSERT_TRUE(FormCmdLine->isVisible());
  EXPECT_EQ(FormCmdLine->windowTitle(), QStringLiteral("FFmpeg command-line parameters"));
  EXPECT_EQ(Text(), QLatin1Char('"') + ffmpeg +
                        QStringLiteral("\" -y  -i \"<input_file>\" -vn -sn -c:a libmp3lame -q:a 2  "
                                       "\"<output_file.mp3>\""));

  // A selected row while the window is visible: its file, to the blank; the window stays.
  M->lv->setCurrentItem(M->lv->topLevelItem(0));
  WaitForProbes(M);
  EXPECT_TRUE(FormCmdLine->isVisible());
  EXPECT_EQ(Text(), QLatin1Char('"') + ffmpeg + QStringLiteral("\" -y  -i \"") +
                        P(QStringLiteral("a.ape")) +
                        QStringLiteral("\" -vn -sn -c:a libmp3lame -q:a 2  \"<output_file.mp3>\""));
  // WAV adds no codec arguments, and the extension in the output placeholder follows the format.
  M->cbOutputFormat->setCurrentIndex(1);  // WAV
  M->lv->setCurrentItem(M->lv->topLevelItem(1));
  WaitForProbes(M);
  EXPECT_EQ(Text(), QLatin1Char('"') + ffmpeg + QStringLiteral("\" -y  -i \"") +
                        P(QStringLiteral("b  c.ape")) +
                        QStringLiteral("\" -vn -sn  \"<output_file.wav>\""));

  // A CUE track of the CUE page.
  M->CueTracks->SetTracks(
      {TestCueTrack(QStringLiteral("3"), QStringLiteral("Title"), QStringLiteral("Band"),
                    QStringLiteral("00:01:07.493"), QString(), QStringLiteral("00:00:52.507"),
                    P(QStringLiteral("disc.flac")))});
  QTreeWidgetItem *row = M->lvCue->topLevelItem(0);
  // The page is switched before the row is selected, so that the CUE list is the one in view when
  // the selection changes.
  M->pcMain->setCurrentWidget(M->tsCUE);
  M->lvCue->setCurrentItem(row);
  WaitForProbes(M);
  // -ss stands before -i, so FFmpeg seeks in the input; -t stands after it and limits the output's
  // length. The track thus covers 00:01:07.493 to 00:02:00.000. WAV is still selected from the
  // step above.
  EXPECT_TRUE(Text().contains(QStringLiteral(" -y -ss 00:01:07.493 -i \"") +
                              P(QStringLiteral("disc.flac")) + QStringLiteral("\" -vn -sn")))
      << Text().toStdString();
  EXPECT_TRUE(Text().endsWith(QStringLiteral(" -t 00:00:52.507 \"<output_file.wav>\"")));

  // F2 again hides it; Esc closes it too.
  M->actShowCmdLine->trigger();
  WaitForProbes(M);
  EXPECT_FALSE(FormCmdLine->isVisible());
  M->actShowCmdLine->trigger();
  WaitForProbes(M);
  EXPECT_TRUE(FormCmdLine->isVisible());
  FormCmdLine->actEsc->trigger();
  EXPECT_FALSE(FormCmdLine->isVisible());
  // Hidden, it does not come back when the selection changes.
  M->lvCue->clearSelection();
  // Clearing first makes this a real change of selection, since the same row was already current.
  M->lvCue->setCurrentItem(row);
  EXPECT_FALSE(FormCmdLine->isVisible());
}

TEST_F(CmdLineTest, TheWindowIsAToolWindowOfTheMainWindow) {
  M->show();
  M->actShowCmdLine->trigger();
  WaitForProbes(M);
  EXPECT_EQ(FormCmdLine->parentWidget(), M);
  EXPECT_TRUE(FormCmdLine->windowFlags().testFlag(Qt::Tool));
  // A tool window stays above its parent, but it must not cover the windows of other programs.
  EXPECT_FALSE(FormCmdLine->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(FormCmdLine->me->isReadOnly());
  // Two pixels of tolerance absorb the rounding when odd widths are halved.
  EXPECT_NEAR(FormCmdLine->frameGeometry().center().x(), M->frameGeometry().center().x(), 2);
  // A picture of it, for the eye: VELMORA_SCREENSHOTS=folder.
  const QByteArray shots = qgetenv("VELMORA_SCREENSHOTS");
  if (!shots.isEmpty()) {
    // Creates missing parent folders too, as save does not create any.
    QDir().mkpath(QString::fromLocal8Bit(shots));
    FormCmdLine->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/cmdline.png"));
  }
}
