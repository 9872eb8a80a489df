#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "app/PROCS.h"
#include "app/gui/Application.h"
#include "ui/gui/Dialogs.h"
#include "app/gui/Main.h"
#include "conversion/RunState.h"
#include "cue/gui/CueTracks.h"
#include "process/ConRun.h"
#include "process/gui/Progress.h"
#include "util/KW_FileSystem.h"

namespace {

// Answers every box at once; keeps the text of every modal text window it was asked to show.
// A 20 s disc image with three tracks; track 2 has a pregap (INDEX 00) before its INDEX 01.
// Track 1: 0 - 6.000 s; track 2: 7.493 - 13.067 s; track 3: 13.067 s - the end (20 s).
const char *kSheet =
    "REM DATE 2001\r\n"
    "REM DISCID 1A2B3C04\r\n"
    "REM COMMENT \"Test rip\"\r\n"
    "PERFORMER \"Disc Artist\"\r\n"
    "TITLE \"Test: Album\"\r\n"
    "SONGWRITER \"Writer\"\r\n"
    "FILE \"disc image.wav\" WAVE\r\n"
    "  TRACK 01 AUDIO\r\n"
    "    TITLE \"Opening\"\r\n"
    "    PERFORMER \"Alpha\"\r\n"
    "    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n"
    "    TITLE \"Middle/Part\"\r\n"
    "    INDEX 00 00:06:00\r\n"
    "    INDEX 01 00:07:37\r\n"
    "  TRACK 03 AUDIO\r\n"
    "    TITLE \"Close\"\r\n"
    "    PERFORMER \"Gamma\"\r\n"
    "    INDEX 01 00:13:05\r\n";

struct TExpectedTrack {
  const char *Name;  // with the mask "<no>. <artist> - <title>"
  double Seconds;
  const char *Performer;
  const char *Title;
};
const TExpectedTrack kTracks[] = {
    {"01. Alpha - Opening.mp3", 6.000, "Alpha", "Opening"},
    {"02. Disc Artist - Middle_Part.mp3", 5.574, "Disc Artist", "Middle/Part"},
    {"03. Gamma - Close.mp3", 6.933, "Gamma", "Close"},
};

// Playing time of a file in seconds as ffprobe decodes it (the samples of every frame over
// the sample rate; an MP3's encoder delay and padding are not counted). -1 when it cannot tell.
double ProbeSeconds(const QString &file) {
  const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
  if (ffprobe.isEmpty()) return -1;
  QProcess p;
  p.start(ffprobe,
          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
           QStringLiteral("a:0"), QStringLiteral("-show_entries"),
           QStringLiteral("stream=sample_rate:frame=nb_samples"), QStringLiteral("-of"),
           QStringLiteral("compact"), file});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return -1;
  qint64 samples = 0;
  double rate = 0;
  for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n')) {
    if (line.startsWith(QStringLiteral("frame|nb_samples=")))
      samples += line.section(u'=', 1).toLongLong();
    else if (line.startsWith(QStringLiteral("stream|sample_rate=")))
      rate = line.section(u'=', 1).toDouble();
  }
  return rate > 0 ? samples / rate : -1;
}

}  // namespace

class CueSheetPage : public TMainWindowFixture {
 protected:
  QString sheet;

  void SetUp() override {
    TMainWindowFixture::SetUp();
    ASSERT_FALSE(GetFFmpegExe(AppParams).isEmpty());
    ASSERT_TRUE(testsupport::MakeSine(P(QStringLiteral("disc image.wav")), 20.0,
                                      {QStringLiteral("-f"), QStringLiteral("wav")}));
    sheet = P(QStringLiteral("album.cue"));
    ASSERT_TRUE(testsupport::WriteFile(sheet, QByteArray(kSheet)));
  }
  QTreeWidgetItem *Row(int i) const { return M->lvCue->topLevelItem(i); }
  // Outputs into tmp/out with the mask typed in lower case.
  void PrepareRun() {
    M->cbCueFileMask->setEditText(QStringLiteral("<no>. <artist> - <title>"));
    M->rbOutDir->setChecked(true);
    M->edOutDir->setText(P(QStringLiteral("out")));
  }
  QStringList Outputs(const QString &pattern = QStringLiteral("*.*")) const {
    return QDir(P(QStringLiteral("out"))).entryList({pattern}, QDir::Files, QDir::Name);
  }
};

