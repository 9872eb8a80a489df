// velmora-cli against velmora: the same command lines give the same outputs (decoded audio and
// tags), statuses, standard-error lines and exit statuses. velmora runs once without a display
// and once with one (its windows on the offscreen platform).

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "GuiTestSupport.h"
#include "TestSupport.h"

namespace {

using testsupport::WriteFile;

enum class TProgram { Cli, VelmoraHeadless, VelmoraWindows };

struct TResult {
  int ExitCode = -1;
  QString Err;
  QStringList Files;            // the output folder, sorted
  QList<QByteArray> Audio;      // each file's decoded samples (empty for a playlist)
  QList<QStringList> Tags;      // each MP3's ID3 frames as mutagen reads them
  QList<QByteArray> Playlists;  // playlists, with the output folder written "<out>"
};

const char *kSheet =
    "TITLE \"Album\"\r\nPERFORMER \"Band\"\r\nFILE \"disc.wav\" WAVE\r\n"
    "  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n    INDEX 00 00:01:00\r\n    INDEX 01 00:01:40\r\n"
    "  TRACK 03 AUDIO\r\n    TITLE \"Three\"\r\n    INDEX 01 00:03:00\r\n";

class CommandLineProgram : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  QString velmora, cli;

  void SetUp() override {
    velmora = PrivateProgram(tmp.path());
    cli = QFileInfo(velmora).path() + QStringLiteral("/velmora-cli");
    ASSERT_TRUE(QFileInfo(cli).isExecutable());
    const QString in = P(QStringLiteral("in"));
    ASSERT_TRUE(testsupport::MakeSine(in + QStringLiteral("/a.ape"), 1.0,
                                      {QStringLiteral("-f"), QStringLiteral("wav")}));
    ASSERT_TRUE(testsupport::MakeSine(in + QStringLiteral("/b.ape"), 1.5,
                                      {QStringLiteral("-f"), QStringLiteral("wav")}));
    if (testsupport::HaveMutagen())
      testsupport::WriteApeTagByMutagen(in + QStringLiteral("/b.ape"),
                                        {QStringLiteral("Artist"), QStringLiteral("Somebody"),
                                         QStringLiteral("Title"), QStringLiteral("Bee")});
    WriteFile(in + QStringLiteral("/bad.ape"), QByteArray(4096, '\x5a'));
    ASSERT_TRUE(testsupport::MakeSine(in + QStringLiteral("/disc.wav"), 5.0));
    WriteFile(in + QStringLiteral("/disc.cue"), kSheet);
  }
  QString P(const QString &name) const { return tmp.path() + QLatin1Char('/') + name; }

  TResult Run(TProgram program, const QStringList &args, const QString &out) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
      env.remove(QLatin1String(v));
    if (program == TProgram::VelmoraWindows) {
      // A display is said to be there: the windows are made, on Qt's offscreen platform.
      env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":velmora-test"));
      env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(P(QStringLiteral("in")));
    p.start(program == TProgram::Cli ? cli : velmora,
            args + QStringList{QStringLiteral("-OUTDIR=") + out});
    TResult r;
    if (!p.waitForFinished(180000)) {
      p.kill();
      p.waitForFinished(5000);
    } else if (p.exitStatus() == QProcess::NormalExit) {
      r.ExitCode = p.exitCode();
    }
    // The error log's dates and ffmpeg's memory addresses ("[ape @ 0x55d0...]") differ from
    // run to run, the output folders from program to program.
    static const QRegularExpression date(QStringLiteral("Date & Time: [^\\n]*"));
    static const QRegularExpression address(QStringLiteral("0x[0-9a-f]+"));
    r.Err = QString::fromLocal8Bit(p.readAllStandardError())
                .replace(out, QStringLiteral("<out>"))
                .replace(date, QStringLiteral("Date & Time:"))
                .replace(address, QStringLiteral("0x"));
    r.Files = QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &f : r.Files) {
      const QString path = out + QLatin1Char('/') + f;
      if (f.endsWith(QLatin1String(".m3u"))) {
        r.Playlists.append(testsupport::ReadFile(path).replace(out.toUtf8(), "<out>"));
        continue;
      }
      const QString raw = P(QStringLiteral("decoded.raw"));
      QFile::remove(raw);
      testsupport::RunFFmpeg(
          {QStringLiteral("-i"), path, QStringLiteral("-f"), QStringLiteral("s16le"), raw});
      r.Audio.append(testsupport::ReadFile(raw));
      if (f.endsWith(QLatin1String(".mp3"))) r.Tags.append(testsupport::Id3FramesByMutagen(path));
    }
    return r;
  }
};

}  // namespace

