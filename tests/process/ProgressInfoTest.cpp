#include <gtest/gtest.h>

#include "process/ProgressInfo.h"

TEST(ProgressInfo, ProgressLineGivesTimeSizeBitrateAndPercent) {
  const TProgressValues v = ParseProgressLines(
      {QStringLiteral("Press [q] to stop"),
       QStringLiteral("size=    1234kB time=00:01:05.43 bitrate= 154.5kbits/s")});
  EXPECT_EQ(v.Time, QStringLiteral("00:01:05.43"));
  EXPECT_EQ(v.ElapsedSeconds, 65);
  EXPECT_EQ(v.Size, QStringLiteral("1.21 MB"));
  EXPECT_EQ(v.Bitrate, QStringLiteral("154.5 kbits/s"));
  EXPECT_EQ(ProgressPercent(v.ElapsedSeconds, 200), 32);  // 32.5 goes to the even 32
  EXPECT_EQ(ProgressTimeLabel(v.Time, 200), QStringLiteral("00:01:05.43 / 00:03:20"));
  EXPECT_EQ(ProgressTimeLabel(v.Time, 0), QStringLiteral("00:01:05.43 / "));
  EXPECT_EQ(ProgressStatusText(3, 10, 45),
            QStringLiteral("Converting file: 3 / 10  ::::  Complete: 45 %"));
  EXPECT_EQ(ProgressCaption(3, 10, 45), QStringLiteral("Progress: 45% (3 / 10)"));
  EXPECT_EQ(ProgressAppTitle(3, 10, 45), QStringLiteral("3 / 10  ::::  45% Velmora 1.0"));
  EXPECT_EQ(ProgressRunTitle(23, 3, 10, 45),
            QStringLiteral("Total: 23%  ::::  3 / 10  ::::  45% Velmora 1.0"));
  EXPECT_EQ(RunSummaryText(3, 1, 0), QStringLiteral("3 converted, 1 failed, 0 skipped"));
}

TEST(ProgressInfo, EdgeCases) {
  // 3 000 000 kB; ffmpeg 5.1's real line with the rest after the rate.
  TProgressValues v = ParseProgressLines(
      {QStringLiteral("size= 3000000kB time=00:00:16.35 bitrate= 128.3kbits/s speed=32.7x    ")});
  EXPECT_EQ(v.Size, QStringLiteral("2.86 GB"));
  EXPECT_EQ(v.Bitrate, QStringLiteral("128.3 kbits/s"));
  // The bit rate alone, also when ffmpeg knows none yet.
  v = ParseProgressLines(
      {QStringLiteral("size=       0kB time=00:00:00.00 bitrate=N/A speed= 0x")});
  EXPECT_EQ(v.Bitrate, QStringLiteral("N/A"));

  // Nothing after the time: neither time nor seconds change; unparsable size stays as text.
  v = ParseProgressLines({QStringLiteral("size=N/A time=00:00:01.00")});
  EXPECT_FALSE(v.bTime);
  EXPECT_EQ(v.ElapsedSeconds, -1);
  EXPECT_EQ(v.Size, QStringLiteral("N/A"));
  EXPECT_FALSE(v.bBitrate);

  // "time=" and "size=" are case-sensitive; other lines are skipped.
  v = ParseProgressLines({QStringLiteral("SIZE=1kB TIME=00:00:01.00 x"), QStringLiteral("hello")});
  EXPECT_FALSE(v.bTime || v.bSize || v.bBitrate);

  // The line nearest the top wins.
  v = ParseProgressLines({QStringLiteral("size=1kB time=00:00:01.00 bitrate=1.0kbits/s"),
                          QStringLiteral("size=2kB time=00:00:02.00 bitrate=2.0kbits/s")});
  EXPECT_EQ(v.ElapsedSeconds, 1);

  // A "Multiple frames" line anywhere (any case) freezes the display for the file.
  v = ParseProgressLines({QStringLiteral("multiple frames in a packet from stream 0"),
                          QStringLiteral("size=2kB time=00:00:02.00 bitrate=2.0kbits/s")});
  EXPECT_TRUE(v.bStop);

  EXPECT_EQ(ProgressPercent(65, 0), 0);
  EXPECT_EQ(ProgressPercent(0, 100), 0);
  EXPECT_EQ(ProgressPercent(250, 200), 100);
}