TEST_F(CueSheetPage, OpenedSheetFillsThePageAndTheTrackList) {
  M->pcMain->setCurrentWidget(M->tsFiles);
  dialogs->openAnswer = {sheet};
  M->actOpenCue->trigger();

  EXPECT_TRUE(M->IsCue());
  EXPECT_EQ(M->lblCueFile->text(), sheet);
  EXPECT_EQ(M->edCueDiscInfo_AudioFile->text(), P(QStringLiteral("disc image.wav")));
  EXPECT_EQ(M->edCueDiscInfo_Performer->text(), QStringLiteral("Disc Artist"));
  EXPECT_EQ(M->edCueDiscInfo_Title->text(), QStringLiteral("Test: Album"));
  EXPECT_EQ(M->edCueDiscInfo_Songwriter->text(), QStringLiteral("Writer"));
  EXPECT_EQ(M->edCueDiscInfo_Genre->text(), QString());
  EXPECT_EQ(M->edCueDiscInfo_Date->text(), QStringLiteral("2001"));
  EXPECT_EQ(M->edCueDiscInfo_DiscID->text(), QStringLiteral("1A2B3C04"));
  EXPECT_EQ(M->edCueDiscInfo_Comment->text(), QStringLiteral("Test rip"));
  EXPECT_EQ(M->lblCueDiscInfo_Tracks->text(), QStringLiteral("3"));
  EXPECT_EQ(M->lblCueDiscInfo_Duration->text(), QStringLiteral("00:00:20.00"));
  const QString info = M->lblCueAudioFileInfo->text();
  EXPECT_TRUE(info.startsWith(QStringLiteral("pcm_s16le"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral(" / Channels: 2 / 44100 Hz / Size: ")))
      << info.toStdString();

  // Caption, then title, performer, start, end, duration, audio file; every row checked.
  const char *expected[][6] = {
      {"1", "Opening", "Alpha", "00:00:00.000", "00:00:06.000", "00:00:06.000"},
      {"2", "Middle/Part", "Disc Artist", "00:00:07.493", "00:00:13.067", "00:00:05.574"},
      {"3", "Close", "Gamma", "00:00:13.067", "00:00:20.000", "00:00:06.933"}};
  ASSERT_EQ(M->lvCue->topLevelItemCount(), 3);
  for (int i = 0; i < 3; ++i) {
    for (int c = 0; c < 6; ++c)
      EXPECT_EQ(Row(i)->text(c), QLatin1String(expected[i][c])) << "row " << i << " column " << c;
    EXPECT_EQ(Row(i)->text(6), P(QStringLiteral("disc image.wav")));
    EXPECT_EQ(Row(i)->checkState(0), Qt::Checked);
  }
  EXPECT_EQ(M->lvCue->headerItem()->text(0), QStringLiteral(" No"));
  EXPECT_EQ(M->lvCue->headerItem()->text(6), QStringLiteral(" Audio file"));
  EXPECT_TRUE(Row(0)->font(1).bold());
  EXPECT_EQ(Row(0)->foreground(2).color(), QColor(0xCC, 0x00, 0x00));
  EXPECT_EQ(M->actConvert->text(), QStringLiteral("Convert selected tracks..."));
  EXPECT_TRUE(M->actConvert->isEnabled());
  EXPECT_TRUE(M->actEditCueTrack->isEnabled());
  EXPECT_TRUE(M->btnCueFileNamesPreview->isEnabled());

  // The preview lists every row, checked or not, and never the playlist.
  Row(1)->setCheckState(0, Qt::Unchecked);
  PrepareRun();
  M->btnCueFileNamesPreview->click();
  ASSERT_EQ(dialogs->modalTexts.size(), 1);
  EXPECT_EQ(dialogs->modalTitles.value(0), QStringLiteral("File names"));
  QString names;
  for (const TExpectedTrack &t : kTracks)
    names += P(QStringLiteral("out/")) + QLatin1String(t.Name) + QStringLiteral("\r\n");
  // QPlainTextEdit keeps LF only.
  names.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  EXPECT_EQ(dialogs->modalTexts.value(0).toStdString(), names.toStdString());

  // Another sheet replaces everything; a bare name is looked up in the program's folder.
  M->OpenCue(QStringLiteral("no-such-sheet.cue"));
  EXPECT_EQ(M->lblCueFile->text(), ExeDir() + QStringLiteral("/no-such-sheet.cue"));
  EXPECT_EQ(M->lvCue->topLevelItemCount(), 0);
  EXPECT_EQ(M->edCueDiscInfo_Title->text(), QString());
  EXPECT_EQ(M->lblCueAudioFileInfo->text(), QString());
  EXPECT_FALSE(M->actConvert->isEnabled());
  EXPECT_FALSE(M->actEditCueTrack->isEnabled());
}

TEST_F(CueSheetPage, CheckedTracksBecomeTaggedMp3sAndAPlaylist) {
  if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
    GTEST_SKIP() << "ffprobe missing";
  M->AddToList(P(QStringLiteral("disc image.wav")));  // not touched by a CUE run
  M->OpenCue(sheet);
  PrepareRun();
  M->actConvert->trigger();

  EXPECT_EQ(M->LastRunExitStatus, 0);
  QStringList names;
  for (const TExpectedTrack &t : kTracks) names.append(QLatin1String(t.Name));
  EXPECT_EQ(Outputs(QStringLiteral("*.mp3")), names);
  for (const TExpectedTrack &t : kTracks) {
    const double s = ProbeSeconds(P(QStringLiteral("out/")) + QLatin1String(t.Name));
    EXPECT_NEAR(s, t.Seconds, 0.030) << t.Name;
  }

  // The playlist: named after the disc title, every output once, CR LF after each line.
  QByteArray m3u;
  for (const TExpectedTrack &t : kTracks)
    m3u += (P(QStringLiteral("out/")) + QLatin1String(t.Name)).toUtf8() + "\r\n";
  EXPECT_EQ(testsupport::ReadFile(P(QStringLiteral("out/Test_ Album.m3u"))), m3u);

  if (!testsupport::HaveMutagen()) GTEST_SKIP() << "/usr/bin/python3 has no mutagen";
  for (int i = 0; i < 3; ++i) {
    const TExpectedTrack &t = kTracks[i];
    const QStringList frames =
        testsupport::Id3FramesByMutagen(P(QStringLiteral("out/")) + QLatin1String(t.Name));
    const QStringList expected{QStringLiteral("v2.3"),
                               QStringLiteral("TPE1=") + QString::fromUtf8(t.Performer),
                               QStringLiteral("TALB=Test: Album"),
                               QStringLiteral("TIT2=") + QString::fromUtf8(t.Title),
                               QStringLiteral("TCON="),
                               QStringLiteral("TYER=2001"),
                               QStringLiteral("TRCK=%1/3").arg(i + 1),
                               QStringLiteral("COMM=Test rip"),
                               QStringLiteral("TEXT=Writer"),
                               QStringLiteral("TENC=Velmora 1.0 - ") + HomePageUrl(),
                               QStringLiteral("TSSE=") + EncodingParams.ParamsAudio};
    EXPECT_EQ(frames, expected);
  }
}

TEST_F(CueSheetPage, EditedTrackChangesItsNameAndTrackNumber) {
  M->OpenCue(sheet);
  PrepareRun();
  M->lvCue->setCurrentItem(Row(1));
  M->actEditCueTrack->trigger();
  TFormCueTracks *E = FormCueTracks;
  ASSERT_TRUE(E->isVisible());
  EXPECT_EQ(E->edTrackNo->text(), QStringLiteral("2"));
  EXPECT_EQ(E->edTitle->text(), QStringLiteral("Middle/Part"));
  EXPECT_EQ(E->edStartPos->text(), QStringLiteral("00:00:07.493"));
  EXPECT_EQ(E->edDuration->text(), QStringLiteral("00:00:05.574"));
  EXPECT_TRUE(E->actPrev->isEnabled());
  EXPECT_TRUE(E->actNext->isEnabled());

  // The window follows the list: ">" on the last row is disabled, "<" goes back.
  E->actNext->trigger();
  EXPECT_EQ(E->SelectedItemIndex(), 2);
  EXPECT_EQ(E->edTitle->text(), QStringLiteral("Close"));
  EXPECT_FALSE(E->actNext->isEnabled());
  E->actPrev->trigger();
  EXPECT_EQ(E->edTrackNo->text(), QStringLiteral("2"));

  E->edTrackNo->setText(QStringLiteral("7"));
  E->edTitle->setText(QStringLiteral("Renamed"));
  E->actSave->trigger();
  EXPECT_EQ(Row(1)->text(0), QStringLiteral("7"));
  EXPECT_EQ(Row(1)->text(1), QStringLiteral("Renamed"));
  EXPECT_EQ(Row(1)->text(4), QStringLiteral("00:00:13.067"));  // End is not touched
  E->actF6->trigger();
  EXPECT_FALSE(E->isVisible());

  Row(0)->setCheckState(0, Qt::Unchecked);
  Row(2)->setCheckState(0, Qt::Unchecked);
  M->actConvert->trigger();
  EXPECT_EQ(Outputs(QStringLiteral("*.mp3")),
            QStringList{QStringLiteral("07. Disc Artist - Renamed.mp3")});
  if (!testsupport::HaveMutagen()) GTEST_SKIP() << "/usr/bin/python3 has no mutagen";
  const QStringList frames =
      testsupport::Id3FramesByMutagen(P(QStringLiteral("out/07. Disc Artist - Renamed.mp3")));
  EXPECT_TRUE(frames.contains(QStringLiteral("TRCK=7/3"))) << frames.join(u' ').toStdString();
  EXPECT_TRUE(frames.contains(QStringLiteral("TIT2=Renamed")));
}

TEST_F(CueSheetPage, PlaylistAfterAbortAndWithWavOutput) {
  M->OpenCue(sheet);
  PrepareRun();
  AppParams.ParallelConversions = 1;
  // The second track runs at the pace of its audio, so it can be aborted while it writes.
  AppParams.ffmpeg =
      testsupport::StandInFFmpeg(tmp.path(), QStringLiteral("slow-second-track"),
                                 QStringLiteral("slow = ['-re'] if '00:00:07.493' in args else []\n"
                                                "os.execv(ffmpeg, [ffmpeg] + slow + args[:-1] + "
                                                "['-flush_packets', '1', args[-1]])"));
  // Abort during the second track: the first one is in the playlist, the aborted one not.
  // A click in the track list during the run leaves the actions locked.
  bool unlocked = false;
  bool aborted = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    M->InitControls();
    unlocked = unlocked || M->actOpenCue->isEnabled() || M->actConvert->isEnabled();
    for (const QFileInfo &f :
         QDir(P(QStringLiteral("out")))
             .entryInfoList({QStringLiteral(".02.*")}, QDir::Files | QDir::Hidden))
      if (f.size() > 0 && !aborted) {
        aborted = true;
        FormProgress->actAbortExecute();
      }
  });
  poll.start(20);
  M->actConvert->trigger();
  poll.stop();
  EXPECT_TRUE(aborted);
  EXPECT_FALSE(unlocked);
  EXPECT_TRUE(M->actOpenCue->isEnabled());
  EXPECT_EQ(M->LastRunExitStatus, 1);
  EXPECT_EQ(Outputs(QStringLiteral("*.mp3")), QStringList{QLatin1String(kTracks[0].Name)});
  EXPECT_EQ(testsupport::HiddenFiles(P(QStringLiteral("out"))), QStringList());
  const QByteArray playlist =
      (P(QStringLiteral("out/")) + QLatin1String(kTracks[0].Name)).toUtf8() + "\r\n";
  EXPECT_EQ(testsupport::ReadFile(P(QStringLiteral("out/Test_ Album.m3u"))), playlist);
  AppParams.ffmpeg = testsupport::FFmpeg();

  // Again with "Skip file": the first track and the good playlist are kept byte for byte.
  const QByteArray first =
      testsupport::ReadFile(P(QStringLiteral("out/")) + QLatin1String(kTracks[0].Name));
  M->cbOutputExists->setCurrentIndex(2);
  M->actConvert->trigger();
  EXPECT_EQ(testsupport::ReadFile(P(QStringLiteral("out/")) + QLatin1String(kTracks[0].Name)),
            first);
  EXPECT_EQ(testsupport::ReadFile(P(QStringLiteral("out/Test_ Album.m3u"))), playlist);
  EXPECT_EQ(Outputs(QStringLiteral("*.mp3")).size(), 3);
  EXPECT_EQ(Outputs(QStringLiteral("*.m3u")).size(), 1);

  // WAV: no tags, and an empty playlist named "playlist" when the disc title is empty. This run
  // follows the aborted one at once: the abort must not reach into it. A control character in
  // the title is replaced like the characters file names cannot hold.
  M->cbOutputExists->setCurrentIndex(0);
  M->edCueDiscInfo_Title->setText(QStringLiteral("disc") + QChar(0) + QStringLiteral("x"));
  M->cbOutputFormat->setCurrentIndex(1);
  M->actConvert->trigger();
  EXPECT_EQ(Outputs(QStringLiteral("*.wav")).size(), 3);
  EXPECT_TRUE(
      testsupport::ReadFile(P(QStringLiteral("out/01. Alpha - Opening.wav"))).startsWith("RIFF"));
  EXPECT_TRUE(QFileInfo::exists(P(QStringLiteral("out/disc_x.m3u"))));
  EXPECT_EQ(QFileInfo(P(QStringLiteral("out/disc_x.m3u"))).size(), 0);
  M->edCueDiscInfo_Title->clear();
  M->cbOutputExists->setCurrentIndex(1);  // overwrite
  M->actConvert->trigger();
  EXPECT_TRUE(QFileInfo::exists(P(QStringLiteral("out/playlist.m3u"))));
  EXPECT_EQ(QFileInfo(P(QStringLiteral("out/playlist.m3u"))).size(), 0);

  // Without the option no playlist is written.
  QFile::remove(P(QStringLiteral("out/playlist.m3u")));
  M->chCueSaveM3u->setChecked(false);
  M->actConvert->trigger();
  EXPECT_FALSE(QFileInfo::exists(P(QStringLiteral("out/playlist.m3u"))));
}

