#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <vector>

#include "TestSupport.h"
#include "conversion/EncodingParams.h"
#include "conversion/RunState.h"
#include "media/FFmpegProbe.h"
#include "process/ConRun.h"
#include "process/ErrorLog.h"
#include "process/ProgressInfo.h"
#include "settings/AppParams.h"
#include "util/KW_FileSystem.h"

namespace {

// Every line the runner hands to the line handler, with the list as it was at that moment.
struct Recorder {
  std::vector<QString> lines;
  std::vector<QStringList> snapshots;
  QStringList output;
  Recorder() {
    SetConsoleLineHandler([this](qint64 pid, const QString &line) {
      EXPECT_NE(pid, 0);
      EXPECT_EQ(pid, ConsoleProcessHandle);
      lines.push_back(line);
      snapshots.push_back(output);
    });
  }
  ~Recorder() { SetConsoleLineHandler({}); }
  quint32 Sh(const QString &script) {
    return RunConsole(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, &output);
  }
};

QStringList Split(const QByteArray &bytes, std::vector<QStringList> *steps = nullptr) {
  QStringList out;
  TConsoleLineSplitter sp;
  const TConsoleLineSplitter::TEmit emit = [&](const QByteArray &line, bool newEntry) {
    ApplyConsoleLine(out, QString::fromLatin1(line), newEntry);
    if (steps) steps->push_back(out);
  };
  sp.Feed(bytes.constData(), bytes.size(), emit);
  sp.Finish(emit);
  return out;
}

}  // namespace

TEST(ConsoleLines, CrEmitsAndReplacesLfStartsANewEntry) {
  struct Case {
    const char *bytes;
    const char *expected;  // entries joined by "|"
  };
  const Case cases[] = {
      {"abc\r\ndef\r\n", "abc|def|"},
      {"p1\rp2\r", ""},
      {"p1\rwarning\r\np3\r", "warning|"},
      {"one\ntwo\n\nthree", "one|two||three"},  // LF alone ends a line as CR LF does
      {"p1\rp2\r\n", "p2|"},
      {"tail", "tail"},
      {"", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Split(c.bytes), QString::fromLatin1(c.expected).split(QLatin1Char('|'))) << c.bytes;

  // While the child runs, progress lines replace one another.
  std::vector<QStringList> steps;
  Split("p1\rwarning\r\np3\r", &steps);
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[0], QStringList{QStringLiteral("p1")});
  EXPECT_EQ(steps[1], QStringList{QStringLiteral("warning")});
  EXPECT_EQ(steps[2], (QStringList{QStringLiteral("warning"), QStringLiteral("p3")}));
}

TEST(ConsoleLines, LongLinesAreCutInto20480BytePieces) {
  QByteArray bytes(50000, 'x');
  bytes += "\r\n";
  const QStringList out = Split(bytes);
  ASSERT_EQ(out.size(), 4);
  EXPECT_EQ(out[0].size(), 20480);
  EXPECT_EQ(out[1].size(), 20480);
  EXPECT_EQ(out[2].size(), 50000 - 2 * 20480);
  EXPECT_EQ(out[3], QString());
}

TEST(RunConsole, RealChildLinesReachTheHandlerInOrder) {
  Recorder r;
  EXPECT_EQ(
      r.Sh(QStringLiteral("printf 'abc\\r\\ndef\\r\\n'; printf 'p1\\r'; printf 'p2\\r'; exit 3")),
      3u);
  EXPECT_EQ(r.output, (QStringList{QStringLiteral("abc"), QStringLiteral("def"), QString()}));
  // Every emitted line reaches the handler, the empty end-of-run line included.
  EXPECT_EQ(r.lines, (std::vector<QString>{QStringLiteral("abc"), QStringLiteral("def"),
                                           QStringLiteral("p1"), QStringLiteral("p2"), QString()}));
  EXPECT_EQ(r.snapshots[3],
            (QStringList{QStringLiteral("abc"), QStringLiteral("def"), QStringLiteral("p2")}));
  EXPECT_EQ(ConsoleProcessHandle, 0);
}

