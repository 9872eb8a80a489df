// The command line as a user meets it: the built program run as its own process without a
// display, with inputs that cannot be used.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "ui/AppStrings.h"

namespace {

struct TRun {
  int ExitCode = -1;  // -1: crashed or still running after two minutes
  QString Out;
  QString Err;
};

// Runs the program without DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM. Through /bin/sh so
// that an argument can hold bytes that are not UTF-8: every argument goes through the
// shell's printf %b, so "\0351" in it is the byte 0xE9 (and a backslash is written "\\").
TRun RunVelmora(const QStringList &args) {
  QString script = QStringLiteral("exec \"$0\"");
  for (int i = 1; i <= args.size(); ++i)
    script += QStringLiteral(" \"$(printf '%b' \"${%1}\")\"").arg(i);
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char *v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    env.remove(QLatin1String(v));
  p.setProcessEnvironment(env);
  p.start(
      QStringLiteral("/bin/sh"),
      QStringList{QStringLiteral("-c"), script, QStringLiteral(VELMORA_APP_DIR "/velmora")} + args);
  TRun r;
  // Only a hang gets this far: every run here ends in well under a second or two.
  if (!p.waitForFinished(120000)) {
    p.kill();
    p.waitForFinished(5000);
  } else if (p.exitStatus() == QProcess::NormalExit) {
    r.ExitCode = p.exitCode();
  }
  r.Out = QString::fromUtf8(p.readAllStandardOutput());
  r.Err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

class CommandLineInputsTest : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  const TMainModuleStrings &S = CurrentAppStrings().Main;
  QString P(const QString &name) const { return tmp.path() + QLatin1Char('/') + name; }
  QString Make(const QString &name, const QByteArray &bytes) {
    EXPECT_TRUE(testsupport::WriteFile(P(name), bytes));
    return P(name);
  }
  QString Sine(const QString &name) {
    EXPECT_TRUE(testsupport::MakeSine(P(name), 0.5, {QStringLiteral("-f"), QStringLiteral("wav")}));
    return P(name);
  }
  // -AUTOCONVERT -AUTOCLOSE -SILENT=2 into out/, then `args`.
  TRun Convert(const QStringList &args) {
    return RunVelmora(QStringList{QStringLiteral("-AUTOCONVERT"), QStringLiteral("-AUTOCLOSE"),
                                  QStringLiteral("-SILENT=2"),
                                  QStringLiteral("-OUTDIR=") + P(QStringLiteral("out"))} +
                      args);
  }
  static QString Line(const QString &file, const QString &reason) {
    return QStringLiteral("Velmora: \"%1\": %2").arg(file, reason);
  }
};

}  // namespace