// The unattended split, run as its own process without a display.
TEST(CueSheetCommandLine, SplitsADiscImageUnattended) {
  QTemporaryDir tmp;
  auto P = [&](const QString &n) -> QString { return tmp.path() + QLatin1Char('/') + n; };
  ASSERT_TRUE(testsupport::MakeSine(P(QStringLiteral("disc image.wav")), 20.0,
                                    {QStringLiteral("-f"), QStringLiteral("wav")}));
  ASSERT_TRUE(testsupport::WriteFile(P(QStringLiteral("album.cue")), QByteArray(kSheet)));
  QString err;
  EXPECT_EQ(RunVelmoraHeadless(
                {QStringLiteral("-AUTOCONVERT"), QStringLiteral("-AUTOCLOSE"),
                 QStringLiteral("-SILENT=2"), QStringLiteral("-OUTDIR=") + P(QStringLiteral("out")),
                 QStringLiteral("album.cue")},
                tmp.path(), &err),
            0)
      << err.toStdString();
  const QStringList mp3 =
      QDir(P(QStringLiteral("out"))).entryList({QStringLiteral("*.mp3")}, QDir::Files, QDir::Name);
  EXPECT_EQ(mp3,
            (QStringList{QStringLiteral("01. Opening.mp3"), QStringLiteral("02. Middle_Part.mp3"),
                         QStringLiteral("03. Close.mp3")}));
  const QByteArray m3u = testsupport::ReadFile(P(QStringLiteral("out/Test_ Album.m3u")));
  EXPECT_EQ(m3u.count("\r\n"), 3) << m3u.toStdString();
}