TEST(RunConsole, SilentChildKeepsTheIdleHandlerRunning) {
  int idles = 0;
  SetConsoleIdleHandler([&idles] { ++idles; });
  Recorder r;
  EXPECT_EQ(r.Sh(QStringLiteral("sleep 0.5; printf done")), 0u);
  SetConsoleIdleHandler([] {});
  EXPECT_GT(idles, 0);
  EXPECT_EQ(r.output, QStringList{QStringLiteral("done")});
}

TEST(RunConsole, ExitCodes) {
  Recorder r;
  EXPECT_EQ(r.Sh(QStringLiteral("exit 0")), 0u);
  EXPECT_EQ(r.Sh(QStringLiteral("exit 255")), 255u);
  EXPECT_EQ(r.Sh(QStringLiteral("kill -9 $$")), 137u);  // killed by a signal: never 0
}

TEST(RunConsole, StartFailureRaisesSystemError) {
  try {
    RunConsole(QStringLiteral("/nonexistent/ffmpeg"), {}, nullptr);
    FAIL() << "no error";
  } catch (const EOSError &e) {
    EXPECT_EQ(e.Code, 2);
    EXPECT_EQ(QString::fromStdString(e.what()),
              QStringLiteral("System Error.  Code: 2.\nNo such file or directory"));
  }
  EXPECT_EQ(ConsoleProcessHandle, 0);
}

TEST(RunConsole, EmptyWorkDirIsTheProgramFolder) {
  Recorder r;
  r.Sh(QStringLiteral("pwd -P"));
  EXPECT_EQ(r.output.value(0), QDir(ExeDir()).canonicalPath());
  QTemporaryDir dir;
  QStringList out;
  RunConsole(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("pwd -P")}, &out,
             dir.path());
  EXPECT_EQ(out.value(0), QDir(dir.path()).canonicalPath());
}

TEST(RunConsole, ArgumentsAreNeverSplitOrInterpreted) {
  Recorder r;
  const QString name = QStringLiteral("a \"b\" $(echo x) 'c'.mp3");
  RunConsole(QStringLiteral("/bin/printf"), {QStringLiteral("%s\\r\\n"), name}, &r.output);
  EXPECT_EQ(r.output.value(0), name);
}

TEST(RunConsole, WriteToConsoleReachesTheChild) {
  EXPECT_FALSE(WriteToConsole(QStringLiteral("q")));  // no child
  Recorder r;
  bool written = false;
  SetConsoleLineHandler([&](qint64, const QString &line) {
    if (line == QLatin1String("ready")) written = WriteToConsole(QStringLiteral("q"));
  });
  // The child answers the byte it reads (no line end is sent).
  const quint32 code =
      RunConsole(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys\nsys.stdout.write('ready\\r\\n'); sys.stdout.flush()\n"
                                 "c = sys.stdin.read(1)\nsys.stdout.write('got ' + c + '\\r\\n')")},
                 &r.output);
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(written);
  EXPECT_EQ(r.output.value(1), QStringLiteral("got q"));
}

// Real ffmpeg: the default settings convert a WAV to MP3 while progress lines are parsed.
TEST(RunConsoleFFmpeg, DefaultSettingsConvertAndReportProgress) {
  QTemporaryDir dir;
  const QString wav = dir.filePath(QStringLiteral("in put's.wav"));
  ASSERT_TRUE(testsupport::MakeSine(wav, 20));
  TEncodingParams ep;
  ep.fIn = wav;
  ep.fOut = dir.filePath(QStringLiteral("out \"1\".mp3"));
  AppParams.ffmpeg = testsupport::FFmpeg();
  GetEncodingParams(DefaultEncoderControls(PreparedEncoderControls()), ep);
  ASSERT_FALSE(ep.ffmpeg.isEmpty());

  ConsoleOutput.clear();
  std::vector<TProgressValues> seen;
  SetConsoleLineHandler(
      [&seen](qint64, const QString &) { seen.push_back(ParseProgressLines(ConsoleOutput)); });
  const quint32 code = RunConsole(ep.ffmpeg, ep.Args_OnePass, &ConsoleOutput);
  SetConsoleLineHandler({});
  EXPECT_EQ(code, 0u) << ConsoleOutput.join(QLatin1Char('\n')).toStdString();
  EXPECT_GT(FileSizeOf(ep.fOut), 10000);
  bool sawTime = false;
  for (const TProgressValues &v : seen) {
    if (!v.bTime) continue;
    sawTime = true;
    EXPECT_TRUE(v.bSize);
    EXPECT_GE(v.ElapsedSeconds, 0);
  }
  EXPECT_TRUE(sawTime);
  // The probe of the result sees the MP3 stream.
  TVideoFileInfo vfi;
  ProbeMediaFile(ep.fOut, ep.ffmpeg, vfi);
  EXPECT_EQ(vfi.AudioStreams[0].CodecFF, QStringLiteral("mp3"));
  EXPECT_EQ(vfi.Seconds, 20u);
}