TEST_F(CommandLineInputsTest, RunsThatCannotStartSayWhyWhateverSilentSays) {
  QByteArray noise;
  for (int i = 0; i < 4096; ++i) noise += static_cast<char>(i * 13);
  const QString big = P(QStringLiteral("huge.cue"));
  {
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(17 * 1024 * 1024));  // sparse
  }
  QDir().mkpath(P(QStringLiteral("folder.ape")));
  // A file in a folder whose name holds the Latin-1 byte 0xE9: Qt cannot name the folder, the
  // shell can; the outputs could not go beside the file.
  const QString latin1Name = tmp.path() + QStringLiteral("/caf\\0351/x.ape");
  const QStringList shellArgs{
      QStringLiteral("-c"),
      QStringLiteral("d=\"$(printf '%b' \"$0\")\"; mkdir \"${d%/*}\" && : > \"$d\""), latin1Name};
  ASSERT_EQ(QProcess::execute(QStringLiteral("/bin/sh"), shellArgs), 0);

  const struct {
    QString arg;
    QString expected;  // the line on standard error
  } cases[] = {
      {Make(QStringLiteral("empty.cue"), QByteArray()),
       Line(P(QStringLiteral("empty.cue")), S.FileEmpty)},
      {Make(QStringLiteral("noise.cue"), noise),
       Line(P(QStringLiteral("noise.cue")), S.FileNotText)},
      {Make(QStringLiteral("words.cue"), "no sheet at all\r\n"),
       Line(P(QStringLiteral("words.cue")), S.CueSheetNoTracks)},
      {big, Line(big, QStringLiteral("the file is larger than 16.00 MB: too large for a CUE "
                                     "sheet or a file list."))},
      {Make(QStringLiteral("noise.lst"), noise),
       Line(P(QStringLiteral("noise.lst")), S.FileNotText)},
      {P(QStringLiteral("folder.ape")), Line(P(QStringLiteral("folder.ape")), S.FileIsFolder)},
      {latin1Name, Line(tmp.path() + QStringLiteral("/caf\\xE9/x.ape"), S.FileNameNotUtf8)},
  };
  for (const auto &c : cases) {
    const TRun r = Convert({c.arg});
    EXPECT_EQ(r.ExitCode, 2) << c.arg.toStdString();
    EXPECT_TRUE(r.Err.contains(c.expected + QLatin1Char('\n'))) << c.arg.toStdString() << "\n"
                                                                << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains(QStringLiteral("Velmora: ") + S.NothingToConvert))
        << r.Err.toStdString();
  }
  EXPECT_FALSE(QDir(P(QStringLiteral("out"))).exists());
}

// A file whose own name is not UTF-8 (an archive from another system) converts into a file
// named by the decoded name; its tag is read through the same link.
TEST_F(CommandLineInputsTest, FileNamesThatAreNotUtf8Convert) {
  const QString made = Sine(QStringLiteral("made.ape"));
  const QString raw = tmp.path() + QStringLiteral("/\\0340\\0341.ape");  // bytes E0 E1
  const QStringList shellArgs{QStringLiteral("-c"),
                              QStringLiteral("mv \"$1\" \"$(printf '%b' \"$0\")\""), raw, made};
  ASSERT_EQ(QProcess::execute(QStringLiteral("/bin/sh"), shellArgs), 0);
  ASSERT_FALSE(QFileInfo::exists(made));

  for (const bool outDir : {true, false}) {
    const TRun r = outDir
                       ? Convert({raw})
                       : RunVelmora({QStringLiteral("-AUTOCONVERT"), QStringLiteral("-AUTOCLOSE"),
                                     QStringLiteral("-SILENT=2"), raw});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    const QString folder = outDir ? P(QStringLiteral("out")) : tmp.path();
    const QStringList mp3 = QDir(folder).entryList({QStringLiteral("*.mp3")}, QDir::Files);
    ASSERT_EQ(mp3.size(), 1) << outDir << r.Err.toStdString();
    // A readable name: decoded, not the replacement character, not the raw bytes.
    EXPECT_FALSE(mp3.first().contains(QChar(0xFFFD))) << mp3.first().toStdString();
    EXPECT_EQ(mp3.first().size(), 6) << mp3.first().toStdString();
    EXPECT_GT(QFileInfo(folder + QLatin1Char('/') + mp3.first()).size(), 1000);
    QFile::remove(folder + QLatin1Char('/') + mp3.first());
  }
  // The links are gone with the program.
  EXPECT_TRUE(
      QDir(QDir::tempPath()).entryList({QStringLiteral("velmora-names-*")}, QDir::Dirs).isEmpty());
}

