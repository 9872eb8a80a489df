/*
 * Checks how CUE sheets are read, from single time values up to whole discs. Most tests write a
 * sheet and short sine files into a temporary folder, let TCUE read them and compare the resulting
 * disc and track data; others pass text or bytes directly. Audio lengths come from a hook that
 * runs ffprobe and counts its calls, so the tests also see which files were measured. Without the
 * hook, or without the audio file, a file's last track has no known end. Further tests cover text
 * encodings, sheets embedded in audio files, replacements for missing images, the text report and
 * the reasons given for unusable times.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "conversion/EncodingParams.h"
#include "cue/CUEFiles.h"
#include "cue/CuePage.h"
#include "cue/EmbeddedCue.h"
#include "ui/AppStrings.h"
#include "util/KW_Strings.h"

using namespace testsupport;

namespace {

QString S(const char *utf8) { return QString::fromUtf8(utf8); }

// Length of an audio file from the real ffprobe; counts the calls per file.
struct TFFprobe {
  // Keyed by the file path as TCUE passes it, so two spellings of one path would show up as two
  // entries.
  QHash<QString, int> Calls;

  TCueProbeFunction Hook() {
    // The function keeps a pointer to this object, so the object has to stay alive and in place
    // for as long as the TCUE may still probe.
    return [this](const QString &file, TCueAudioLength &len) {
      // Counted before ffprobe runs, so a failed attempt counts as well.
      ++Calls[file];
      QProcess p;
      p.start(QStandardPaths::findExecutable(QStringLiteral("ffprobe")),
              {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
               QStringLiteral("format=duration"), QStringLiteral("-of"),
               QStringLiteral("default=nw=1:nk=1"), file});
      // Also covers a missing ffprobe: the search then gives an empty program name, the start
      // fails and waitForFinished returns false.
      if (!p.waitForFinished(60000) || p.exitCode() != 0) return false;
      bool ok = false;
      const double secs = QString::fromUtf8(p.readAllStandardOutput()).trimmed().toDouble(&ok);
      if (!ok) return false;
      len.DurationMs = secs * 1000;
      // The time text has three decimals and the disc length shows two, so the last digit is cut
      // off: 300 seconds give "00:05:00.000" and then "00:05:00.00".
      len.DurationStr = MsToTimeStr(RoundHalfEven(len.DurationMs)).chopped(1);
      return true;
    };
  }
};

// Small mono WAV files keep the tests quick; their lengths are exact to the sample.
QString MakeAudio(const QTemporaryDir &dir, const QString &name, double seconds) {
  const QString path = dir.filePath(name);
  // At 8000 samples a second one millisecond is 8 samples, so lengths such as 2.5 s (20000
  // samples) come out without rounding.
  EXPECT_TRUE(MakeSine(path, seconds, {}, 8000, 1)) << name.toStdString();
  return path;
}

QString WriteCue(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
  const QString path = dir.filePath(name);
  EXPECT_TRUE(WriteFile(path, bytes));
  return path;
}

// The expected times of one track in milliseconds. An empty initializer gives three zeros.
struct TTimes {
  qint32 Start;
  qint32 End;
  qint32 Duration;
};

// Compares only the numbers. An end of 0 can also mean "unknown", so tests that care about that
// check the time texts as well. `what` names the case in a failure message.
void ExpectTimes(const TTrackInfo &t, const TTimes &want, const char *what) {
  EXPECT_EQ(t.TrackStartMs, want.Start) << what << " track " << t.No;
  EXPECT_EQ(t.TrackEndMs, want.End) << what << " track " << t.No;
  EXPECT_EQ(t.DurationMsSec, want.Duration) << what << " track " << t.No;
}

}  // namespace

TEST(CueTimes, FramesMsfAndTheirTexts) {
  // A second has 75 frames and the result is rounded to the nearest millisecond: 74 * 1000 / 75 =
  // 986.67 gives 987, 37 frames are 493.33 and give 493, and 3 frames are exactly 40.
  EXPECT_EQ(FramesToMs(74), 987);
  EXPECT_EQ(FramesToMs(37), 493);
  EXPECT_EQ(FramesToMs(3), 40);
  EXPECT_EQ(FramesToMs(0), 0);
  EXPECT_EQ(MinutesToMs(3), 180000);
  // 3 * 60 + 25 = 205 seconds, plus 493 ms for the 37 frames.
  EXPECT_EQ(MsfToMs(StrToMsf(QStringLiteral("03:25:37"))), 205493);

  // StrToMsf is the lenient reader: it reports no error, and a part that is missing or not a
  // number becomes 0 while the others keep their values. Two parts are read as minutes and
  // seconds, and a fourth part costs the frames their value. Signs and large minutes pass through,
  // so range checks are left to ReadCueTime in the next test.
  const struct {
    const char *Text;
    int M, S, F;
  } cases[] = {
      {"03:25:37", 3, 25, 37},
      {" 1 : 2 : 3 ", 1, 2, 3},
      {"07:30", 7, 0, 0},
      {"notatime", 0, 0, 0},
      {"", 0, 0, 0},
      {"xx:02:03", 0, 2, 3},
      {"01:02:03:04", 1, 2, 0},
      {"300:01:02", 300, 1, 2},  // minutes are not cut to a byte
      {"-1:00:00", -1, 0, 0},
  };
  for (const auto &c : cases) {
    const TMSF m = StrToMsf(QString::fromLatin1(c.Text));
    EXPECT_EQ(m.M, c.M) << c.Text;
    EXPECT_EQ(m.S, c.S) << c.Text;
    EXPECT_EQ(m.F, c.F) << c.Text;
  }
  // Each part is padded to two digits, but longer minutes are written in full.
  EXPECT_EQ(MsfToStr(TMSF{3, 5, 7}), QStringLiteral("03:05:07"));
  EXPECT_EQ(MsfToStr(TMSF{255, 0, 74}), QStringLiteral("255:00:74"));
  EXPECT_EQ(MsfToMs(TMSF{300, 0, 0}), 18000000);
}

TEST(CueTimes, StrictReadingOfIndexTimes) {
  // ReadCueTime takes exactly three parts of plain digits, with seconds below 60 and frames below
  // 75. The upper limit lies on the minutes: 35790:59:74 is 2147459987 ms and fits below
  // 2147483647, while minute 35791 is refused even at :00:00, since its last frames would no
  // longer fit.
  const struct {
    const char *Text;
    bool Valid;
    int M, S, F;
  } cases[] = {
      {"03:25:37", true, 3, 25, 37},
      {"0:0:0", true, 0, 0, 0},
      {"300:00:00", true, 300, 0, 0},
      {"35790:59:74", true, 35790, 59, 74},  // still fits in 32-bit milliseconds
      {"35791:00:00", false, 0, 0, 0},
      {"00:59:74", true, 0, 59, 74},
      {"00:60:00", false, 0, 0, 0},
      {"00:00:75", false, 0, 0, 0},
      {"99:99:99", false, 0, 0, 0},
      {"-1:00:00", false, 0, 0, 0},
      {"+1:00:00", false, 0, 0, 0},
      {"1a:00:00", false, 0, 0, 0},
      {"01:02", false, 0, 0, 0},
      {"01:02:03:04", false, 0, 0, 0},
      {"01::03", false, 0, 0, 0},
      {"", false, 0, 0, 0},
      {"9999999999:00:00", false, 0, 0, 0},
  };
  for (const auto &c : cases) {
    // A new value for each case, so that a refused text can be seen to leave 0:0:0 and nothing
    // half read.
    TMSF m;
    EXPECT_EQ(ReadCueTime(QString::fromLatin1(c.Text), m), c.Valid) << c.Text;
    EXPECT_EQ(m.M, c.M) << c.Text;
    EXPECT_EQ(m.S, c.S) << c.Text;
    EXPECT_EQ(m.F, c.F) << c.Text;
  }
}

TEST(CueValues, QuotesCommentsAndSemicolons) {
  // Blanks are trimmed outside the quotes and inside them, and a value without its closing quote
  // runs to the end of the line.
  const struct {
    const char *In;
    const char *Out;
  } cases[] = {
      {"\"Only Shallow\"", "Only Shallow"},
      {"Racines", "Racines"},
      {"\"A; B\"", "A; B"},        // ";" inside the quotes is kept
      {"\"A\" ; a comment", "A"},  // ";" after the closing quote starts a comment
      {"A ; B", "A"},              // an unquoted value ends at its first ";"
      {"A;B;C", "A"},
      {"\"Title\" trailing", "Title"},  // text after the closing quote is dropped
      {"\"unterminated", "unterminated"},
      {"\"\"", ""},
      {"", ""},
      {"  \"  spaced  \"  ", "spaced"},
  };
  for (const auto &c : cases) EXPECT_EQ(GetCueValue(S(c.In)), S(c.Out)) << c.In;

  EXPECT_EQ(RemoveQuotes(QStringLiteral("\"x\"")), QStringLiteral("x"));
  // A lone quote is opening and closing quote at once; nothing may be left of it.
  EXPECT_EQ(RemoveQuotes(QStringLiteral("\"")), QString());
  // Positions count from 0, and -1 means that the character does not occur.
  EXPECT_EQ(LastCharPos(QStringLiteral("a;b;c"), QLatin1Char(';')), 4);
  EXPECT_EQ(LastCharPos(QStringLiteral("abc"), QLatin1Char(';')), -1);
}

TEST(CueValues, FileLines) {
  // The quotes decide where the name ends. Without them the last blank separates name and type,
  // which works for "My File.wav WAVE" but takes the end of the name for a type when none is
  // given. A ";" inside the quotes belongs to the name, while one behind them starts a comment.
  const struct {
    const char *In;
    const char *Name;
    const char *Type;
  } cases[] = {
      {"\"My File.wav\" WAVE", "My File.wav", "WAVE"},
      {"My File.wav WAVE", "My File.wav", "WAVE"},
      {"\"My File.wav\"", "My File.wav", ""},
      {"My File.wav", "My", "File.wav"},  // unquoted, no type: split at the last blank
      {"image.ape", "image.ape", ""},
      {"\"a;b.ape\" WAVE ; note ; more", "a;b.ape", "WAVE"},
      {"a.wav WAVE;comment", "a.wav", "WAVE"},
      {"\"x.wav\" WAVE \"junk", "x.wav\" WAVE", ""},
      {"", "", ""},
  };
  for (const auto &c : cases) {
    // The type begins with a leftover value, so the cases without a type show that the function
    // clears it instead of leaving the argument alone.
    QString name, type = QStringLiteral("stale");
    GetCueFileValue(S(c.In), name, type);
    EXPECT_EQ(name, S(c.Name)) << c.In;
    EXPECT_EQ(type, S(c.Type)) << c.In;
  }
}

// The usual single-image sheet: two tracks, a pregap before track 2, a 300 s image.
TEST(CueSheet, WorkedExampleWithRealAudio) {
  QTemporaryDir dir;
  MakeAudio(dir, QStringLiteral("image.wav"), 300);
  TCUE cue;
  TFFprobe probe;
  cue.Probe = probe.Hook();
  // Track 2 has a pregap: its INDEX 00 at 03:25:00 ends track 1, and its INDEX 01 at 03:27:37
  // starts its own audio. The seconds between the two belong to neither track.
  cue.CueFileName = WriteCue(dir, QStringLiteral("disc.cue"),
                             "PERFORMER \"Disc Artist\"\r\n"
                             "TITLE \"Disc Title\"\r\n"
                             "FILE \"image.wav\" WAVE\r\n"
                             "  TRACK 01 AUDIO\r\n"
                             "    TITLE \"One\"\r\n"
                             "    INDEX 01 00:00:00\r\n"
                             "  TRACK 02 AUDIO\r\n"
                             "    TITLE \"Two\"\r\n"
                             "    PERFORMER \"Guest\"\r\n"
                             "    INDEX 00 03:25:00\r\n"
                             "    INDEX 01 03:27:37\r\n");
  ASSERT_TRUE(cue.GetInfo());
  const TDiscInfo &d = cue.DiscInfo;
  ASSERT_EQ(d.TrackCount, 2);
  EXPECT_EQ(d.FileName, dir.filePath(QStringLiteral("image.wav")));
  EXPECT_EQ(d.FileType, QStringLiteral("WAVE"));
  EXPECT_EQ(d.DurationMs, 300000);
  EXPECT_EQ(d.DurationSecStr, QStringLiteral("00:05:00.00"));
  // Both tracks lie in this file, yet it is measured once. The size check below shows that nothing
  // else was probed.
  EXPECT_EQ(probe.Calls.value(d.FileName), 1);
  EXPECT_EQ(probe.Calls.size(), 1);

  const TTrackInfo &t1 = d.Tracks[0];
  // Track 1 ends at 3 * 60 + 25 = 205 seconds, the INDEX 00 of track 2, not at that track's start.
  ExpectTimes(t1, {0, 205000, 205000}, "example");
  EXPECT_EQ(t1.TrackStartTimeStr, QStringLiteral("00:00:00.000"));
  EXPECT_EQ(t1.TrackStartSecMs, QStringLiteral("0000.000"));
  EXPECT_EQ(t1.TrackEndTimeStr, QStringLiteral("00:03:25.000"));
  EXPECT_EQ(t1.Performer, QStringLiteral("Disc Artist"));  // inherited
  EXPECT_EQ(t1.FileName, d.FileName);
  // The FILE line stands in the header, so its type is kept with the disc; a track has a type only
  // when a FILE line follows a TRACK line.
  EXPECT_TRUE(t1.FileType.isEmpty());

  const TTrackInfo &t2 = d.Tracks[1];
  // 03:27:37 is 207 seconds and 493 ms. The track runs to the end of the 300-second image, which
  // leaves 300000 - 207493 = 92507 ms.
  ExpectTimes(t2, {207493, 300000, 92507}, "example");
  EXPECT_EQ(t2.TrackStartTimeStr, QStringLiteral("00:03:27.493"));
  EXPECT_EQ(t2.TrackStartSecMs, QStringLiteral("0207.493"));
  EXPECT_EQ(t2.TrackEndSecMs, QStringLiteral("0300.000"));
  EXPECT_EQ(t2.DurationTimeStr, QStringLiteral("00:01:32.507"));
  EXPECT_EQ(t2.DurationSecStr, QStringLiteral("0092.507"));
  EXPECT_EQ(t2.Performer, QStringLiteral("Guest"));
  // Both INDEX lines are kept in sheet order, although only the second one sets the start.
  ASSERT_EQ(t2.Indexes.size(), 2);
  EXPECT_EQ(t2.Indexes[0].Number, 0);
  EXPECT_EQ(t2.Indexes[1].Number, 1);
  EXPECT_EQ(t2.Indexes[1].Ms, 207493);
}

TEST(CueSheet, HeaderTrackPartAndKeywordRules) {
  TCUE cue;
  // Nothing is read from this path, as the text is passed in directly; it supplies the folder that
  // the FILE names are resolved against.
  cue.CueFileName = QStringLiteral("/music/album/disc.cue");
  ASSERT_TRUE(
      cue.GetInfoFromText(S("REM GENRE \"Alternative Rock\"\n"
                            "rem date 2001\n"
                            "REM DISCID 0200BA01\n"
                            "REM COMMENT ExactAudioCopy v0.99pb4 ; by hand\n"
                            "CATALOG 0000000000000\n"
                            "performer \"The Strokes\"\n"
                            "songwriter Casablancas\n"
                            "Title \"Is This It\"\n"
                            "file \"First.wav\" WAVE\n"
                            "FILE \"Image Name.flac\" WAVE\n"
                            "  track 01 audio\n"
                            "    title \"Mixed Case Value\"\n"
                            "    FLAGS DCP\n"
                            "    INDEX 01 00:00:00\n"
                            "  TRACK 05 AUDIO\n"
                            "    TITLE \"Index Two\"\n"
                            "    SONGWRITER \"Own Writer\"\n"
                            "    INDEX 01 01:00:00\n"
                            "    INDEX 02 01:30:00\n"
                            "  TRACK 07 AUDIO\n"
                            "    INDEX 01 02:00:00\n")));
  const TDiscInfo &d = cue.DiscInfo;
  EXPECT_EQ(d.Rem_Genre, QStringLiteral("Alternative Rock"));
  EXPECT_EQ(d.Rem_Date, QStringLiteral("2001"));
  EXPECT_EQ(d.Rem_DiscID, QStringLiteral("0200BA01"));
  EXPECT_EQ(d.Rem_Comment, QStringLiteral("ExactAudioCopy v0.99pb4"));
  EXPECT_EQ(d.Performer, QStringLiteral("The Strokes"));
  EXPECT_EQ(d.Songwriter, QStringLiteral("Casablancas"));
  EXPECT_EQ(d.Title, QStringLiteral("Is This It"));
  // The last FILE line of the header wins; a bare name lies beside the sheet.
  EXPECT_EQ(d.FileName, QStringLiteral("/music/album/Image Name.flac"));
  // The header is kept as written, letter case included, but with CR LF between its lines and no
  // line end after the last one.
  EXPECT_TRUE(d.Text.startsWith(QStringLiteral("REM GENRE \"Alternative Rock\"\r\nrem date")));
  EXPECT_TRUE(d.Text.endsWith(QStringLiteral("FILE \"Image Name.flac\" WAVE")));
  // The text above has 21 lines ending in a bare LF, and each end has become CR LF.
  EXPECT_EQ(cue.Src.count(QStringLiteral("\r\n")), 21);

  ASSERT_EQ(d.TrackCount, 3);
  EXPECT_EQ(d.Tracks[0].Title, QStringLiteral("Mixed Case Value"));
  // Performer and songwriter pass from the disc to a track that has none of its own; track 2 shows
  // that its own line wins.
  EXPECT_EQ(d.Tracks[0].Songwriter, QStringLiteral("Casablancas"));
  EXPECT_EQ(d.Tracks[1].Songwriter, QStringLiteral("Own Writer"));
  EXPECT_TRUE(d.Tracks[2].Title.isEmpty());  // titles are not inherited
  // The number on the TRACK line does not matter.
  EXPECT_EQ(d.Tracks[1].No, 2);
  EXPECT_EQ(d.Tracks[2].No, 3);
  // INDEX 02 marks a place inside the track: it starts at INDEX 01. No probe: the last
  // track's end is unknown.
  ExpectTimes(d.Tracks[0], {0, 60000, 60000}, "keywords");
  // Track 2 ends at 02:00:00, where track 3 starts; its INDEX 02 at 01:30:00 neither ends nor
  // moves it.
  ExpectTimes(d.Tracks[1], {60000, 120000, 60000}, "keywords");
  ExpectTimes(d.Tracks[2], {120000, 0, 0}, "keywords");
  EXPECT_EQ(d.Tracks[2].TrackStartTimeStr, QStringLiteral("00:02:00.000"));
  // An unknown end has the number 0 and an empty text. The empty text is what tells it from a real
  // time of 0.
  EXPECT_TRUE(d.Tracks[2].TrackEndTimeStr.isEmpty());
  EXPECT_TRUE(d.Tracks[2].TrackEndSecMs.isEmpty());
  EXPECT_TRUE(d.Tracks[2].DurationTimeStr.isEmpty());
  EXPECT_TRUE(d.Tracks[2].DurationSecStr.isEmpty());
}

// The disc's place in a set, as rippers note it; a sheet without those lines leaves both empty.
TEST(CueSheet, DiscNumberAndTotalDiscs) {
  TCUE cue;
  cue.CueFileName = QStringLiteral("/music/album/disc.cue");
  ASSERT_TRUE(
      cue.GetInfoFromText(S("REM DISCNUMBER 2\n"
                            "rem totaldiscs \"3\"\n"
                            "FILE \"a.flac\" WAVE\n"
                            "  TRACK 01 AUDIO\n"
                            "    INDEX 01 00:00:00\n")));
  EXPECT_EQ(cue.DiscInfo.Rem_DiscNumber, QStringLiteral("2"));
  EXPECT_EQ(cue.DiscInfo.Rem_TotalDiscs, QStringLiteral("3"));
  // A second object, so that nothing of the first sheet can be left in these fields.
  TCUE plain;
  plain.CueFileName = cue.CueFileName;
  ASSERT_TRUE(
      plain.GetInfoFromText(S("FILE \"a.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n")));
  EXPECT_TRUE(plain.DiscInfo.Rem_DiscNumber.isEmpty() && plain.DiscInfo.Rem_TotalDiscs.isEmpty());
}

TEST(CueSheet, SheetsWithoutTracksOrWithoutHeader) {
  TCUE cue;
  TFFprobe probe;
  cue.Probe = probe.Hook();
  cue.CueFileName = QStringLiteral("/tmp/x.cue");
  // Without a TRACK line the result is false, but the header text is still there, without the
  // blanks and empty lines around it. No length is measured, even though the header names a file.
  EXPECT_FALSE(cue.GetInfoFromText(S("  TITLE \"Only a header\"\nFILE \"/bin/sh\" WAVE\n\n")));
  EXPECT_EQ(cue.DiscInfo.TrackCount, 0);
  EXPECT_EQ(cue.DiscInfo.Text, S("TITLE \"Only a header\"\r\nFILE \"/bin/sh\" WAVE"));
  EXPECT_TRUE(probe.Calls.isEmpty());

  // A sheet that begins with its first TRACK line; no FILE anywhere.
  EXPECT_TRUE(
      cue.GetInfoFromText(S("TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
                            "INDEX 01 00:10:00\n")));
  // The first line is already a track, so the header text stays empty. Without a FILE line the
  // tracks have no file name, yet track 1 still gets its end from the start of track 2.
  EXPECT_EQ(cue.DiscInfo.TrackCount, 2);
  EXPECT_TRUE(cue.DiscInfo.Text.isEmpty());
  EXPECT_TRUE(cue.DiscInfo.Tracks[0].FileName.isEmpty());
  ExpectTimes(cue.DiscInfo.Tracks[0], {0, 10000, 10000}, "no header");
  EXPECT_TRUE(probe.Calls.isEmpty());

  // Re-reading starts from scratch.
  EXPECT_FALSE(cue.GetInfoFromText(QString()));
  // The same object has just held two tracks, so these zeros and empty texts show that the old
  // result is dropped even when the new text is empty.
  EXPECT_EQ(cue.DiscInfo.TrackCount, 0);
  EXPECT_TRUE(cue.Src.isEmpty());
  EXPECT_TRUE(cue.slText.isEmpty());
}

TEST(CueSheet, MissingSheetOrAudioFile) {
  QTemporaryDir dir;
  TCUE cue;
  TFFprobe probe;
  cue.Probe = probe.Hook();
  cue.CueFileName = dir.filePath(QStringLiteral("nothing.cue"));
  // A sheet that does not exist gives false and leaves an empty result.
  EXPECT_FALSE(cue.GetInfo());
  EXPECT_EQ(cue.DiscInfo.TrackCount, 0);
  EXPECT_TRUE(cue.Src.isEmpty());

  cue.CueFileName = WriteCue(dir, QStringLiteral("gone.cue"),
                             "FILE \"gone.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                             "TRACK 02 AUDIO\nINDEX 01 01:00:00\n");
  // A missing audio file does not make the sheet unreadable: the tracks are there, and the last
  // one has a start but no end.
  EXPECT_TRUE(cue.GetInfo());
  EXPECT_TRUE(probe.Calls.isEmpty());  // nothing to probe
  EXPECT_EQ(cue.DiscInfo.DurationMs, 0);
  EXPECT_TRUE(cue.DiscInfo.DurationSecStr.isEmpty());
  const TTrackInfo &last = cue.DiscInfo.Tracks[1];
  EXPECT_EQ(last.TrackStartTimeStr, QStringLiteral("00:01:00.000"));
  EXPECT_EQ(last.TrackStartSecMs, QStringLiteral("0060.000"));
  EXPECT_TRUE(last.TrackEndTimeStr.isEmpty());
  EXPECT_TRUE(last.DurationTimeStr.isEmpty());

  // Something far too large to be a sheet is not read at all.
  const QString huge = dir.filePath(QStringLiteral("huge.cue"));
  QFile f(huge);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The file begins with a valid track, so the size is the only reason left to refuse it.
  f.write("TRACK 01 AUDIO\nINDEX 01 00:00:00\n");
  // One byte over the limit; resizing fills the rest with zero bytes, so no large buffer is
  // needed.
  ASSERT_TRUE(f.resize(MaxCueFileSize + 1));
  f.close();
  cue.CueFileName = huge;
  EXPECT_FALSE(cue.GetInfo());
  EXPECT_EQ(cue.DiscInfo.TrackCount, 0);
}

// One FILE per track ("gaps left out"): every track starts at 0 in its own file and ends
// at that file's end; each file is probed once.
TEST(CueMultiFile, OneFilePerTrack) {
  QTemporaryDir dir;
  MakeAudio(dir, QStringLiteral("01 - One.wav"), 3);
  MakeAudio(dir, QStringLiteral("02 - Two.wav"), 2.5);
  MakeAudio(dir, QStringLiteral("03 - Three.wav"), 4);
  TCUE cue;
  TFFprobe probe;
  cue.Probe = probe.Hook();
  // The first FILE line belongs to the header and the other two follow a TRACK line. The PREGAP of
  // track 2 is silence that is not in the file, so it must not move the start of that track.
  cue.CueFileName = WriteCue(dir, QStringLiteral("leftout.cue"),
                             "TITLE \"Album\"\n"
                             "FILE \"01 - One.wav\" WAVE\n"
                             "  TRACK 01 AUDIO\n"
                             "    INDEX 01 00:00:00\n"
                             "FILE \"02 - Two.wav\" WAVE\n"
                             "  TRACK 02 AUDIO\n"
                             "    PREGAP 00:00:45\n"
                             "    INDEX 01 00:00:00\n"
                             "FILE \"03 - Three.wav\" WAVE\n"
                             "  TRACK 03 AUDIO\n"
                             "    INDEX 01 00:00:00\n");
  ASSERT_TRUE(cue.GetInfo());
  const TDiscInfo &d = cue.DiscInfo;
  ASSERT_EQ(d.TrackCount, 3);
  const char *names[] = {"01 - One.wav", "02 - Two.wav", "03 - Three.wav"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(d.Tracks[i].FileName, dir.filePath(QString::fromLatin1(names[i])));
    // One call per file, however many of its values are used.
    EXPECT_EQ(probe.Calls.value(d.Tracks[i].FileName), 1);
  }
  EXPECT_EQ(d.FileName, d.Tracks[0].FileName);
  // The type of the first file is kept with the disc, while the later FILE lines give theirs to
  // the track that follows them.
  EXPECT_TRUE(d.Tracks[0].FileType.isEmpty());
  EXPECT_EQ(d.Tracks[1].FileType, QStringLiteral("WAVE"));
  ExpectTimes(d.Tracks[0], {0, 3000, 3000}, "per track");
  ExpectTimes(d.Tracks[1], {0, 2500, 2500}, "per track");
  ExpectTimes(d.Tracks[2], {0, 4000, 4000}, "per track");
  EXPECT_EQ(d.Tracks[1].DurationTimeStr, QStringLiteral("00:00:02.500"));
  // The sum of the three files: 3000 + 2500 + 4000.
  EXPECT_EQ(d.DurationMs, 9500);  // the whole disc
  EXPECT_EQ(d.DurationSecStr, QStringLiteral("00:00:09.50"));
}

// Two images of two tracks each: track 2 ends at the end of the first file, not at a
// position of the second.
TEST(CueMultiFile, TwoFiles) {
  QTemporaryDir dir;
  MakeAudio(dir, QStringLiteral("a.wav"), 5);
  MakeAudio(dir, QStringLiteral("b.wav"), 6);
  TCUE cue;
  TFFprobe probe;
  cue.Probe = probe.Hook();
  // Positions count from the start of the file they lie in. The INDEX 00 of track 3 is at 0 in
  // b.wav, so it cannot be taken as the end of track 2, which lies in a.wav.
  cue.CueFileName = WriteCue(dir, QStringLiteral("two.cue"),
                             "FILE \"a.wav\" WAVE\n"
                             "TRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                             "TRACK 02 AUDIO\nINDEX 01 00:02:00\n"
                             "FILE \"b.wav\" WAVE\n"
                             "TRACK 03 AUDIO\nINDEX 00 00:00:00\nINDEX 01 00:00:37\n"
                             "TRACK 04 AUDIO\nINDEX 01 00:04:00\n");
  ASSERT_TRUE(cue.GetInfo());
  const TDiscInfo &d = cue.DiscInfo;
  ASSERT_EQ(d.TrackCount, 4);
  EXPECT_EQ(d.Tracks[1].FileName, dir.filePath(QStringLiteral("a.wav")));
  EXPECT_EQ(d.Tracks[2].FileName, dir.filePath(QStringLiteral("b.wav")));
  ExpectTimes(d.Tracks[0], {0, 2000, 2000}, "two files");
  // The start is 2 seconds and the end is the length of a.wav, 5 seconds.
  ExpectTimes(d.Tracks[1], {2000, 5000, 3000}, "two files");
  // Frame 37 is 493 ms, and 4000 - 493 = 3507.
  ExpectTimes(d.Tracks[2], {493, 4000, 3507}, "two files");
  ExpectTimes(d.Tracks[3], {4000, 6000, 2000}, "two files");
  EXPECT_EQ(probe.Calls.size(), 2);
  EXPECT_EQ(probe.Calls.value(d.Tracks[0].FileName), 1);
  EXPECT_EQ(probe.Calls.value(d.Tracks[3].FileName), 1);
  // Both files together: 5000 + 6000.
  EXPECT_EQ(d.DurationMs, 11000);
}

// One image named by a FILE line before every track, spelled in other ways: the tracks
// continue each other in that one file.
TEST(CueMultiFile, OneImageNamedBySeveralFileLines) {
  QTemporaryDir dir;
  MakeAudio(dir, QStringLiteral("disc.wav"), 6);
  MakeAudio(dir, QStringLiteral("disc.flac"), 6);  // "disc" alone names no single image
  const QString link = dir.filePath(QStringLiteral("link"));
  // The link points to the folder itself, so the third FILE line reaches the same image by another
  // path.
  ASSERT_TRUE(QFile::link(dir.path(), link));
  TCUE cue;
  TFFprobe probe;
  cue.Probe = probe.Hook();
  // The second line has a foreign folder and other letter case. The base name alone would fit
  // disc.wav and disc.flac, so the match has to use the extension as well. The third path exists
  // but has to be recognized as the same file.
  cue.CueFileName = WriteCue(dir, QStringLiteral("repeated.cue"),
                             "FILE \"disc.wav\" WAVE\r\n"
                             "  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                             "FILE \"C:\\Rip\\DISC.WAV\" WAVE\r\n"
                             "  TRACK 02 AUDIO\r\n    INDEX 01 00:02:00\r\n"
                             "FILE \"" +
                                 link.toUtf8() +
                                 "/disc.wav\" WAVE\r\n"
                                 "  TRACK 03 AUDIO\r\n    INDEX 01 00:04:00\r\n");
  ASSERT_TRUE(cue.GetInfo());
  const TDiscInfo &d = cue.DiscInfo;
  ASSERT_EQ(d.TrackCount, 3);
  for (const TTrackInfo &t : d.Tracks) {
    // All spellings end up as one path. Only then can the start of the next track serve as the end
    // of the one before.
    EXPECT_EQ(t.FileName, dir.filePath(QStringLiteral("disc.wav"))) << t.No;
    EXPECT_EQ(t.Problem.Kind, TCueProblemKind::None) << t.No;
  }
  ExpectTimes(d.Tracks[0], {0, 2000, 2000}, "repeated");
  ExpectTimes(d.Tracks[1], {2000, 4000, 2000}, "repeated");
  ExpectTimes(d.Tracks[2], {4000, 6000, 2000}, "repeated");
  // The image counts once, not three times; three separate files would have given 18000.
  EXPECT_EQ(d.DurationMs, 6000);
  EXPECT_EQ(probe.Calls.size(), 1);
}

// Gaps appended to the previous file (EAC "noncompliant"): a track's INDEX 00 lies in
// the file before, its INDEX 01 at 0 in its own file, with no TRACK line in between.
TEST(CueMultiFile, GapsAppendedToThePreviousFile) {
  QTemporaryDir dir;
  MakeAudio(dir, QStringLiteral("01.wav"), 4);
  MakeAudio(dir, QStringLiteral("02.wav"), 3);
  MakeAudio(dir, QStringLiteral("03.wav"), 2);
  TCUE cue;
  TFFprobe probe;
  cue.Probe = probe.Hook();
  // A FILE line between two INDEX lines of one track splits that track: the INDEX 00 before it
  // belongs to the old file and the INDEX 01 after it to the new one.
  cue.CueFileName = WriteCue(dir, QStringLiteral("appended.cue"),
                             "FILE \"01.wav\" WAVE\r\n"
                             "  TRACK 01 AUDIO\r\n"
                             "    INDEX 01 00:00:00\r\n"
                             "  TRACK 02 AUDIO\r\n"
                             "    INDEX 00 00:03:00\r\n"
                             "FILE \"02.wav\" WAVE\r\n"
                             "    INDEX 01 00:00:00\r\n"
                             "  TRACK 03 AUDIO\r\n"
                             "    INDEX 00 00:02:37\r\n"
                             "FILE \"03.wav\" WAVE\r\n"
                             "    INDEX 01 00:00:00\r\n");
  ASSERT_TRUE(cue.GetInfo());
  const TDiscInfo &d = cue.DiscInfo;
  ASSERT_EQ(d.TrackCount, 3);
  EXPECT_EQ(d.Tracks[0].FileName, dir.filePath(QStringLiteral("01.wav")));
  // A track is listed under the file in which its INDEX 01 lies, not the one in which its TRACK
  // line appeared.
  EXPECT_EQ(d.Tracks[1].FileName, dir.filePath(QStringLiteral("02.wav")));
  EXPECT_EQ(d.Tracks[2].FileName, dir.filePath(QStringLiteral("03.wav")));
  EXPECT_EQ(d.Tracks[1].FileType, QStringLiteral("WAVE"));
  // Track 1 ends where track 2's gap begins in file 01; track 2 ends where track 3's gap
  // begins in file 02; track 3 plays its whole file.
  ExpectTimes(d.Tracks[0], {0, 3000, 3000}, "appended");
  // The gap of track 3 begins at 00:02:37 in this file, which is 2000 + 493 ms.
  ExpectTimes(d.Tracks[1], {0, 2493, 2493}, "appended");
  ExpectTimes(d.Tracks[2], {0, 2000, 2000}, "appended");
  // Each INDEX carries its own file name, so the gap of track 2 still points to the file of track
  // 1.
  EXPECT_EQ(d.Tracks[1].Indexes[0].FileName, d.Tracks[0].FileName);
  for (auto it = probe.Calls.cbegin(); it != probe.Calls.cend(); ++it)
    EXPECT_EQ(it.value(), 1) << it.key().toStdString();
  // The files count in full, 4000 + 3000 + 2000, although the three tracks together last only 7493
  // ms.
  EXPECT_EQ(d.DurationMs, 9000);
}

// A data track written without INDEX lines (enhanced CD) gets no times and does not
// disturb its neighbours; more than 255 tracks are all kept.
TEST(CueSheet, TracksWithoutIndexAndVeryLongSheets) {
  TCUE cue;
  cue.CueFileName = QStringLiteral("/cd/x.cue");
  ASSERT_TRUE(
      cue.GetInfoFromText(S("FILE \"<Filename>.iso\" BINARY\n"
                            "  TRACK 01 MODE1/2352\n"
                            "FILE \"2.wav\" WAVE\n"
                            "  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n"
                            "  TRACK 03 AUDIO\n"
                            "  TRACK 04 AUDIO\n    INDEX 01 01:00:00\n")));
  const TDiscInfo &d = cue.DiscInfo;
  ASSERT_EQ(d.TrackCount, 4);
  // The name is taken as it stands, angle brackets included.
  EXPECT_EQ(d.Tracks[0].FileName, QStringLiteral("/cd/<Filename>.iso"));
  EXPECT_TRUE(d.Tracks[0].TrackStartTimeStr.isEmpty());
  EXPECT_TRUE(d.Tracks[0].TrackEndTimeStr.isEmpty());
  EXPECT_TRUE(d.Tracks[0].DurationTimeStr.isEmpty());
  EXPECT_EQ(d.Tracks[1].FileName, QStringLiteral("/cd/2.wav"));
  // Track 3 has no position, so track 2 runs on to the next track that has one, track 4 at 60000
  // ms.
  ExpectTimes(d.Tracks[1], {0, 60000, 60000}, "no index");
  EXPECT_TRUE(d.Tracks[2].TrackStartTimeStr.isEmpty());
  ExpectTimes(d.Tracks[3], {60000, 0, 0}, "no index");

  EXPECT_EQ(d.Tracks[0].Problem.Kind, TCueProblemKind::NoIndex);
  EXPECT_EQ(d.Tracks[1].Problem.Kind, TCueProblemKind::None);
  EXPECT_EQ(d.Tracks[2].Problem.Kind, TCueProblemKind::NoIndex);

  // An audio book: 300 tracks of 2 minutes, past 4 h 16 min (256 minutes).
  QString big = QStringLiteral("FILE \"x.wav\" WAVE\n");
  // The track numbers repeat after 99, which does no harm because tracks are numbered by their
  // place in the sheet.
  for (int i = 0; i < 300; ++i)
    big += QStringLiteral("TRACK %1 AUDIO\nINDEX 01 %2:00:00\n").arg(i % 100).arg(i * 2);
  ASSERT_TRUE(cue.GetInfoFromText(big));
  ASSERT_EQ(cue.DiscInfo.TrackCount, 300);
  EXPECT_EQ(cue.DiscInfo.Tracks[299].No, 300);
  ExpectTimes(cue.DiscInfo.Tracks[0], {0, 120000, 120000}, "long");
  // Entry 128 starts at minute 2 * 128 = 256, the first value that no longer fits in one byte.
  ExpectTimes(cue.DiscInfo.Tracks[128], {256 * 60000, 258 * 60000, 120000}, "long");
  ExpectTimes(cue.DiscInfo.Tracks[298], {596 * 60000, 598 * 60000, 120000}, "long");
  EXPECT_EQ(cue.DiscInfo.Tracks[128].TrackStartTimeStr, QStringLiteral("04:16:00.000"));
  for (const TTrackInfo &t : cue.DiscInfo.Tracks)
    EXPECT_EQ(t.Problem.Kind, TCueProblemKind::None) << t.No;
  EXPECT_FALSE(cue.TooManyTracks);

  // Sheets up to MaxCueTracks tracks are read; one more is refused as a whole.
  for (const qsizetype n : {MaxCueTracks, MaxCueTracks + 1}) {
    QString sheet = QStringLiteral("FILE \"x.wav\" WAVE\n");
    for (qsizetype i = 0; i < n; ++i)
      sheet += QStringLiteral("TRACK %1 AUDIO\nINDEX 01 %2:00:00\n").arg(i % 100).arg(i);
    const bool read = cue.GetInfoFromText(sheet);
    EXPECT_EQ(read, n <= MaxCueTracks) << n;
    EXPECT_EQ(cue.TooManyTracks, n > MaxCueTracks) << n;
    EXPECT_EQ(cue.DiscInfo.TrackCount, n <= MaxCueTracks ? n : 0) << n;
  }
}

TEST(CueSheet, AudioFileNamesAreTakenFromTheSheetsFolder) {
  // Relative names are joined to the folder of the sheet and cleaned of "." and "..", and
  // backslashes become slashes. Absolute paths stay absolute, a drive letter included. An empty
  // name stays empty; joined to the folder it would name the folder itself.
  const struct {
    const char *Line;
    const char *Name;
  } cases[] = {
      {"FILE \"image.ape\" WAVE", "/music/Artist/image.ape"},
      {"FILE \"CD1\\01 - Track.wav\" WAVE", "/music/Artist/CD1/01 - Track.wav"},
      {"FILE \"./sub/x.wav\" WAVE", "/music/Artist/sub/x.wav"},
      {"FILE \"../x.wav\" WAVE", "/music/x.wav"},
      {"FILE \"/srv/audio/x.wav\" WAVE", "/srv/audio/x.wav"},
      {"FILE \"C:\\Music\\x.wav\" WAVE", "C:/Music/x.wav"},
      {"FILE \"\" WAVE", ""},
  };
  for (const auto &c : cases) {
    TCUE cue;
    cue.CueFileName = QStringLiteral("/music/Artist/disc.cue");
    cue.GetInfoFromText(S(c.Line) + QStringLiteral("\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"));
    EXPECT_EQ(cue.DiscInfo.FileName, S(c.Name)) << c.Line;
    // value(0) gives an empty track if none was read, so a failure here is reported and does not
    // reach past the end of the list.
    EXPECT_EQ(cue.DiscInfo.Tracks.value(0).FileName, S(c.Name)) << c.Line;
  }
}

// Sheets are decoded by their byte-order mark, else as UTF-8 when valid, else in the
// code page the detector names.
TEST(CueEncoding, MarksAndLegacyCodePages) {
  const QString western =
      S("PERFORMER \"Mötley Crüe\"\nTITLE \"Début\"\nFILE \"x.wav\" WAVE\nTRACK 01 AUDIO\n"
        "TITLE \"Café à la crème\"\nINDEX 01 00:00:00\n");
  const QString russian =
      S("PERFORMER \"Кино\"\nTITLE \"Группа крови\"\nFILE \"Кино.ape\" WAVE\nTRACK 01 AUDIO\n"
        "TITLE \"Закрой за мной дверь, я ухожу\"\nINDEX 01 00:00:00\n");
  const QString chinese =
      S("PERFORMER \"周華健\"\nTITLE \"最後圓舞曲\"\nFILE \"CDImage.ape\" WAVE\nTRACK 01 AUDIO\n"
        "TITLE \"平凡的感覺\"\nINDEX 01 00:00:00\n");
  const QString japanese =
      S("PERFORMER \"宇多田ヒカル\"\nTITLE \"ファースト・ラブ\"\nFILE \"image.ape\" WAVE\n"
        "TRACK 01 AUDIO\nTITLE \"オートマティック\"\nINDEX 01 00:00:00\n");
  // Both UTF-16 texts are built by hand, so the test does not depend on an encoder: first the
  // mark, then the two bytes of each character, low byte first in one and high byte first in the
  // other. "é" (U+00E9) becomes E9 00 and 00 E9.
  QByteArray utf16le("\xFF\xFE", 2), utf16be("\xFE\xFF", 2);
  for (const QChar c : western) {
    const char16_t u = c.unicode();
    utf16le.append(char(u & 0xFF)).append(char(u >> 8));
    utf16be.append(char(u >> 8)).append(char(u & 0xFF));
  }
  const struct {
    const char *What;
    QByteArray Bytes;
    QString Text;
  } cases[] = {
      {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF") + western.toUtf8(), western},
      {"UTF-8 without mark", russian.toUtf8(), russian},
      {"UTF-16 LE", utf16le, western},
      {"UTF-16 BE", utf16be, western},
      {"Windows-1252", EncodeText(western, "CP1252"), western},
      // Short sheets the detector takes for a DOS, Mac or other ISO code page.
      {"short Windows-1252 a", EncodeText(S("TITLE \"Señor\"\n"), "CP1252"),
       S("TITLE \"Señor\"\n")},
      {"short Windows-1252 b", EncodeText(S("TITLE \"Crème brûlée\"\n"), "CP1252"),
       S("TITLE \"Crème brûlée\"\n")},
      {"short Windows-1252 c", EncodeText(S("TITLE \"Don’t Stop – Live\"\n"), "CP1252"),
       S("TITLE \"Don’t Stop – Live\"\n")},
      {"Windows-1251", EncodeText(russian, "CP1251"), russian},
      {"GBK", EncodeText(chinese, "GBK"), chinese},
      {"Shift-JIS", EncodeText(japanese, "SHIFT_JIS"), japanese},
  };
  QTemporaryDir dir;
  for (const auto &c : cases) {
    ASSERT_FALSE(c.Bytes.isEmpty()) << c.What;
    TCUE cue;
    cue.CueFileName = WriteCue(dir, QStringLiteral("enc.cue"), c.Bytes);
    // The result is not checked because the short sheets have no TRACK line and give false; their
    // decoded text is still there to compare.
    cue.GetInfo();
    // The same text read without any decoding serves as the model, so changes that every sheet
    // goes through, such as its line ends, are the same on both sides.
    TCUE expected;
    expected.CueFileName = cue.CueFileName;
    expected.GetInfoFromText(c.Text);
    EXPECT_EQ(cue.Src, expected.Src) << c.What;
    EXPECT_EQ(cue.DiscInfo.Title, expected.DiscInfo.Title) << c.What;
    EXPECT_EQ(cue.DiscInfo.Tracks.value(0).Title, expected.DiscInfo.Tracks.value(0).Title)
        << c.What;
  }
}

TEST(CueReport, EmptyObject) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("report.txt"));
  TCUE cue;
  ASSERT_TRUE(cue.SaveToTextFile(path));
  // Every label is written even when its value is empty, so the layout does not depend on the
  // sheet. Lines end in CR LF, and a rule of 53 dashes closes the disc part.
  EXPECT_EQ(ReadFile(path),
            "FILE: \r\nFILE TYPE: \r\nPERFORMER: \r\nTITLE: \r\nSONGWRITER: \r\n"
            "REM DISCID: \r\nREM GENRE: \r\nREM DATE: \r\nREM COMMENT: \r\nTRACKS: 0\r\n" +
                QByteArray(53, '-') + "\r\n");
}

TEST(CueReport, LayoutOfDiscAndTracks) {
  QTemporaryDir dir;
  TCUE cue;
  // The audio file is never created, so its length is unknown; this brings out how the report
  // shows a last track without an end.
  cue.CueFileName = dir.filePath(QStringLiteral("disc.cue"));
  cue.GetInfoFromText(
      S("REM GENRE Pop\nREM DATE 2011\nREM DISCID 59063607\nREM COMMENT \"EAC\"\n"
        "PERFORMER \"EGOIST\"\nTITLE \"Departures ～あなたにおくるアイの歌～\"\n"
        "FILE \"missing.wav\" WAVE\n"
        "TRACK 01 AUDIO\n  TITLE \"Departures\"\n  INDEX 01 00:00:00\n"
        "TRACK 02 AUDIO\n  TITLE \"Two\"\n  INDEX 00 03:25:00\n  INDEX 01 03:27:37\n"));
  const QString path = dir.filePath(QStringLiteral("report.txt"));
  ASSERT_TRUE(cue.SaveToTextFile(path));
  const QByteArray sep = QByteArray(53, '-') + "\r\n";
  const QByteArray audio = dir.filePath(QStringLiteral("missing.wav")).toUtf8();
  // The text begins with "FILE: " directly, so no byte-order mark is expected before it. Track 1
  // ends at the INDEX 00 of track 2 (205000 ms), and each of its times appears as clock text,
  // seconds and milliseconds. For track 2 the texts of end and length are empty and the numbers 0.
  // Each track is followed by a rule, the last one too.
  const QByteArray want =
      "FILE: " + audio + "\r\nFILE TYPE: WAVE\r\nPERFORMER: EGOIST\r\n" +
      QByteArray(
          "TITLE: Departures \xEF\xBD\x9E\xE3\x81\x82\xE3\x81\xAA\xE3\x81\x9F\xE3\x81\xAB"
          "\xE3\x81\x8A\xE3\x81\x8F\xE3\x82\x8B\xE3\x82\xA2\xE3\x82\xA4\xE3\x81\xAE"
          "\xE6\xAD\x8C\xEF\xBD\x9E\r\n") +
      "SONGWRITER: \r\nREM DISCID: 59063607\r\nREM GENRE: Pop\r\nREM DATE: 2011\r\n"
      "REM COMMENT: EAC\r\nTRACKS: 2\r\n" +
      sep + "TRACK 01\r\n  FILE: " + audio +
      "\r\n  FILE TYPE: \r\n  PERFORMER: EGOIST\r\n  TITLE: Departures\r\n  SONGWRITER: \r\n"
      "    INDEX 01 MSF: 00:00:00 | 0000.000 s | 0 ms\r\n"
      "    START: 00:00:00.000 | 0000.000 s | 0 ms\r\n"
      "    END: 00:03:25.000 | 0205.000 s | 205000 ms\r\n"
      "    DURATION: 00:03:25.000 | 0205.000 s | 205000 ms\r\n" +
      sep + "TRACK 02\r\n  FILE: " + audio +
      "\r\n  FILE TYPE: \r\n  PERFORMER: EGOIST\r\n  TITLE: Two\r\n  SONGWRITER: \r\n"
      "    INDEX 00 MSF: 03:25:00 | 0205.000 s | 205000 ms\r\n"
      "    INDEX 01 MSF: 03:27:37 | 0207.493 s | 207493 ms\r\n"
      "    START: 00:03:27.493 | 0207.493 s | 207493 ms\r\n"
      "    END:  |  s | 0 ms\r\n"
      "    DURATION:  |  s | 0 ms\r\n" +
      sep;
  EXPECT_EQ(ReadFile(path), want);

  // SaveBat writes nothing.
  const QString bat = dir.filePath(QStringLiteral("x.sh"));
  cue.SaveBat(bat);
  EXPECT_FALSE(QFile::exists(bat));
}

// Real sheets made by other software.
TEST(CueRealSheets, ParseAsTheirAuthorsMeant) {
  // An empty title in this table means "not checked", not that the sheet has none. Three rows
  // describe one disc of 21 tracks in different layouts, and only the number of audio files tells
  // them apart.
  const struct {
    const char *File;
    int Tracks;
    const char *DiscTitle;
    const char *FirstTitle;
    const char *LastTitle;
    int Files;  // distinct audio files of the tracks
  } cases[] = {
      {"cue/atl_CDImage.cue", 9, "最後圓舞曲", "最後圓舞曲", "夢裏的中國(三部曲) 沈思/入眠/驚醒",
       1},
      {"cue/deflacue_vys1.cue", 4, "", "ЯК-Истребитель", "Еще Не Вечер", 1},
      {"cue/cuna_EGOIST-Departures.cue", 7, "", "", "", 1},
      {"cue/whipper_surferrosa.eac.single.cue", 21, "", "Bone Machine", "", 1},
      {"cue/whipper_surferrosa.eac.leftout.cue", 21, "", "Bone Machine", "", 21},
      {"cue/whipper_surferrosa.eac.noncompliant.cue", 21, "", "Bone Machine", "", 21},
      {"cue/libcue_issue10.cue", 8, "Odes", "Les 40 braves", "Menousis", 8},
      {"cue/cuetools_Circuitry_1.cue", 5, "", "", "", 5},
      {"cue/rcue_good.cue", 2, "Loveless", "Only Shallow", "Loomer", 1},
      {"cue/rcue_bad_index_timestamp.cue", 2, "", "", "", 1},
  };
  for (const auto &c : cases) {
    const QString path = Fixture(QString::fromLatin1(c.File));
    // Ends the whole test at the first sheet that is not there; the rows after it are not tried.
    if (path.isEmpty()) GTEST_SKIP() << "fixtures not available";
    TCUE cue;
    cue.CueFileName = path;
    EXPECT_TRUE(cue.GetInfo()) << c.File;
    const TDiscInfo &d = cue.DiscInfo;
    // Has to stop the test on a mismatch, because first() and last() below need at least one
    // track.
    ASSERT_EQ(d.TrackCount, c.Tracks) << c.File;
    if (*c.DiscTitle) {
      EXPECT_EQ(d.Title, S(c.DiscTitle)) << c.File;
    }
    if (*c.FirstTitle) {
      EXPECT_EQ(d.Tracks.first().Title, S(c.FirstTitle)) << c.File;
    }
    if (*c.LastTitle) {
      EXPECT_EQ(d.Tracks.last().Title, S(c.LastTitle)) << c.File;
    }
    QSet<QString> files;
    for (const TTrackInfo &t : d.Tracks) {
      files.insert(t.FileName);
      // The audio itself is not needed: a name from the sheet must resolve to a path below the
      // folder of the sheet.
      EXPECT_TRUE(t.FileName.startsWith(QFileInfo(path).absolutePath() + QLatin1Char('/')))
          << c.File << " " << t.FileName.toStdString();
      // Whatever the times in a sheet are, a length is never negative; a sheet with bad times is
      // among the rows.
      EXPECT_GE(t.DurationMsSec, 0) << c.File;
    }
    EXPECT_EQ(files.size(), c.Files) << c.File;
  }
}

TEST(CueRealSheets, DetailsOfSomeSheets) {
  const QString egoist = Fixture(QStringLiteral("cue/cuna_EGOIST-Departures.cue"));
  const QString single = Fixture(QStringLiteral("cue/whipper_surferrosa.eac.single.cue"));
  const QString noncompliant =
      Fixture(QStringLiteral("cue/whipper_surferrosa.eac.noncompliant.cue"));
  if (egoist.isEmpty() || single.isEmpty() || noncompliant.isEmpty())
    GTEST_SKIP() << "fixtures not available";

  TCUE cue;
  cue.CueFileName = egoist;  // UTF-8 with mark, unquoted REM values
  cue.GetInfo();
  EXPECT_EQ(cue.DiscInfo.Rem_Genre, QStringLiteral("Pop"));
  EXPECT_EQ(cue.DiscInfo.Rem_Date, QStringLiteral("2011"));
  EXPECT_EQ(cue.DiscInfo.Rem_DiscID, QStringLiteral("59063607"));
  EXPECT_EQ(cue.DiscInfo.Rem_Comment, QStringLiteral("ExactAudioCopy v0.99pb5"));
  // The mark at the start of the file belongs to the encoding; left in the text it would spoil the
  // first keyword.
  EXPECT_FALSE(cue.Src.startsWith(QChar(0xFEFF)));

  cue.CueFileName = single;  // track 1 starts at its INDEX 01 after a 32-frame gap
  cue.GetInfo();
  // 32 frames are 32 * 1000 / 75 = 426.67 ms, rounded to 427.
  EXPECT_EQ(cue.DiscInfo.Tracks[0].TrackStartMs, 427);
  EXPECT_EQ(cue.DiscInfo.Tracks[0].TrackEndTimeStr, QStringLiteral("00:03:03.560"));
  // Track 11 has an INDEX 02 at 25:28:27, 44.93 s into it: the track starts at its INDEX 01.
  EXPECT_EQ(cue.DiscInfo.Tracks[10].TrackStartTimeStr, QStringLiteral("00:24:43.427"));
  EXPECT_EQ(cue.DiscInfo.Tracks[10].TrackEndTimeStr, QStringLiteral("00:29:49.267"));
  EXPECT_EQ(cue.DiscInfo.Tracks[10].Problem.Kind, TCueProblemKind::None);

  cue.CueFileName = noncompliant;  // track 3's gap is in file 02, its audio in file 03
  cue.GetInfo();
  const TTrackInfo &t2 = cue.DiscInfo.Tracks[1];
  const TTrackInfo &t3 = cue.DiscInfo.Tracks[2];
  EXPECT_TRUE(t2.FileName.endsWith(QStringLiteral("/02 - Pixies - Break My Body.wav")))
      << t2.FileName.toStdString();
  // The end comes from the INDEX 00 of track 3, which lies in this track's file; track 3 itself
  // then starts at 0 in its own.
  EXPECT_EQ(t2.TrackEndTimeStr, QStringLiteral("00:02:05.000"));
  EXPECT_TRUE(t3.FileName.contains(QStringLiteral("/03 - ")));
  EXPECT_EQ(t3.TrackStartMs, 0);
}

// Times a sheet gives that cannot be cut from the image: the track keeps its place in the
// list with a reason, and its neighbours keep their times.
TEST(CueTimeProblems, EachKindOnItsTrack) {
  QTemporaryDir dir;
  MakeAudio(dir, QStringLiteral("image.wav"), 10);
  const QString audio = dir.filePath(QStringLiteral("image.wav"));
  using K = TCueProblemKind;
  // Each row changes something in a three-track sheet over a 10-second image. Out of order, 0, 5
  // and 3 seconds: track 2 has nothing left before the next start and is Empty, track 3 is
  // StartOrder, and track 1 still ends at 5. With a start at 12 seconds the last track is PastEnd,
  // and the one before it ends at 10000, the length of the image, not at 12000. A start at exactly
  // 10 seconds is PastEnd too.
  const struct {
    const char *What;
    // Several INDEX lines of one track are separated by a line feed and split again when the sheet
    // is built. With INDEX 00, 03 and 02 at 2, 3 and 4 seconds the track starts at 3: the order in
    // the sheet counts, not the lowest number.
    const char *Times[3];  // the INDEX lines of tracks 1-3 ("" for none)
    // A bad INDEX 00 marks its own track, but a valid INDEX 01 in it still ends the track before:
    // with 77:77:77 and 00:04:00, track 1 ends at 4000.
    K Kinds[3];
    // Left empty for tracks with a problem, where these values are not used. In the sub-index row,
    // track 2 starts at 00:04:40, which is 4533 ms, and lasts 6000 - 4533 = 1467.
    TTimes Good[3];  // times of the tracks without problem
  } cases[] = {
      {"seconds and frames out of range",
       {"01 00:00:00", "01 99:99:99", "01 00:06:00"},
       {K::None, K::BadTime, K::None},
       {{0, 6000, 6000}, {}, {6000, 10000, 4000}}},
      {"not numbers",
       {"01 00:00:00", "01 ab:cd:ef", "01 00:06:00"},
       {K::None, K::BadTime, K::None},
       {{0, 6000, 6000}, {}, {6000, 10000, 4000}}},
      {"negative",
       {"01 00:00:00", "01 -1:00:00", "01 00:06:00"},
       {K::None, K::BadTime, K::None},
       {{0, 6000, 6000}, {}, {6000, 10000, 4000}}},
      {"no time at all",
       {"01 00:00:00", "01", "01 00:06:00"},
       {K::None, K::BadTime, K::None},
       {{0, 6000, 6000}, {}, {6000, 10000, 4000}}},
      {"no INDEX line",
       {"01 00:00:00", "", "01 00:06:00"},
       {K::None, K::NoIndex, K::None},
       {{0, 6000, 6000}, {}, {6000, 10000, 4000}}},
      {"a bad pregap leaves the start",
       {"01 00:00:00", "00 77:77:77\n01 00:04:00", "01 00:06:00"},
       {K::None, K::BadTime, K::None},
       {{0, 4000, 4000}, {}, {6000, 10000, 4000}}},
      {"tracks out of order",
       {"01 00:00:00", "01 00:05:00", "01 00:03:00"},
       {K::None, K::Empty, K::StartOrder},
       {{0, 5000, 5000}, {}, {}}},
      {"INDEX lines out of order",  // an INDEX 00 after the start is no pregap
       {"01 00:00:00", "00 00:05:00\n01 00:04:00", "01 00:06:00"},
       {K::None, K::IndexOrder, K::None},
       {{0, 4000, 4000}, {}, {6000, 10000, 4000}}},
      {"two tracks at one time",
       {"01 00:00:00", "01 00:05:00", "01 00:05:00"},
       {K::None, K::Empty, K::None},
       {{0, 5000, 5000}, {}, {5000, 10000, 5000}}},
      {"past the end of the image",
       {"01 00:00:00", "01 00:05:00", "01 00:12:00"},
       {K::None, K::None, K::PastEnd},
       {{0, 5000, 5000}, {5000, 10000, 5000}, {}}},
      {"a sub-index after the next track's pregap",
       {"01 00:00:00\n02 00:04:50", "00 00:04:00\n01 00:04:40", "01 00:06:00"},
       {K::None, K::None, K::None},
       {{0, 4000, 4000}, {4533, 6000, 1467}, {6000, 10000, 4000}}},
      {"no INDEX 01: the first INDEX above 00 starts the track",
       {"01 00:00:00", "00 00:02:00\n03 00:03:00\n02 00:04:00", "01 00:06:00"},
       {K::None, K::None, K::None},
       {{0, 2000, 2000}, {3000, 6000, 3000}, {6000, 10000, 4000}}},
      {"at the end of the image",
       {"01 00:00:00", "01 00:05:00", "01 00:10:00"},
       {K::None, K::None, K::PastEnd},
       {{0, 5000, 5000}, {5000, 10000, 5000}, {}}},
  };
  for (const auto &c : cases) {
    QString sheet = QStringLiteral("FILE \"image.wav\" WAVE\n");
    for (const char *times : c.Times) {
      // Every track gets the same number, as only its place in the sheet counts. A track with an
      // empty entry gets its TRACK line and no INDEX line.
      sheet += QStringLiteral("TRACK 01 AUDIO\n");
      for (const QString &line : QString::fromLatin1(times).split(u'\n', Qt::SkipEmptyParts))
        sheet += QStringLiteral("INDEX ") + line + QLatin1Char('\n');
    }
    TCUE cue;
    TFFprobe probe;
    cue.Probe = probe.Hook();
    cue.CueFileName = WriteCue(dir, QStringLiteral("times.cue"), sheet.toUtf8());
    ASSERT_TRUE(cue.GetInfo()) << c.What;
    ASSERT_EQ(cue.DiscInfo.TrackCount, 3) << c.What;
    for (int i = 0; i < 3; ++i) {
      const TTrackInfo &t = cue.DiscInfo.Tracks[i];
      // Compared as integers so that a failure prints readable numbers.
      EXPECT_EQ(int(t.Problem.Kind), int(c.Kinds[i])) << c.What << ", track " << i + 1;
      if (c.Kinds[i] == K::None) {
        ExpectTimes(t, c.Good[i], c.What);
      } else if (c.Kinds[i] == K::Empty || c.Kinds[i] == K::PastEnd) {
        // No end or length the track does not have.
        EXPECT_TRUE(t.DurationTimeStr.isEmpty()) << c.What << ", track " << i + 1;
        EXPECT_EQ(t.DurationMsSec, 0) << c.What << ", track " << i + 1;
      }
    }
  }
}

TEST(CueTimeProblems, ReasonsNameTheTrackAndTheTimes) {
  TAppStrings strings;
  // The reasons are built from the program's own string table, here with its built-in texts.
  const TMainModuleStrings &M = strings.Main;
  TCUE cue;
  cue.CueFileName = QStringLiteral("/nowhere/x.cue");
  // One sheet brings up four kinds of problem. Track 2 has an unreadable time and so no place in
  // the order, which is why track 4 is compared with the 2 minutes of track 3. The last track has
  // no INDEX line at all.
  ASSERT_TRUE(cue.GetInfoFromText(
      S("FILE \"x.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
        "INDEX 01 99:99:99\nTRACK 03 AUDIO\nINDEX 01 02:00:00\nTRACK 04 AUDIO\n"
        "INDEX 01 01:00:00\nTRACK 05 AUDIO\n")));
  const QList<TTrackInfo> &t = cue.DiscInfo.Tracks;
  // A track without a problem has an empty text, so no reason is made up for it.
  EXPECT_EQ(CueTrackProblemText(t[0], M), QString());
  // The faulty INDEX line is quoted as the sheet has it, which lets the user find it there.
  EXPECT_EQ(CueTrackProblemText(t[1], M),
            S("Track 2: \"INDEX 01 99:99:99\" is not a valid time (mm:ss:ff in whole numbers, "
              "seconds below 60, frames below 75)."));
  // Tracks 3 and 4 share one cause but get different reasons: track 3 names the start of the next
  // track, track 4 the start of the one above it.
  EXPECT_EQ(CueTrackProblemText(t[2], M),
            S("Track 3: it starts at 00:02:00.000 and the next track at 00:01:00.000: no audio "
              "is left for it."));
  EXPECT_EQ(CueTrackProblemText(t[3], M),
            S("Track 4: it starts at 00:01:00.000, before the track above it (00:02:00.000): the "
              "times are out of order."));
  EXPECT_EQ(CueTrackProblemText(t[4], M),
            S("Track 5: it has no INDEX line, so it has no place in the audio file."));
}

// Audio books run past 4 h 16 min: INDEX minutes are not cut to a byte, and ffmpeg is told
// the full start.
TEST(CueTimeProblems, HoursLongImages) {
  TCUE cue;
  cue.CueFileName = QStringLiteral("/books/book.cue");
  ASSERT_TRUE(
      cue.GetInfoFromText(S("FILE \"book.m4a\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                            "TRACK 02 AUDIO\nINDEX 01 256:30:00\n"
                            "TRACK 03 AUDIO\nINDEX 01 300:00:00\n")));
  const QList<TTrackInfo> &t = cue.DiscInfo.Tracks;
  // 256 minutes and 30 seconds are 15390000 ms; the next track starts at 300 * 60000 = 18000000,
  // which leaves 2610000.
  ExpectTimes(t[1], {15390000, 18000000, 2610000}, "book");
  EXPECT_EQ(t[2].TrackStartMs, 18000000);
  EXPECT_EQ(t[2].TrackStartTimeStr, QStringLiteral("05:00:00.000"));
  EXPECT_EQ(t[2].Indexes[0].MSF.M, 300);

  TEncoderControls c;
  c.IsCue = true;
  c.CueRowCaption = QStringLiteral("3");
  // The texts of the last track in the order title, performer, start, end, length, file. End and
  // length are empty here because nothing was probed.
  c.CueSubItems = {t[2].Title,           t[2].Performer,       t[2].TrackStartTimeStr,
                   t[2].TrackEndTimeStr, t[2].DurationTimeStr, t[2].FileName};
  int row = 0;
  TEncodingParams ep;
  ep.li = &row;
  ep.fIn = t[2].FileName;
  ep.fOut = QStringLiteral("/books/03.mp3");
  GetEncodingParams(c, ep);
  const qsizetype ss = ep.Args_OnePass.indexOf(QStringLiteral("-ss"));
  // Needed before the next line: indexOf gives -1 when "-ss" is missing, and ss + 1 would then
  // point to the first argument.
  ASSERT_GE(ss, 0) << ep.Args_OnePass.join(u' ').toStdString();
  EXPECT_EQ(ep.Args_OnePass.value(ss + 1), QStringLiteral("05:00:00.000"));
}

// An image that carries its sheet: every FILE line means the image itself.
TEST(CueEmbedded, FlacCommentAndApeItem) {
  QTemporaryDir dir;
  // CDImage.wav does not exist. In an embedded sheet the name must give way to the image that
  // holds the sheet.
  const QByteArray sheet =
      "PERFORMER \"Embedded Artist\"\r\nTITLE \"Inside\"\r\nFILE \"CDImage.wav\" WAVE\r\n"
      "  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n"
      "  TRACK 02 AUDIO\r\n    TITLE \"Два\"\r\n    INDEX 01 00:02:00\r\n";
  const QString flac = dir.filePath(QStringLiteral("image.flac"));
  ASSERT_TRUE(MakeSine(
      flac, 5,
      {QStringLiteral("-metadata"), QStringLiteral("CUESHEET=") + QString::fromUtf8(sheet)}, 8000,
      1));
  QStringList images{flac};
  const QString fixture = Fixture(QStringLiteral("ape/atl_v394.ape"));  // 7.65 s
  const QString ape = dir.filePath(QStringLiteral("image.ape"));
  // The APE image needs the sample file and mutagen to write its tag; without them only the FLAC
  // image goes through the loop.
  if (!fixture.isEmpty() && HaveMutagen()) {
    ASSERT_TRUE(QFile::copy(fixture, ape));
    // QFile::copy takes over the permissions of the original, which may be read-only, and the tag
    // could then not be written.
    QFile::setPermissions(ape, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(WriteApeTagByMutagen(ape, {QStringLiteral("Cuesheet"), QString::fromUtf8(sheet)}));
    images << ape;
  }
  for (const QString &image : images) {
    TCUE cue;
    TFFprobe probe;
    cue.Probe = probe.Hook();
    cue.CueFileName = image;
    ASSERT_TRUE(cue.GetInfo()) << image.toStdString();
    EXPECT_TRUE(cue.Embedded);
    const TDiscInfo &d = cue.DiscInfo;
    EXPECT_EQ(d.Title, QStringLiteral("Inside"));
    EXPECT_EQ(d.FileName, image);
    EXPECT_EQ(d.FileType, QStringLiteral("WAVE"));
    ASSERT_EQ(d.TrackCount, 2);
    EXPECT_EQ(d.Tracks[1].Title, S("Два"));
    for (const TTrackInfo &t : d.Tracks) EXPECT_EQ(t.FileName, image);
    // Each image's last track ends at the length of that image: 5 seconds for the FLAC file and
    // 7646 ms for the APE sample.
    EXPECT_EQ(d.Tracks[1].TrackEndMs, image == flac ? 5000 : 7646) << image.toStdString();
    // Taking the image for the named file is the rule here, so it is not listed as a replacement.
    EXPECT_TRUE(cue.FileChoices.isEmpty());
  }
  // Skips only after the loop, so the FLAC checks have already run and can still fail.
  if (images.size() < 2) GTEST_SKIP() << "APE fixture or mutagen missing";
}

TEST(CueEmbedded, FlacMetadataReading) {
  QTemporaryDir dir;
  const QString flac = dir.filePath(QStringLiteral("x.flac"));
  ASSERT_TRUE(MakeSine(flac, 1,
                       {QStringLiteral("-metadata"), QStringLiteral("cuesheet=TRACK 01 AUDIO"),
                        QStringLiteral("-metadata"), QStringLiteral("TITLE=t")},
                       8000, 1));
  const QByteArray bytes = ReadFile(flac);
  // An ID3v2 tag of 300 bytes (size in 7-bit bytes: 2, 44) in front of the stream.
  const QByteArray id3 = QByteArray("ID3\x03\x00\x00\x00\x00\x02\x2C", 10) + QByteArray(300, '\0');
  // The position of the comment is used twice below: to cut the file in the middle of the field
  // name and to reach the length in front of it. The name is in small letters here and in capitals
  // in the test above, and both have to be found.
  const qsizetype comments = bytes.indexOf("cuesheet=");
  ASSERT_GT(comments, 0);
  const struct {
    const char *What;
    QByteArray Bytes;
    bool Found;
  } cases[] = {
      {"plain", bytes, true},
      {"behind an ID3v2 tag", id3 + bytes, true},
      {"cut inside the comments", bytes.left(comments + 4), false},
      {"cut after the magic", bytes.left(6), false},
      {"not FLAC", QByteArray("RIFF....WAVEfmt ") + bytes.mid(4), false},
      {"empty", QByteArray(), false},
      {"ID3v2 tag only", id3, false},
  };
  // Every damaged or foreign input has to give false. The file cut after 6 bytes still has the
  // FLAC mark but no complete block, and the RIFF case replaces just the 4 bytes of that mark.
  for (const auto &c : cases) {
    QBuffer buffer;
    buffer.setData(c.Bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    QByteArray sheet;
    EXPECT_EQ(ReadFlacCueSheet(buffer, sheet), c.Found) << c.What;
    if (c.Found) {
      EXPECT_EQ(sheet, QByteArray("TRACK 01 AUDIO")) << c.What;
    }
  }

  // A comment whose length runs past its block ends the search without reading beyond it.
  QByteArray damaged = bytes;
  // In a FLAC comment block each entry has its length in front, as four bytes with the lowest
  // first. "cuesheet=TRACK 01 AUDIO" has 23 bytes; setting the fourth length byte to 7F turns that
  // into more than two billion.
  const qsizetype lengthAt = comments - 4;
  damaged[lengthAt + 3] = '\x7F';
  QBuffer buffer;
  buffer.setData(damaged);
  ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
  QByteArray sheet;
  EXPECT_FALSE(ReadFlacCueSheet(buffer, sheet));

  // An audio file without a sheet, and a sheet named on its own.
  TCUE cue;
  cue.CueFileName = dir.filePath(QStringLiteral("plain.flac"));
  ASSERT_TRUE(MakeSine(cue.CueFileName, 1, {}, 8000, 1));
  EXPECT_FALSE(cue.GetInfo());
  // The flag tells what kind of file was opened, not that a sheet was found in it; the empty text
  // shows that there was none.
  EXPECT_TRUE(cue.Embedded);
  EXPECT_TRUE(cue.Src.isEmpty());
  // Only the last extension counts, in any letter case.
  EXPECT_TRUE(IsCueSheetFileName(QStringLiteral("/a/b.CUE")));
  EXPECT_FALSE(IsCueSheetFileName(QStringLiteral("/a/b.cue.flac")));
}

// The file a FILE line names is missing: the one audio file beside the sheet with the same
// base name is taken, or, for a sheet of one file, the one with the sheet's own base name.
TEST(CueFileChoice, MissingImageTakesTheOneBesideIt) {
  // Names are matched without regard to letter case, folder or extension, and only among audio
  // files. Two matches count as none, because either could be the wrong one. The sheet's own name
  // helps only when the sheet names a single file: in the last row album.ape fits album.cue, but
  // zz.wav stays as it is because a.wav is named too.
  const struct {
    const char *What;
    std::vector<const char *> Files;  // beside the sheet "album.cue"
    const char *FileLines;
    std::vector<const char *> Want;  // the tracks' files, by name
  } cases[] = {
      {"other extension", {"disc.flac"}, "FILE \"disc.wav\" WAVE", {"disc.flac"}},
      {"other letter case", {"disc.ape"}, "FILE \"Disc.WAV\" WAVE", {"disc.ape"}},
      {"Windows path", {"disc.wv"}, "FILE \"C:\\Rips\\disc.wav\" WAVE", {"disc.wv"}},
      {"the sheet's own name",
       {"Album.flac", "cover.jpg"},
       "FILE \"CDImage.wav\" WAVE",
       {"Album.flac"}},
      {"two candidates: no guess",
       {"disc.flac", "disc.ape"},
       "FILE \"disc.wav\" WAVE",
       {"disc.wav"}},
      {"not audio", {"disc.txt", "disc.jpg"}, "FILE \"disc.wav\" WAVE", {"disc.wav"}},
      {"present file stays", {"disc.wav", "disc.flac"}, "FILE \"disc.wav\" WAVE", {"disc.wav"}},
      {"two files named",
       {"a.flac", "b.flac", "album.ape"},
       "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE \"b.wav\" WAVE",
       {"a.flac", "b.flac"}},
      {"two files, one missing without match",
       {"a.flac", "album.ape"},
       "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE \"zz.wav\" WAVE",
       {"a.flac", "zz.wav"}},
  };
  for (const auto &c : cases) {
    QTemporaryDir dir;
    QStringList want;
    for (const char *f : c.Want) want.append(QString::fromLatin1(f));
    // One byte of text is enough, since the choice goes by the names of the files and no probe is
    // set.
    for (const char *f : c.Files) WriteFile(dir.filePath(QString::fromLatin1(f)), "x");
    QDir(dir.path()).mkdir(QStringLiteral("disc.mp3"));  // a folder is never taken
    TCUE cue;
    // The last FILE line is always followed by a track; the rows with two files bring the track
    // between them along.
    cue.CueFileName = WriteCue(dir, QStringLiteral("album.cue"),
                               QByteArray(c.FileLines) + "\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n");
    ASSERT_TRUE(cue.GetInfo()) << c.What;
    QStringList got;
    for (const TTrackInfo &t : cue.DiscInfo.Tracks) {
      const QString name = QFileInfo(t.FileName).fileName();
      if (!got.contains(name)) got.append(name);
      // A replacement has to reach the INDEX entries too, or they would still name the missing
      // file.
      for (const TIndexInfo &ix : t.Indexes) EXPECT_EQ(ix.FileName, t.FileName) << c.What;
    }
    EXPECT_EQ(got, want) << c.What;
    // Each entry tells which missing file was named and which one was taken for it, and the file
    // taken lies beside the sheet.
    for (const TCueFileChoice &choice : cue.FileChoices) {
      EXPECT_FALSE(QFileInfo::exists(choice.Named)) << c.What;
      EXPECT_TRUE(want.contains(QFileInfo(choice.Taken).fileName())) << c.What;
      EXPECT_EQ(QFileInfo(choice.Taken).path(), dir.path()) << c.What;
    }
    // Tells whether the row expects a replacement. The rows that still want disc.wav expect none,
    // either because it is there or because no single match was found.
    const bool changed = want.first() != QStringLiteral("disc.wav") &&
                         !QString::fromLatin1(c.What).startsWith(QStringLiteral("present"));
    EXPECT_EQ(!cue.FileChoices.isEmpty(), changed) << c.What;
  }
}

// The code page chosen on the CUE page reads a sheet the detector gets wrong.
TEST(CueEncoding, ChosenCodePage) {
  const QString russian =
      S("PERFORMER \"ДДТ\"\r\nTITLE \"Я\"\r\nFILE \"disc.wav\" WAVE\r\n"
        "  TRACK 01 AUDIO\r\n    TITLE \"Всё\"\r\n    INDEX 01 00:00:00\r\n");
  // The bytes stay the same for both readings; only the code page setting changes between them.
  const QByteArray bytes = EncodeText(russian, "CP1251");
  TCUE cue;
  cue.CueFileName = QStringLiteral("/x/disc.cue");
  cue.GetInfoFromBytes(bytes);
  EXPECT_NE(cue.DiscInfo.Title, S("Я"));
  // With no code page chosen, the few Cyrillic letters are read as Windows-1252, and the object
  // reports which code page it used.
  EXPECT_EQ(cue.UsedCodePage, QByteArray("WINDOWS-1252"));
  // The choice takes effect at the next reading, so the bytes have to be passed in again.
  cue.CodePage = "WINDOWS-1251";
  cue.GetInfoFromBytes(bytes);
  EXPECT_EQ(cue.DiscInfo.Title, S("Я"));
  EXPECT_EQ(cue.DiscInfo.Tracks.value(0).Title, S("Всё"));
  EXPECT_EQ(cue.UsedCodePage, QByteArray("WINDOWS-1251"));
}