TEST(RunConsoleFFmpeg, FailedRunIsLoggedWithoutBanner) {
  QTemporaryDir dir;
  QStringList out;
  const quint32 code = RunConsole(
      testsupport::FFmpeg(),
      {QStringLiteral("-y"), QStringLiteral("-i"), dir.filePath(QStringLiteral("missing.ape")),
       dir.filePath(QStringLiteral("x.mp3"))},
      &out);
  EXPECT_NE(code, 0u);
  ASSERT_TRUE(out.join(QLatin1Char('\n')).contains(QLatin1String("ffmpeg version")));
  FilterConsoleOutput(out);
  const QString text = out.join(QLatin1Char('\n'));
  EXPECT_FALSE(text.contains(QLatin1String("ffmpeg version")));
  EXPECT_FALSE(text.contains(QLatin1String("configuration:")));
  EXPECT_FALSE(text.contains(QLatin1String("libavcodec")));
  EXPECT_TRUE(text.contains(QLatin1String("No such file or directory"))) << text.toStdString();
}

TEST(RunConsoleFFmpeg, QStopsALongConversion) {
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("long.mp3"));
  bool sent = false;
  SetConsoleLineHandler([&sent](qint64, const QString &line) {
    if (!sent && line.contains(QLatin1String("time="))) sent = WriteToConsole(QStringLiteral("q"));
  });
  // -re reads at the native rate, so the hour-long input cannot finish on its own here.
  const quint32 code = RunConsole(
      testsupport::FFmpeg(),
      {QStringLiteral("-re"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
       QStringLiteral("sine=d=3600"), QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), out},
      nullptr);
  SetConsoleLineHandler({});
  EXPECT_TRUE(sent);
  EXPECT_EQ(code, 0u);
  TVideoFileInfo vfi;
  ProbeMediaFile(out, testsupport::FFmpeg(), vfi);
  EXPECT_LT(vfi.Seconds, 3600u);
}

// A run started from a line handler runs inside the outer one; the outer child can be
// stopped by its id while the inner one goes on.
TEST(RunConsole, AChildIsStoppedByItsIdNotTheOneStartedLast) {
  qint64 outerPid = 0, innerPid = 0;
  quint32 innerCode = 1;
  bool outerStopped = false;
  QStringList innerOut;
  SetConsoleLineHandler([&](qint64 pid, const QString &line) {
    if (line == QLatin1String("outer") && innerPid == 0) {
      EXPECT_EQ(pid, outerPid);
      innerCode = RunConsole(
          QStringLiteral("/bin/sh"),
          {QStringLiteral("-c"), QStringLiteral("echo inner; read -r x; echo \"got $x\"")},
          &innerOut, QString(), [&](qint64 p) { innerPid = p; });
    } else if (line == QLatin1String("inner")) {
      EXPECT_EQ(ConsoleProcessHandle, innerPid);
      outerStopped = TerminateConsoleProcess(outerPid);
      EXPECT_TRUE(WriteToConsole(QStringLiteral("y\n"), innerPid));
    }
  });
  const quint32 outerCode =
      RunConsole(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("echo outer; exec sleep 30")}, nullptr,
                 QString(), [&](qint64 p) { outerPid = p; });
  SetConsoleLineHandler({});
  EXPECT_NE(outerPid, 0);
  EXPECT_TRUE(outerStopped);
  EXPECT_EQ(outerCode, 128u + 9u);  // SIGKILL
  EXPECT_EQ(innerCode, 0u);
  EXPECT_EQ(innerOut.value(1), QStringLiteral("got y"));
  EXPECT_EQ(ConsoleProcessHandle, 0);
  EXPECT_FALSE(TerminateConsoleProcess(outerPid));  // no longer running
}
