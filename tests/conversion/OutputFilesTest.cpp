#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "conversion/OutputFiles.h"
#include "platform/Platform.h"
#include "util/KW_Strings.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

class OutputFiles : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  QString P(const QString &name) const { return tmp.path() + QLatin1Char('/') + name; }
  QStringList Files() const {
    return QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }
};

TEST_F(OutputFiles, TemporaryNameIsHiddenBesideTheOutputAndKeepsItsExtension) {
  EXPECT_EQ(TempOutputName(QStringLiteral("/m/out/x.mp3"), 4711, 3),
            QStringLiteral("/m/out/.x.mp3.4711-3.part.mp3"));
  EXPECT_EQ(TempOutputName(QStringLiteral("joined.wav"), 1, 2),
            QStringLiteral(".joined.wav.1-2.part.wav"));
  // However long the name, the temporary one is short, cut between characters, and leaves
  // room for the suffixes of other writers.
  for (const int chars : {100, 125}) {  // 204 and 254 bytes
    const QString longName = P(QString(chars, QChar(0x00E9)) + QStringLiteral(".mp3"));
    const QString temp = QFileInfo(TempOutputName(longName, 123456, 99)).fileName();
    EXPECT_EQ(temp, QLatin1Char('.') + QString(24, QChar(0x00E9)) +
                        QStringLiteral(".123456-99.part.mp3"));
    EXPECT_TRUE(WriteFile(P(temp), "x"));
  }
}

// The policy is decided against what exists when the output is finished; files that exist
// keep their bytes unless "Overwrite it" replaces them, and the input is never replaced.
TEST_F(OutputFiles, PlacingAnOutputDecidesAgainstWhatExistsNow) {
  struct Case {
    const char *name;
    TOverwriteParams policy;
    bool taken;          // a file of the final name appeared while the row converted
    const char *result;  // the name the output got; "" when skipped
    TOutputExists exists;
  };
  const Case cases[] = {
      {"free name", TOverwriteParams::opRename, false, "a.mp3", TOutputExists::NotExisting},
      {"rename: next number", TOverwriteParams::opRename, true, "a_001.mp3",
       TOutputExists::Renamed},
      {"skip: kept", TOverwriteParams::opSkip, true, "", TOutputExists::Skipped},
      {"overwrite: replaced", TOverwriteParams::opOverwrite, true, "a.mp3",
       TOutputExists::Overwritten},
  };
  for (const Case &c : cases) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("a.mp3"));
    const QString temp = TempOutputName(out, 1, 1);
    WriteFile(temp, "new");
    if (c.taken) WriteFile(out, "other run");
    const TPlaceResult r =
        PlaceOutput(temp, out, out, dir.filePath(QStringLiteral("in.ape")), c.policy);
    EXPECT_TRUE(r.Ok) << c.name;
    EXPECT_EQ(r.Exists, c.exists) << c.name;
    EXPECT_FALSE(QFileInfo::exists(temp)) << c.name;
    if (QLatin1String(c.result).isEmpty()) {
      EXPECT_TRUE(r.Skipped) << c.name;
      EXPECT_EQ(ReadFile(out), QByteArray("other run")) << c.name;
    } else {
      EXPECT_EQ(ReadFile(dir.filePath(QLatin1String(c.result))), QByteArray("new")) << c.name;
      if (c.taken && c.policy == TOverwriteParams::opRename) {
        EXPECT_EQ(ReadFile(out), QByteArray("other run")) << c.name;
      }
    }
  }

  // "Overwrite it" onto a hard link of the input: the input's bytes and name stay.
  const QString input = P(QStringLiteral("song.wav"));
  WriteFile(input, "source");
  const QString hard = P(QStringLiteral("hard.wav"));
  ASSERT_EQ(QProcess::execute(QStringLiteral("ln"), {input, hard}), 0);
  EXPECT_TRUE(platform::SameFile(hard, input));
  const QString temp = TempOutputName(hard, 1, 2);
  WriteFile(temp, "converted");
  const TPlaceResult r = PlaceOutput(temp, hard, hard, input, TOverwriteParams::opOverwrite);
  EXPECT_TRUE(r.Ok);
  EXPECT_EQ(r.Output, P(QStringLiteral("hard_001.wav")));
  EXPECT_EQ(r.Exists, TOutputExists::Overwritten);
  EXPECT_EQ(ReadFile(input), QByteArray("source"));
  EXPECT_EQ(ReadFile(hard), QByteArray("source"));
}

TEST_F(OutputFiles, RenameWithoutReplaceNeverReplaces) {
  WriteFile(P(QStringLiteral("a")), "a");
  WriteFile(P(QStringLiteral("b")), "b");
  int error = 0;
  EXPECT_EQ(platform::RenameNoReplace(P(QStringLiteral("a")), P(QStringLiteral("b")), &error),
            platform::TRenameResult::TargetExists);
  EXPECT_EQ(ReadFile(P(QStringLiteral("b"))), QByteArray("b"));
  EXPECT_EQ(ReadFile(P(QStringLiteral("a"))), QByteArray("a"));
  EXPECT_EQ(platform::RenameNoReplace(P(QStringLiteral("a")), P(QStringLiteral("c")), &error),
            platform::TRenameResult::Done);
  EXPECT_EQ(Files(), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
}

// The playlist follows the overwrite policy like the tracks, through a temporary file.
TEST_F(OutputFiles, PlaylistFollowsTheOverwritePolicy) {
  const QString m3u = P(QStringLiteral("Album.m3u"));
  const QByteArray good = PlaylistBytes({QStringLiteral("/m/01.mp3"), QStringLiteral("/m/02.mp3")});
  EXPECT_EQ(good, QByteArray("/m/01.mp3\r\n/m/02.mp3\r\n"));
  EXPECT_EQ(WriteFileSafely(m3u, good, TOverwriteParams::opSkip), m3u);

  bool failed = true;
  EXPECT_EQ(WriteFileSafely(m3u, "", TOverwriteParams::opSkip, &failed), QString());
  EXPECT_FALSE(failed);
  EXPECT_EQ(ReadFile(m3u), good);

  EXPECT_EQ(WriteFileSafely(m3u, "second", TOverwriteParams::opRename),
            P(QStringLiteral("Album_001.m3u")));
  EXPECT_EQ(ReadFile(m3u), good);

  EXPECT_EQ(WriteFileSafely(m3u, "third", TOverwriteParams::opOverwrite), m3u);
  EXPECT_EQ(ReadFile(m3u), QByteArray("third"));
  EXPECT_EQ(Files(), (QStringList{QStringLiteral("Album.m3u"), QStringLiteral("Album_001.m3u")}));

  // A folder that cannot be written: nothing is left and the failure is told.
  EXPECT_EQ(WriteFileSafely(P(QStringLiteral("no/such/x.m3u")), good, TOverwriteParams::opRename,
                            &failed),
            QString());
  EXPECT_TRUE(failed);
}
