#include <gtest/gtest.h>

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "app/gui/Main.h"
#include "process/gui/Errors.h"
#include "settings/AppParams.h"
#include "tags/CoverArt.h"

namespace {

QString Sha1(const QByteArray &b) {
  return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha1).toHex());
}

QStringList Pictures(const QString &mp3) {
  QStringList pics;
  for (const QString &f : testsupport::Id3FramesByMutagen(mp3))
    if (f.startsWith(QLatin1String("APIC="))) pics << f.mid(5);
  return pics;
}

class CoverConvert : public TMainWindowFixture {
 protected:
  void SetUp() override {
    TMainWindowFixture::SetUp();
    ASSERT_FALSE(GetFFmpegExe(AppParams).isEmpty());
    if (!testsupport::HaveMutagen()) GTEST_SKIP() << "/usr/bin/python3 has no mutagen";
    const QString jpg = P(QStringLiteral("picture.jpg"));
    testsupport::RunFFmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("color=green:s=32x32"), QStringLiteral("-frames:v"),
                            QStringLiteral("1"), jpg});
    jpeg = testsupport::ReadFile(jpg);
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8\xFF"));
  }
  // A two-track CUE sheet over a 4 s WAV image in `folder`.
  QString Sheet(const QString &folder) {
    QDir().mkpath(P(folder));
    EXPECT_TRUE(testsupport::MakeSine(P(folder + QStringLiteral("/image.wav")), 4.0));
    const QString sheet = P(folder + QStringLiteral("/disc.cue"));
    EXPECT_TRUE(testsupport::WriteFile(
        sheet,
        "TITLE \"Disc\"\r\nFILE \"image.wav\" WAVE\r\n"
        "  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n"
        "  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n    INDEX 01 00:02:00\r\n"));
    return sheet;
  }
  QStringList Mp3s(const QString &folder) const {
    QStringList out;
    for (const QString &f :
         QDir(P(folder)).entryList({QStringLiteral("*.mp3")}, QDir::Files, QDir::Name))
      out << P(folder + QLatin1Char('/') + f);
    return out;
  }
  QByteArray jpeg;
};

}  // namespace

// A real APE file with a cover item, made at test time with mutagen, converted from the
// file list: the MP3 carries the same picture as its front cover.
TEST_F(CoverConvert, ApeCoverReachesTheMp3) {
  const QString real = testsupport::Fixture(QStringLiteral("ape/taglib_mac-399.ape"));
  if (real.isEmpty()) GTEST_SKIP() << "real APE fixtures missing";
  const QString ape = P(QStringLiteral("with cover.ape"));
  ASSERT_TRUE(QFile::copy(real, ape));
  QFile::setPermissions(ape, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  ASSERT_TRUE(
      testsupport::WriteApeTagByMutagen(ape, {QStringLiteral("Title"), QStringLiteral("T")}));
  ASSERT_TRUE(testsupport::WriteApeBinaryItemByMutagen(ape, QStringLiteral("Cover Art (Front)"),
                                                       "front.jpg" + QByteArray(1, '\0') + jpeg));
  const QByteArray before = testsupport::ReadFile(ape);
  M->AddToList(ape);
  M->actConvert->trigger();
  EXPECT_EQ(M->LastRunExitStatus, 0);
  const QString mp3 = P(QStringLiteral("with cover.mp3"));
  EXPECT_EQ(Pictures(mp3), QStringList{QStringLiteral("3|image/jpeg|front.jpg|") + Sha1(jpeg)});
  EXPECT_EQ(testsupport::ReadFile(ape), before);
}

// A CUE split beside "Cover.JPG": every track carries it.
TEST_F(CoverConvert, CueSplitCarriesTheFolderCoverInEveryTrack) {
  const QString sheet = Sheet(QStringLiteral("disc"));
  ASSERT_TRUE(testsupport::WriteFile(P(QStringLiteral("disc/Cover.JPG")), jpeg));
  M->OpenCue(sheet);
  WaitForProbes(M);
  ASSERT_EQ(M->lvCue->topLevelItemCount(), 2);
  M->actConvert->trigger();
  EXPECT_EQ(M->LastRunExitStatus, 0);
  const QStringList tracks = Mp3s(QStringLiteral("disc"));
  ASSERT_EQ(tracks.size(), 2);
  for (const QString &t : tracks)
    EXPECT_EQ(Pictures(t), QStringList{QStringLiteral("3|image/jpeg|Cover.JPG|") + Sha1(jpeg)})
        << t.toStdString();
}

// A folder image over 16 MiB is left out, with a note in the error log; the run succeeds.
TEST_F(CoverConvert, OversizedFolderCoverIsNotedNotCarried) {
  const QString sheet = Sheet(QStringLiteral("big"));
  ASSERT_TRUE(
      testsupport::WriteFile(P(QStringLiteral("big/folder.png")),
                             QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(MaxCoverBytes, 'p')));
  M->OpenCue(sheet);
  WaitForProbes(M);
  M->actConvert->trigger();
  EXPECT_EQ(M->LastRunExitStatus, 0);
  const QStringList tracks = Mp3s(QStringLiteral("big"));
  ASSERT_EQ(tracks.size(), 2);
  EXPECT_TRUE(Pictures(tracks[0]).isEmpty());
  EXPECT_FALSE(testsupport::Id3FramesByMutagen(tracks[0]).isEmpty());  // tagged all the same
  const QString log = FormErrors->LogLines().join(QLatin1Char('\n'));
  EXPECT_EQ(log.count(QStringLiteral("is larger than 16 MB")), 2) << log.toStdString();
  EXPECT_TRUE(log.contains(P(QStringLiteral("big/folder.png")))) << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("Error #"))) << log.toStdString();
}
