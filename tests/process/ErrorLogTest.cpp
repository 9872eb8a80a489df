#include <gtest/gtest.h>

#include "TestSupport.h"
#include "process/ConRun.h"
#include "process/ErrorLog.h"

TEST(ErrorLog, FilterRemovesNoiseWithItsCaseRules) {
  QStringList lines = {
      QStringLiteral("ffmpeg version N-1234 Copyright"),  // prefix, any case
      QStringLiteral("  CONFIGURATION: --enable-gpl"),    // prefix, any case
      QStringLiteral("  libavcodec     59. 37.100 / 59. 37.100"),
      QStringLiteral("  built with gcc 12"),
      QStringLiteral("   "),
      QString(),
      QStringLiteral("press [Q] to stop, [?] for help"),
      QStringLiteral("[mp3 @ 0x1] Header missing"),      // substring, exact case
      QStringLiteral("[mp3 @ 0x1] Header Missing"),      // other case: stays
      QStringLiteral("[mpeg4 @ 0x2] Error at MB: 12"),   // pair
      QStringLiteral("[mpeg4 @ 0x2] something else"),    // one half of a pair: stays
      QStringLiteral("[vcd @ 1] buffer underflow i=1"),  // pair
      QStringLiteral("x.ape: No such file or directory"),
  };
  FilterConsoleOutput(lines);
  EXPECT_EQ(lines, (QStringList{QStringLiteral("[mp3 @ 0x1] Header Missing"),
                                QStringLiteral("[mpeg4 @ 0x2] something else"),
                                QStringLiteral("x.ape: No such file or directory")}));
}

TEST(ErrorLog, CapturedFailedConversionKeepsOnlyTheCause) {
  const QByteArray bytes = testsupport::ReadFile(
      testsupport::Fixture(QStringLiteral("ffmpeg-console/convert_longloop_error.stderr")));
  if (bytes.isEmpty()) GTEST_SKIP() << "fixture missing";
  QStringList lines;
  TConsoleLineSplitter sp;
  const TConsoleLineSplitter::TEmit emit = [&](const QByteArray &l, bool n) {
    ApplyConsoleLine(lines, QString::fromUtf8(l), n);
  };
  sp.Feed(bytes.constData(), bytes.size(), emit);
  sp.Finish(emit);
  FilterConsoleOutput(lines);
  ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(lines[0].contains(QLatin1String("Too many frames")));
}

TEST(ErrorLog, EntryLayout) {
  const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9));
  const QString text = ErrorLogEntryText(1, {QStringLiteral("line a"), QStringLiteral("line b")});
  EXPECT_EQ(text, QStringLiteral("ExitCode: 1\r\nline a\r\nline b\r\n"));
  QStringList e = ErrorLogEntryLines(text, 2, when);
  ASSERT_EQ(e.size(), 7);
  EXPECT_EQ(e[0], QStringLiteral("Error # 2"));
  EXPECT_EQ(e[1], QStringLiteral("----------"));
  EXPECT_TRUE(e[2].startsWith(QLatin1String("Date & Time: ")));
  EXPECT_TRUE(e[2].contains(QLatin1String(" / ")));
  EXPECT_TRUE(e[2].contains(QLatin1String("7:08:09")));
  EXPECT_EQ(e[3], QStringLiteral("ExitCode: 1"));
  EXPECT_EQ(e[5], QStringLiteral("line b"));
  EXPECT_EQ(e[6], QString(69, QLatin1Char('-')));

  // Number 0: no "Error #" line and no ten hyphens. A banner-only run logs the code alone.
  e = ErrorLogEntryLines(ErrorLogEntryText(69, {}), 0, when);
  ASSERT_EQ(e.size(), 3);
  EXPECT_TRUE(e[0].startsWith(QLatin1String("Date & Time: ")));
  EXPECT_EQ(e[1], QStringLiteral("ExitCode: 69"));
}

// An entry names the input and the output on lines of their own, and the filter keeps
// ffmpeg's line that names the input with its reason.
TEST(ErrorLog, EntryNamesTheFilesAndKeepsTheCause) {
  QStringList lines = {QStringLiteral("ffmpeg version 5.1.9"),
                       QStringLiteral("Format ape detected only with low score of 1, misdetection "
                                      "possible!"),
                       QStringLiteral("/m/x.ape: Invalid data found when processing input"),
                       QStringLiteral("/m/other.ape: Invalid data found when processing input")};
  FilterConsoleOutput(lines, {QStringLiteral("/m/x.ape")});
  EXPECT_EQ(lines,
            (QStringList{QStringLiteral("Format ape detected only with low score of 1, "
                                        "misdetection possible!"),
                         QStringLiteral("/m/x.ape: Invalid data found when processing input")}));

  TErrorLogEntry e;
  e.ExitCode = 1;
  e.Input = QStringLiteral("/m/x.ape");
  e.Output = QStringLiteral("/out/x.mp3");
  e.Console = lines;
  // Velmora's reason first (its lines each a line of the log), then the files, then ffmpeg's
  // exit code and lines.
  e.Reason = QStringLiteral("Error: not a valid APE file\nffmpeg: the line of the cause");
  EXPECT_EQ(ErrorLogEntryText(e),
            QStringLiteral("Error: not a valid APE file\r\nffmpeg: the line of the cause\r\n"
                           "Input file: /m/x.ape\r\nOutput file: /out/x.mp3\r\nExitCode: 1\r\n") +
                lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
  // A row that never ran: no exit code.
  e.Ran = false;
  e.Reason = QStringLiteral("Error: not a regular file");
  e.Console.clear();
  EXPECT_EQ(ErrorLogEntryText(e), QStringLiteral("Error: not a regular file\r\nInput file: "
                                                 "/m/x.ape\r\nOutput file: /out/x.mp3\r\n"));
}