TEST_F(CommandLineInputsTest, MissingNamedFilesAndListEntriesAreReportedAndFailTheRun) {
  const QString a = Sine(QStringLiteral("a.ape"));
  const QString b = Sine(QStringLiteral("b.ape"));
  // 100 000 entries whose files do not exist, one that does: no ffmpeg run for the missing.
  QByteArray list;
  for (int i = 0; i < 100000; ++i)
    list += QFile::encodeName(P(QStringLiteral("gone/%1.ape").arg(i))) + "\r\n";
  list += QFile::encodeName(b) + "\r\n";
  Make(QStringLiteral("big.lst"), list);

  const TRun r = Convert({P(QStringLiteral("typo.ape")), QStringLiteral("-AUTOCONVRT"), a,
                          P(QStringLiteral("big.lst"))});
  EXPECT_EQ(r.ExitCode, 1) << r.Err.left(2000).toStdString();
  EXPECT_GT(QFileInfo(P(QStringLiteral("out/a.mp3"))).size(), 1000);
  EXPECT_GT(QFileInfo(P(QStringLiteral("out/b.mp3"))).size(), 1000);
  EXPECT_TRUE(r.Err.contains(Line(P(QStringLiteral("typo.ape")), S.FileNotFound)));
  EXPECT_TRUE(r.Err.contains(Line(QStringLiteral("-AUTOCONVRT"), S.UnknownSwitch)));
  const QString listedIn =
      QStringLiteral(" (listed in \"%1\")\n").arg(P(QStringLiteral("big.lst")));
  EXPECT_EQ(r.Err.count(listedIn), 100000);
  EXPECT_EQ(r.Err.count(Line(P(QStringLiteral("gone/99999.ape")), S.FileNotFound) + listedIn), 1);
  EXPECT_FALSE(r.Err.contains(S.NothingToConvert));
}

TEST_F(CommandLineInputsTest, ACueSheetWhoseAudioFileIsANamedPipeFailsWithoutBlocking) {
  testsupport::TWatchedFifo fifo(P(QStringLiteral("disc.wav")));
  ASSERT_TRUE(fifo.Ok());
  const QString sheet = Make(QStringLiteral("disc.cue"),
                             "FILE \"disc.wav\" WAVE\r\n"
                             "  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n"
                             "  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n    INDEX 01 00:10:00\r\n");
  const TRun r = RunVelmora({QStringLiteral("-AUTOCONVERT"), QStringLiteral("-AUTOCLOSE"),
                             QStringLiteral("-SILENT"),
                             QStringLiteral("-OUTDIR=") + P(QStringLiteral("out")), sheet});
  EXPECT_EQ(r.ExitCode, 1) << r.Err.toStdString();
  EXPECT_FALSE(fifo.WasOpened());
  // Each track fails with the reason in the error log, which goes to standard error.
  EXPECT_EQ(r.Err.count(QStringLiteral("Input file: ") + P(QStringLiteral("disc.wav")) +
                        QLatin1Char('\n') + QStringLiteral("Output file: ")),
            2)
      << r.Err.toStdString();
  QString reason = S.FileNotRegular;
  if (reason.endsWith(QLatin1Char('.'))) reason.chop(1);
  EXPECT_EQ(r.Err.count(reason), 2) << r.Err.toStdString();
}

TEST_F(CommandLineInputsTest, HelpAndVersionNeedNoWindowAndNoDisplay) {
  const TRun help = RunVelmora({QStringLiteral("--help")});
  EXPECT_EQ(help.ExitCode, 0) << help.Err.toStdString();
  for (const char *sw :
       {"-AUTOCONVERT", "-AUTOCLOSE", "-SILENT", "-OVERWRITE=", "-OUTDIR=", "-OUTFILE=",
        "-PROFILE=", "-FFMPEG=", "-FFPLAY=", "-MEDIAINFO=", "-TOOLS=", "--help", "--version"})
    EXPECT_TRUE(help.Out.contains(QLatin1String(sw))) << sw;
  EXPECT_FALSE(help.Out.contains(QLatin1Char('\r')));
  EXPECT_TRUE(help.Err.isEmpty()) << help.Err.toStdString();

  const TRun version = RunVelmora({QStringLiteral("--version")});
  EXPECT_EQ(version.ExitCode, 0);
  EXPECT_EQ(version.Out, QStringLiteral("Velmora 1.0\n"));
}