TEST_F(CommandLineProgram, GivesTheRunsOfVelmora) {
  const QString a = P(QStringLiteral("in/a.ape")), b = P(QStringLiteral("in/b.ape"));
  const QString bad = P(QStringLiteral("in/bad.ape"));
  const QStringList unattended{QStringLiteral("-AUTOCONVERT"), QStringLiteral("-AUTOCLOSE")};
  const struct {
    const char *what;
    QStringList args;
    int exitCode;
    bool withWindows;  // velmora with a display runs it too (no message box can come up)
  } cases[] = {
      {"a list of APE files", unattended + QStringList{QStringLiteral("-SILENT=2"), a, b}, 0, true},
      {"a list with a damaged file, its log on standard error",
       unattended + QStringList{QStringLiteral("-SILENT"), a, bad, b}, 1, false},
      {"a CUE sheet split",
       unattended + QStringList{QStringLiteral("-SILENT=2"), QStringLiteral("disc.cue")}, 0, true},
      {"WAV tracks of the sheet",
       unattended + QStringList{QStringLiteral("-SILENT=2"),
                                QStringLiteral("-PROFILE=") + QStringLiteral(VELMORA_SOURCE_DIR) +
                                    QStringLiteral("/resources/profiles/WAV 44.1 kHz.ini"),
                                QStringLiteral("disc.cue")},
       0, true},
      {"a proved CUE split, its verdicts on standard error",
       unattended + QStringList{QStringLiteral("-SILENT"), QStringLiteral("-VERIFY"),
                                QStringLiteral("disc.cue")},
       0, false},
      {"nothing to convert", unattended + QStringList{P(QStringLiteral("in/missing.ape"))}, 2,
       false},
      {"no -AUTOCLOSE", {QStringLiteral("-AUTOCONVERT"), QStringLiteral("-SILENT=2"), a}, 2, false},
  };
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ++n;
    const TResult fromCli = Run(TProgram::Cli, c.args, P(QStringLiteral("cli%1").arg(n)));
    const TResult headless =
        Run(TProgram::VelmoraHeadless, c.args, P(QStringLiteral("headless%1").arg(n)));
    EXPECT_EQ(fromCli.ExitCode, c.exitCode) << fromCli.Err.toStdString();
    EXPECT_EQ(headless.ExitCode, fromCli.ExitCode);
    EXPECT_EQ(headless.Err.toStdString(), fromCli.Err.toStdString());
    EXPECT_EQ(headless.Files, fromCli.Files);
    EXPECT_EQ(headless.Audio, fromCli.Audio);
    EXPECT_EQ(headless.Tags, fromCli.Tags);
    EXPECT_EQ(headless.Playlists, fromCli.Playlists);
    if (c.exitCode != 2) {
      EXPECT_FALSE(fromCli.Files.isEmpty());
    }
    if (!c.withWindows) continue;
    const TResult windows =
        Run(TProgram::VelmoraWindows, c.args, P(QStringLiteral("windows%1").arg(n)));
    EXPECT_EQ(windows.ExitCode, fromCli.ExitCode) << windows.Err.toStdString();
    EXPECT_EQ(windows.Files, fromCli.Files);
    EXPECT_EQ(windows.Audio, fromCli.Audio);
    EXPECT_EQ(windows.Tags, fromCli.Tags);
    EXPECT_EQ(windows.Playlists, fromCli.Playlists);
  }
}

// The command-line program without -AUTOCONVERT has nothing to do: it shows its switches.
TEST_F(CommandLineProgram, WithoutAutoConvertItShowsTheSwitches) {
  QProcess p;
  p.start(cli, {P(QStringLiteral("in/a.ape"))});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 2);
  const QString err = QString::fromLocal8Bit(p.readAllStandardError());
  EXPECT_TRUE(err.contains(QStringLiteral("-AUTOCONVERT"))) << err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(P(QStringLiteral("in/a.mp3"))));
}

// A CUE split proves its tracks (the settings' default, or -VERIFY): each track's verdict and
// what became of the rip log beside the sheet are printed on standard error, and the verdicts
// are in the report; -VERIFY=OFF
// proves nothing and prints none of it.
TEST_F(CommandLineProgram, SplitProofOnStandardError) {
  WriteFile(P(QStringLiteral("in/disc.log")), "Some other program's log\r\n");
  const QStringList args{QStringLiteral("-AUTOCONVERT"), QStringLiteral("-AUTOCLOSE"),
                         QStringLiteral("-SILENT"), QStringLiteral("disc.cue")};
  const QString report = P(QStringLiteral("report.jsonl"));
  const TResult on = Run(TProgram::Cli, QStringList{QStringLiteral("-REPORT=") + report} + args,
                         P(QStringLiteral("on")));
  EXPECT_EQ(on.ExitCode, 0) << on.Err.toStdString();
  // The report gives each track's verdict too.
  const QByteArray lines = testsupport::ReadFile(report);
  EXPECT_EQ(lines.count("\"proof\":\"verified\""), 3) << lines.toStdString();
  for (const char *line :
       {"Velmora: 01. One.mp3: Done, verified", "Velmora: 02. Two.mp3: Done, verified",
        "Velmora: 03. Three.mp3: Done, verified",
        "Velmora: The rip log \"<log>\" was not read: it is no EAC or XLD log in English"})
    EXPECT_TRUE(QString(on.Err)
                    .replace(P(QStringLiteral("in/disc.log")), QStringLiteral("<log>"))
                    .contains(QLatin1String(line)))
        << line << "\n"
        << on.Err.toStdString();
  const TResult off = Run(TProgram::Cli, QStringList{QStringLiteral("-VERIFY=OFF")} + args,
                          P(QStringLiteral("off")));
  EXPECT_EQ(off.ExitCode, 0);
  EXPECT_FALSE(off.Err.contains(QStringLiteral("verified"))) << off.Err.toStdString();
  EXPECT_FALSE(off.Err.contains(QStringLiteral("rip log"))) << off.Err.toStdString();
  EXPECT_EQ(off.Audio, on.Audio);
}
