#include <gtest/gtest.h>

#include "conversion/JobConsole.h"

namespace {

// ffmpeg 5.1's output on a full disk, as captured (it exits with code 0).
const char *kDiskFull =
    "Input #0, wav, from '/in/a.ape':\n"
    "  Duration: 00:00:20.00, bitrate: 1411 kb/s\n"
    "  Stream #0:0: Audio: pcm_s16le ([1][0][0][0] / 0x0001), 44100 Hz, 2 channels, s16\n"
    "Output #0, mp3, to '/out/.a.mp3.1-1.part.mp3':\n"
    "size=       0kB time=00:00:00.00 bitrate=N/A speed=N/A    \r"
    "size=      94kB time=00:00:14.96 bitrate=  51.5kbits/s speed=29.8x    \r"
    "Error writing trailer of /out/.a.mp3.1-1.part.mp3: No space left on device\n"
    "size=     100kB time=00:00:20.01 bitrate=  40.9kbits/s speed=28.4x    \n"
    "video:0kB audio:126kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: "
    "unknown\n"
    "Error closing file /out/.a.mp3.1-1.part.mp3: No space left on device\n";

TJobConsole Read(const QByteArray &bytes) {
  TJobConsole c;
  c.Feed(bytes);
  c.Finish();
  return c;
}

}  // namespace

TEST(JobConsole, ReadsTheInputLengthAndTheSignsOfAFailure) {
  TJobConsole full = Read(kDiskFull);
  EXPECT_TRUE(full.WriteError());
  EXPECT_FALSE(full.EmptyOutput());
  EXPECT_EQ(full.InputDurationMs(), 20000);
  EXPECT_EQ(full.DecodedMs(), 20010);

  // A truncated source: ffmpeg says so in passing and still exits with 0.
  TJobConsole damaged = Read(
      "  Duration: 00:00:07.65, start: 0.000000, bitrate: 104 kb/s\n"
      "[ape @ 0x55b6752ef380] Error decoding frame\n"
      "Error while decoding stream #0:0: Invalid data found when processing input\n"
      "size=      64kB time=00:00:03.76 bitrate= 139.3kbits/s speed=10.4x    \n");
  EXPECT_TRUE(damaged.DecodeErrors());
  EXPECT_FALSE(damaged.WriteError());
  EXPECT_EQ(damaged.DecodedMs(), 3760);

  TJobConsole empty = Read(
      "  Duration: N/A, bitrate: N/A\n"
      "size=       0kB time=00:00:00.00 bitrate=N/A speed=   0x    \n"
      "Output file is empty, nothing was encoded (check -ss / -t / -frames parameters if used)\n");
  EXPECT_TRUE(empty.EmptyOutput());
  EXPECT_EQ(empty.InputDurationMs(), -1);
  EXPECT_EQ(empty.DecodedMs(), 0);

  // Only the first input's Duration line counts, not metadata of the output.
  TJobConsole twice = Read(
      "  Duration: 00:01:00.00, start: 0.0\nOutput #0, mp3, to 'x':\n  Duration: 00:00:01.00,\n");
  EXPECT_EQ(twice.InputDurationMs(), 60000);
}

// Warnings between progress lines: every line is parsed once, the latest progress wins.
TEST(JobConsole, ManyWarningLinesCostLinearWork) {
  TJobConsole c;
  QByteArray chunk;
  qint64 bytes = 0;
  const int warnings = 20000;
  for (int i = 1; i <= warnings; ++i) {
    chunk += "[mp3 @ 0x1] Queue input is backward in time\n";
    if (i % 100 == 0)
      chunk += "size=" + QByteArray::number(i) +
               "kB time=00:00:" + QByteArray::number(i / 1000).rightJustified(2, '0') +
               ".00 bitrate= 128.0kbits/s speed=9x    \r";
    if (chunk.size() > 4096) {
      bytes += chunk.size();
      c.Feed(chunk);
      chunk.clear();
    }
  }
  bytes += chunk.size();
  c.Feed(chunk);
  c.Finish();
  EXPECT_EQ(c.Progress().Time, QStringLiteral("00:00:20.00"));
  EXPECT_EQ(c.Progress().ElapsedSeconds, 20);
  // Each character was looked at once: no rescan of the lines gathered so far.
  EXPECT_LE(c.ParsedChars(), bytes);
  EXPECT_GT(c.ParsedChars(), bytes / 2);
  // The kept lines are bounded, and the head of the output (the input block) stays.
  EXPECT_LE(c.Lines().size(), TJobConsole::MaxKeptLines);
  EXPECT_EQ(c.Lines().first(), QStringLiteral("[mp3 @ 0x1] Queue input is backward in time"));
}

// Lines at the splitter's length cap: what is kept is bounded in characters too (4000 such
// lines would be 160 MB), with the first line and the newest one kept.
TEST(JobConsole, KeptConsoleIsBoundedInCharacters) {
  TJobConsole c;
  c.Feed("Input #0, ape, from 'in.ape':\n");
  const QByteArray longLine(TConsoleLineSplitter::MaxLineBytes, 'x');
  for (int i = 0; i < 4000; ++i) c.Feed(longLine + '\n');
  c.Feed("last line\n");
  c.Finish();
  qsizetype chars = 0;
  for (const QString &line : c.Lines()) chars += line.size();
  EXPECT_LE(chars, TJobConsole::MaxKeptChars);
  EXPECT_GT(c.Lines().size(), 10);
  EXPECT_EQ(c.Lines().first(), QStringLiteral("Input #0, ape, from 'in.ape':"));
  EXPECT_TRUE(c.Lines().contains(QStringLiteral("last line")));
}

TEST(JobConsole, Verdicts) {
  struct Case {
    const char *name;
    TJobFacts facts;
    TJobVerdict expected;
  };
  auto facts = [](quint32 code, bool aborted, bool write, bool empty, bool decode, qint64 decoded,
                  qint64 expected, qint64 size) {
    TJobFacts f;
    f.ExitCode = code;
    f.Aborted = aborted;
    f.WriteError = write;
    f.EmptyOutput = empty;
    f.DecodeErrors = decode;
    f.DecodedMs = decoded;
    f.ExpectedMs = expected;
    f.TempSize = size;
    return f;
  };
  const Case cases[] = {
      {"good", facts(0, false, false, false, false, 20000, 20000, 5000), TJobVerdict::Ok},
      {"aborted wins", facts(1, true, true, false, false, 100, 20000, 5), TJobVerdict::Aborted},
      {"exit code", facts(69, false, false, true, false, 0, 15630, 253), TJobVerdict::ExitCode},
      {"full disk", facts(0, false, true, false, false, 20010, 20000, 102400),
       TJobVerdict::WriteError},
      {"nothing encoded", facts(0, false, false, true, false, 0, -1, 253), TJobVerdict::NoAudio},
      {"no file", facts(0, false, false, false, false, 3000, 3000, -1), TJobVerdict::NoAudio},
      {"empty file", facts(0, false, false, false, false, 3000, 3000, 0), TJobVerdict::NoAudio},
      {"decoding errors", facts(0, false, false, false, true, 3760, 7650, 64000),
       TJobVerdict::DecodeErrors},
      {"clearly short", facts(0, false, false, false, false, 1350, 7650, 25000),
       TJobVerdict::ShortOutput},
      // 1.5 s short of 100 s is only 1.5 %; 0.9 s short of 3 s is under a second.
      {"long, slightly short", facts(0, false, false, false, false, 98500, 100000, 9),
       TJobVerdict::Ok},
      {"short, under a second", facts(0, false, false, false, false, 2100, 3000, 9),
       TJobVerdict::Ok},
      {"unknown length", facts(0, false, false, false, false, 2100, -1, 9), TJobVerdict::Ok},
      // No progress line: nothing says audio was written, whether the length is known or not.
      {"no progress line", facts(0, false, false, false, false, -1, 3000, 4096),
       TJobVerdict::NoProgress},
      {"no progress, no length", facts(0, false, false, false, false, -1, -1, 4096),
       TJobVerdict::NoProgress},
  };
  for (const Case &c : cases) EXPECT_EQ(JudgeConversion(c.facts), c.expected) << c.name;
  EXPECT_TRUE(VerdictKeepsOutput(TJobVerdict::DecodeErrors));
  EXPECT_TRUE(VerdictKeepsOutput(TJobVerdict::ShortOutput));
  EXPECT_FALSE(VerdictKeepsOutput(TJobVerdict::WriteError));
  EXPECT_FALSE(VerdictKeepsOutput(TJobVerdict::Aborted));
  EXPECT_FALSE(VerdictKeepsOutput(TJobVerdict::NoProgress));
}
