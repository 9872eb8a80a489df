/*
 * Runs the converter end to end on fixtures and generated audio, then judges the output with
 * programs that share no code with it. The ConvertedOutputs fixture holds the temporary folder,
 * the user stub and the log; a test takes Options for a format, sets them and the rows or CUE
 * tracks on a new TConversionRun, and calls the fixture's Run. The results are then read back
 * through Probe, Fields, Pictures and ExpectAcceptedByTools, and loudness is compared with
 * FFmpegMeter. The update test needs only the counts that a run returns, and there each run
 * depends on the output left by the one before.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>

#include "TagTestSupport.h"
#include "TestSupport.h"
#include "conversion/ConversionRun.h"
#include "conversion/OutputFormats.h"
#include "cue/CueTrackModel.h"
#include "media/FFmpegProbe.h"
#include "tags/ReplayGain.h"

// Whole conversions into FLAC, Opus and AAC: the files ffprobe and the formats' own tools
// read, the tags and covers mutagen reads back, and the ReplayGain values against ffmpeg's
// own loudness meter.

namespace {

// Stands in for the user and collects warnings, so a run never has to wait for anybody.
class TQuietUser : public TRunUser {
 public:
  QStringList warnings;
  void Warn(const QString &text) override { warnings << text; }
};

struct TFormatCase {
  int format;
  const char *name;
  const char *codec;
  int rate;
};

// The rate is the one expected in the output. Opus is decoded at 48 kHz whatever the source had,
// while the other two keep 44100.
const TFormatCase kFormats[] = {{enc::ofFLAC, "FLAC", "flac", 44100},
                                {enc::ofOpus, "Opus", "opus", 48000},
                                {enc::ofAAC, "AAC", "aac", 44100}};

QString Sha1(const QByteArray &b) {
  return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha1).toHex());
}

// A value that is missing or no array gives an empty list, so a lost field shows up as a failed
// comparison.
QStringList Strings(const QJsonValue &v) {
  QStringList out;
  for (const auto &x : v.toArray()) out << x.toString();
  return out;
}

// Field name -> values as mutagen reads them; MP4 free-form names without their prefix.
QMap<QString, QStringList> Fields(const QString &path) {
  QMap<QString, QStringList> out;
  const QJsonObject o = tagtest::MutagenReadTags(path)[QStringLiteral("fields")].toObject();
  for (auto it = o.begin(); it != o.end(); ++it) {
    QString key = it.key();
    // Turns "----:com.apple.iTunes:REPLAYGAIN_TRACK_GAIN" into "REPLAYGAIN_TRACK_GAIN", so the
    // ReplayGain checks can use one name for FLAC and MP4.
    key.remove(QStringLiteral("----:com.apple.iTunes:"));
    out.insert(key, Strings(it.value()));
  }
  return out;
}

// Gives one "type|mime|sha1" text per picture, so a single list comparison covers the number of
// pictures, their kind and their exact bytes.
QStringList Pictures(const QString &path) {
  QStringList out;
  for (const auto &p : tagtest::MutagenReadTags(path)[QStringLiteral("pictures")].toArray())
    out << QStringLiteral("%1|%2|%3")
               .arg(p[QStringLiteral("type")].toInt())
               .arg(p[QStringLiteral("mime")].toString(), p[QStringLiteral("sha1")].toString());
  return out;
}

// ffprobe's codec, rate and channels of the first audio stream: "flac 44100 2".
QString Probe(const QString &path) {
  QProcess p;
  p.start(QStringLiteral("ffprobe"),
          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
           QStringLiteral("a:0"), QStringLiteral("-show_entries"),
           QStringLiteral("stream=codec_name,sample_rate,channels"), QStringLiteral("-of"),
           QStringLiteral("csv=p=0"), path});
  // The return value is not needed: if ffprobe cannot start, the text stays empty and the caller's
  // comparison fails.
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed().replace(QLatin1Char(','), u' ');
}

bool ToolAccepts(const QString &program, const QStringList &args) {
  QProcess p;
  p.start(program, args);
  // The exit code means something only after a normal exit, so a crash is ruled out first. A tool
  // that is not installed cannot start and counts as a refusal, which fails the test rather than
  // skipping it.
  return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// flac decodes the file and checks its MD5, metaflac lists its blocks (metaflac itself has no
// test of the audio); opusinfo checks the Ogg Opus stream.
void ExpectAcceptedByTools(int format, const QString &path) {
  // AAC matches neither branch, so for that format the ffprobe comparison beside each call is the
  // only check of the stream.
  if (format == enc::ofFLAC) {
    EXPECT_TRUE(
        ToolAccepts(QStringLiteral("flac"), {QStringLiteral("-t"), QStringLiteral("-s"), path}))
        << path.toStdString();
    EXPECT_TRUE(ToolAccepts(QStringLiteral("metaflac"), {QStringLiteral("--list"), path}))
        << path.toStdString();
  }
  if (format == enc::ofOpus)
    EXPECT_TRUE(ToolAccepts(QStringLiteral("opusinfo"), {path})) << path.toStdString();
}

// ffmpeg's own EBU R128 meter (not libebur128): the integrated loudness of the inputs joined
// in order, and their largest true peak (4x oversampled by ffmpeg's filter). The filter's
// metadata holds the running integrated loudness (its last value is the whole stream's) and
// each frame's true peak, already linear.
struct TReference {
  // Stays 0 when the meter wrote nothing, a value that real material in these tests does not
  // reach; the ReplayGain test asserts on that.
  double Lufs = 0;
  double TruePeak = 0;
};
TReference FFmpegMeter(const QStringList &files) {
  QStringList args;
  for (const QString &f : files) args << QStringLiteral("-i") << f;
  QString graph;
  // For two files the graph begins "[0:a][1:a]concat=n=2:v=0:a=1", so the meter hears them as one
  // stream and its gating works across the joint.
  for (int i = 0; i < files.size(); ++i) graph += QStringLiteral("[%1:a]").arg(i);
  // The process id keeps test processes that run at the same time from writing to one file. Calls
  // within a process follow each other, and each removes its file after reading it.
  const QString meta =
      QDir::tempPath() +
      QStringLiteral("/velmora-ebur128-%1.txt").arg(QCoreApplication::applicationPid());
  graph += QStringLiteral(
               "concat=n=%1:v=0:a=1,ebur128=peak=true:metadata=1,"
               "ametadata=mode=print:file=%2")
               .arg(files.size())
               .arg(meta);
  // The null output discards the audio; ffmpeg runs only so that the filters write their values to
  // the file.
  args << QStringLiteral("-filter_complex") << graph << QStringLiteral("-f")
       << QStringLiteral("null") << QStringLiteral("-");
  testsupport::RunFFmpeg(args);
  TReference r;
  const QStringList lines = QString::fromUtf8(testsupport::ReadFile(meta)).split(u'\n');
  QFile::remove(meta);
  for (const QString &l : lines) {
    // 13 and 21 are the lengths of the two prefixes, so mid() leaves just the number. Each
    // loudness line overwrites the one before, which keeps the last, while the peak needs the
    // maximum over all frames. The equals sign in the prefix lets only that exact key through.
    if (l.startsWith(QLatin1String("lavfi.r128.I="))) r.Lufs = l.mid(13).toDouble();
    if (l.startsWith(QLatin1String("lavfi.r128.true_peak=")))
      r.TruePeak = std::max(r.TruePeak, l.mid(21).toDouble());
  }
  return r;
}

// Takes the number in front of the unit, so "-3.21 dB" gives -3.21. Empty text gives 0, so a
// missing field reads as a gain of 0.
double GainOf(const QString &text) { return text.section(QLatin1Char(' '), 0, 0).toDouble(); }

class ConvertedOutputs : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  TQuietUser user;
  // Gathers the entries of all runs in a test, so a failure message in a loop over formats also
  // shows the earlier formats.
  QStringList log;

  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the tests may call the mutagen helpers
    // without asking again.
    if (!tagtest::HaveMutagen()) GTEST_SKIP() << "mutagen is not installed";
  }
  TRunOptions Options(int format, int replayGain, const QString &outDir) const {
    TRunOptions o;
    o.Settings = testsupport::DefaultPlanSettings();
    o.Settings.Controls.OutputFormat = format;
    o.Settings.Controls.ReplayGain = replayGain;
    // With this false the files land in edOutDir and not beside their input, which keeps the
    // formats apart and the source folders free of outputs.
    o.Settings.Naming.bOutDirIsInDir = false;
    o.Settings.Naming.edOutDir = outDir;
    o.Settings.StartDir = tmp.path();
    o.Settings.RunId = 9;
    // Names the split tracks: number 2 with the title Two becomes "02. Two", the path the CUE test
    // looks for.
    o.Settings.CueMask = QStringLiteral("<NO>. <TITLE>");
    o.FFmpeg = testsupport::FFmpeg();
    o.Parallel = 2;
    return o;
  }
  TRunResult Run(TConversionRun &run) {
    // Connected before the run starts, so no entry is lost. Each call adds a connection that lasts
    // as long as the run object, so calling this twice on one object would log every entry twice;
    // the tests make a new object per run.
    QObject::connect(&run, &TConversionRun::logEntry, [this](const QString &text, int number) {
      log << QStringLiteral("%1: %2").arg(number).arg(text);
    });
    return run.Run();
  }
  QString Out(const QString &sub) const {
    const QString d = tmp.filePath(sub);
    QDir().mkpath(d);
    return d;
  }
};

}  // namespace

// Real APE files with their APEv2 items and a front cover become FLAC, Opus and AAC files of
// the right codec, rate and channels, with every item and the cover's bytes in their tags.
TEST_F(ConvertedOutputs, ApeFilesToEachFormatWithTagsAndCover) {
  const QString basic = testsupport::Fixture(QStringLiteral("apetag/own_basic-fields.ape"));
  const QString cover = testsupport::Fixture(QStringLiteral("apetag/own_cover-front.ape"));
  const QString multi = testsupport::Fixture(QStringLiteral("apetag/own_multi-value.ape"));
  if (basic.isEmpty() || cover.isEmpty() || multi.isEmpty()) GTEST_SKIP() << "fixtures not present";
  const QByteArray ape = testsupport::ReadFile(cover);
  // A cover item holds a file name, a zero byte and then the picture. The length 10 makes the zero
  // part of the search, the offset of 10 steps over both, and the next 743 bytes are hashed as the
  // picture that each output must carry.
  const qsizetype at = ape.indexOf(QByteArray("cover.jpg\0", 10));
  ASSERT_GT(at, 0);
  const QString coverSha = Sha1(ape.mid(at + 10, 743));

  for (const TFormatCase &f : kFormats) {
    SCOPED_TRACE(f.name);
    const QString dir = Out(QLatin1String(f.name));
    TConversionRun run(user);
    run.SetOptions(Options(f.format, enc::rgOff, dir));
    QList<TJobRow> rows;
    for (const QString &in : {basic, cover, multi})
      rows << FileJobRow(static_cast<int>(rows.size()), in, QFileInfo(in).path());
    run.SetRows(rows);
    const TRunResult r = Run(run);
    ASSERT_EQ(r.Converted, 3) << log.join(u'\n').toStdString();
    const QString ext = QLatin1Char('.') + OutputFormatAt(f.format).Extension;
    const QString b = dir + QStringLiteral("/own_basic-fields") + ext;
    const QString c = dir + QStringLiteral("/own_cover-front") + ext;
    const QString m = dir + QStringLiteral("/own_multi-value") + ext;
    for (const QString &file : {b, c, m}) {
      EXPECT_EQ(Probe(file), QStringLiteral("%1 %2 2").arg(QLatin1String(f.codec)).arg(f.rate));
      ExpectAcceptedByTools(f.format, file);
    }
    const bool mp4 = f.format == enc::ofAAC;
    const QMap<QString, QStringList> fields = Fields(b);
    auto field = [&](const char *vorbis, const char *atom) {
      return fields.value(QString::fromUtf8(mp4 ? atom : vorbis));
    };
    EXPECT_EQ(field("ARTIST", "\u00a9ART"), QStringList{QStringLiteral("Test Artist")});
    EXPECT_EQ(field("ALBUM", "\u00a9alb"),
              QStringList{QStringLiteral("T\u00ebst Alb\u00fcm \u2013 \u0422\u0435\u0441\u0442")});
    EXPECT_EQ(field("TITLE", "\u00a9nam"), QStringList{QStringLiteral("Track Title")});
    EXPECT_EQ(field("DATE", "\u00a9day"), QStringList{QStringLiteral("2004")});
    EXPECT_EQ(field("GENRE", "\u00a9gen"), QStringList{QStringLiteral("Rock")});
    EXPECT_EQ(field("COMMENT", "\u00a9cmt"),
              QStringList{QStringLiteral("APEv2 fixture written by mutagen")});
    // MP4 keeps number and total together in one atom, read back as "3/12"; Vorbis comments split
    // them into two fields.
    if (mp4) {
      EXPECT_EQ(field("", "trkn"), QStringList{QStringLiteral("3/12")});
    } else {
      EXPECT_EQ(field("TRACKNUMBER", ""), QStringList{QStringLiteral("3")});
      EXPECT_EQ(field("TRACKTOTAL", ""), QStringList{QStringLiteral("12")});
    }
    // Multiple values stay separate values.
    const QMap<QString, QStringList> mf = Fields(m);
    EXPECT_EQ(mf.value(mp4 ? QStringLiteral("\u00a9ART") : QStringLiteral("ARTIST")),
              (QStringList{QStringLiteral("First Artist"), QStringLiteral("Second Artist")}));
    // Picture type 3 is the front cover in FLAC and Opus. MP4 covers carry no type, for which the
    // expected text has -1.
    EXPECT_EQ(Pictures(c), QStringList{(mp4 ? QStringLiteral("-1|image/jpeg|")
                                            : QStringLiteral("3|image/jpeg|")) +
                                       coverSha});
    // ReplayGain off: no values.
    EXPECT_FALSE(fields.contains(QStringLiteral("REPLAYGAIN_TRACK_GAIN")));
  }
}

// A CUE split into each format: the sheet's texts with track n/N, disc n/N and the album
// artist, the picture beside the sheet as front cover, a playlist of the tracks.
TEST_F(ConvertedOutputs, CueSplitToEachFormat) {
  ASSERT_TRUE(testsupport::MakeSine(tmp.filePath(QStringLiteral("disc.flac")), 6.0));
  // CUE times are minutes, seconds and frames of 1/75 s: 00:02:17 is 2 + 17/75, about 2.227 s, and
  // 00:04:40 about 4.533 s, so the cuts fall between whole seconds of the 6 s file. Only track 1
  // has a performer of its own, which makes its artist differ from the album artist.
  testsupport::WriteFile(
      tmp.filePath(QStringLiteral("disc.cue")),
      "PERFORMER \"Band\"\r\nTITLE \"Record\"\r\nREM DATE 1987\r\nREM GENRE Jazz\r\n"
      "REM DISCNUMBER 2\r\nREM TOTALDISCS 3\r\nFILE \"disc.flac\" WAVE\r\n"
      "  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    PERFORMER \"Singer\"\r\n"
      "    INDEX 01 00:00:00\r\n"
      "  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n    INDEX 01 00:02:17\r\n"
      "  TRACK 03 AUDIO\r\n    TITLE \"Three\"\r\n    INDEX 01 00:04:40\r\n");
  // A 2x2 JPEG made by ffmpeg.
  ASSERT_EQ(
      testsupport::RunFFmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("color=c=red:s=2x2"), QStringLiteral("-frames:v"),
                              QStringLiteral("1"), tmp.filePath(QStringLiteral("cover.jpg"))}),
      0);
  const QString coverSha = Sha1(testsupport::ReadFile(tmp.filePath(QStringLiteral("cover.jpg"))));
  TCueTrackModel model;
  const QString ffmpeg = testsupport::FFmpeg();
  // The sheet gives start times only, so the last track can end only where the audio file ends.
  // The callback supplies that length, and reports failure when the probe finds no duration.
  model.Open(tmp.filePath(QStringLiteral("disc.cue")), QByteArray(), TCueGaps::LeaveOut, false,
             [&](const QString &file, TCueAudioLength &length) {
               TVideoFileInfo vfi;
               ProbeMediaFile(file, ffmpeg, vfi);
               length.DurationMs = vfi.Duration;
               length.DurationStr = vfi.DurationStr;
               return vfi.Duration > 0;
             });
  ASSERT_EQ(model.Count(), 3);
  for (const TFormatCase &f : kFormats) {
    SCOPED_TRACE(f.name);
    const QString dir = Out(QStringLiteral("cue-") + QLatin1String(f.name));
    TRunOptions o = Options(f.format, enc::rgOff, dir);
    o.SavePlaylist = true;
    TConversionRun run(user);
    run.SetOptions(o);
    run.SetCueTracks(model);
    const TRunResult r = Run(run);
    ASSERT_EQ(r.Converted, 3) << log.join(u'\n').toStdString();
    const QString ext = QLatin1Char('.') + OutputFormatAt(f.format).Extension;
    const QString two = dir + QStringLiteral("/02. Two") + ext;
    EXPECT_EQ(Probe(two), QStringLiteral("%1 %2 2").arg(QLatin1String(f.codec)).arg(f.rate));
    ExpectAcceptedByTools(f.format, two);
    const bool mp4 = f.format == enc::ofAAC;
    const QMap<QString, QStringList> one = Fields(dir + QStringLiteral("/01. One") + ext);
    if (mp4) {
      EXPECT_EQ(one.value(QStringLiteral("\u00a9ART")), QStringList{QStringLiteral("Singer")});
      EXPECT_EQ(one.value(QStringLiteral("aART")), QStringList{QStringLiteral("Band")});
      EXPECT_EQ(one.value(QStringLiteral("trkn")), QStringList{QStringLiteral("1/3")});
      EXPECT_EQ(one.value(QStringLiteral("disk")), QStringList{QStringLiteral("2/3")});
      EXPECT_EQ(one.value(QStringLiteral("\u00a9alb")), QStringList{QStringLiteral("Record")});
    } else {
      EXPECT_EQ(one.value(QStringLiteral("ARTIST")), QStringList{QStringLiteral("Singer")});
      EXPECT_EQ(one.value(QStringLiteral("ALBUMARTIST")), QStringList{QStringLiteral("Band")});
      // The tag holds the plain number, although the file name pads it to "01".
      EXPECT_EQ(one.value(QStringLiteral("TRACKNUMBER")), QStringList{QStringLiteral("1")});
      EXPECT_EQ(one.value(QStringLiteral("TRACKTOTAL")), QStringList{QStringLiteral("3")});
      EXPECT_EQ(one.value(QStringLiteral("DISCNUMBER")), QStringList{QStringLiteral("2")});
      EXPECT_EQ(one.value(QStringLiteral("DISCTOTAL")), QStringList{QStringLiteral("3")});
      EXPECT_EQ(one.value(QStringLiteral("DATE")), QStringList{QStringLiteral("1987")});
      EXPECT_EQ(one.value(QStringLiteral("GENRE")), QStringList{QStringLiteral("Jazz")});
    }
    EXPECT_EQ(Pictures(two), QStringList{(mp4 ? QStringLiteral("-1|image/jpeg|")
                                              : QStringLiteral("3|image/jpeg|")) +
                                         coverSha});
    // The playlist is named after the album title. Three line ends mean one line per track and no
    // header line.
    EXPECT_EQ(testsupport::ReadFile(dir + QStringLiteral("/Record.m3u")).count('\n'), 3);
  }
}

// ReplayGain of an album of two files of different loudness in one folder: the track values
// of each and the album values over both agree with ffmpeg's meter (0.1 dB, true peaks within
// 0.001); Opus carries R128 gains in Q7.8 to -23 LUFS, MP3 TXXX frames.
//
// The quiet track lies below the relative gate of the loud one, so the album's value depends on
// the blocks that span the joint of the two tracks.
TEST_F(ConvertedOutputs, ReplayGainTrackAndAlbumAgreeWithAnIndependentMeter) {
  const QString src = Out(QStringLiteral("src"));
  const QString loud = src + QStringLiteral("/a.wav"), quiet = src + QStringLiteral("/b.wav");
  ASSERT_TRUE(
      testsupport::MakeSine(loud, 6.0, {QStringLiteral("-af"), QStringLiteral("volume=5.5")}));
  ASSERT_TRUE(testsupport::MakeSine(quiet, 4.0,
                                    {QStringLiteral("-af"), QStringLiteral("volume=0.9"),
                                     QStringLiteral("-f"), QStringLiteral("wav")}));
  const TReference a = FFmpegMeter({loud}), b = FFmpegMeter({quiet});
  const TReference album = FFmpegMeter({loud, quiet});
  // A meter that produced nothing would leave 0 and make the later comparisons meaningless, so the
  // test stops here.
  ASSERT_LT(a.Lufs, 0);
  // The volume factors 5.5 and 0.9 are about 15.7 dB apart (20 times log10 of 5.5/0.9), more than
  // the 10 LU of the relative gate. The check only makes sure that a clear gap is left.
  ASSERT_GT(a.Lufs - b.Lufs, 5.0);

  const struct {
    int format;
    const char *name;
  } formats[] = {
      {enc::ofFLAC, "FLAC"}, {enc::ofOpus, "Opus"}, {enc::ofAAC, "AAC"}, {enc::ofMP3, "MP3"}};
  for (const auto &f : formats) {
    SCOPED_TRACE(f.name);
    const QString dir = Out(QStringLiteral("rg-") + QLatin1String(f.name));
    TConversionRun run(user);
    run.SetOptions(Options(f.format, enc::rgAlbum, dir));
    run.SetRows({FileJobRow(0, loud, src), FileJobRow(1, quiet, src)});
    QList<TJobResult> results;
    // Must be connected before Run, which emits the results while it works.
    QObject::connect(&run, &TConversionRun::jobFinished,
                     [&](const TConversionJob &, const TJobResult &r) { results << r; });
    ASSERT_EQ(Run(run).Converted, 2) << log.join(u'\n').toStdString();
    const QString ext = QLatin1Char('.') + OutputFormatAt(f.format).Extension;
    const QString outA = dir + QStringLiteral("/a") + ext, outB = dir + QStringLiteral("/b") + ext;
    if (f.format == enc::ofOpus) {
      const QMap<QString, QStringList> fa = Fields(outA), fb = Fields(outB);
      // Q7.8 stores the gain in steps of 1/256 dB. A track at -18 LUFS needs -5 dB to reach -23
      // and is stored as -1280; the tolerance of 0.1 dB is 25.6 steps.
      EXPECT_NEAR(fa.value(QStringLiteral("R128_TRACK_GAIN")).value(0).toInt(),
                  (R128ReferenceLufs - a.Lufs) * 256, 0.1 * 256);
      EXPECT_NEAR(fb.value(QStringLiteral("R128_TRACK_GAIN")).value(0).toInt(),
                  (R128ReferenceLufs - b.Lufs) * 256, 0.1 * 256);
      EXPECT_NEAR(fa.value(QStringLiteral("R128_ALBUM_GAIN")).value(0).toInt(),
                  (R128ReferenceLufs - album.Lufs) * 256, 0.1 * 256);
      EXPECT_EQ(fa.value(QStringLiteral("R128_ALBUM_GAIN")),
                fb.value(QStringLiteral("R128_ALBUM_GAIN")));
      EXPECT_FALSE(fa.contains(QStringLiteral("REPLAYGAIN_TRACK_GAIN")));
      // The Opus header's output gain stays 0 (bytes 16-17 of the OpusHead packet).
      const QByteArray bytes = testsupport::ReadFile(outA);
      // Offset 16 follows from the header's layout: 8 bytes of magic, 1 of version, 1 of channel
      // count, 2 of pre-skip and 4 of input rate. An Ogg page header comes before the packet, so a
      // valid position is above 0.
      const qsizetype head = bytes.indexOf("OpusHead");
      ASSERT_GT(head, 0);
      EXPECT_EQ(bytes.mid(head + 16, 2), QByteArray(2, '\0'));
      // The checks below read REPLAYGAIN fields, which the Opus files do not have.
      continue;
    }
    QMap<QString, QStringList> fa, fb;
    if (f.format == enc::ofMP3) {
      // TXXX frames by their descriptions.
      for (const auto &[file, map] : {std::pair{outA, &fa}, std::pair{outB, &fb}})
        for (const auto &frame : tagtest::MutagenReadId3(file)[QStringLiteral("frames")].toArray())
          if (frame[QStringLiteral("id")].toString() == QLatin1String("TXXX"))
            map->insert(frame[QStringLiteral("desc")].toString(),
                        Strings(frame[QStringLiteral("text")]));
    } else {
      fa = Fields(outA);
      fb = Fields(outB);
    }
    EXPECT_NEAR(GainOf(fa.value(QStringLiteral("REPLAYGAIN_TRACK_GAIN")).value(0)),
                ReplayGainReferenceLufs - a.Lufs, 0.1);
    EXPECT_NEAR(GainOf(fb.value(QStringLiteral("REPLAYGAIN_TRACK_GAIN")).value(0)),
                ReplayGainReferenceLufs - b.Lufs, 0.1);
    EXPECT_NEAR(GainOf(fa.value(QStringLiteral("REPLAYGAIN_ALBUM_GAIN")).value(0)),
                ReplayGainReferenceLufs - album.Lufs, 0.1);
    EXPECT_EQ(fa.value(QStringLiteral("REPLAYGAIN_ALBUM_GAIN")),
              fb.value(QStringLiteral("REPLAYGAIN_ALBUM_GAIN")));
    if (f.format == enc::ofFLAC) {
      // Lossless: the peaks are the source's, against ffmpeg's true-peak meter.
      EXPECT_NEAR(fa.value(QStringLiteral("REPLAYGAIN_TRACK_PEAK")).value(0).toDouble(), a.TruePeak,
                  0.001);
      EXPECT_NEAR(fb.value(QStringLiteral("REPLAYGAIN_TRACK_PEAK")).value(0).toDouble(), b.TruePeak,
                  0.001);
      // The album peak is the larger of the two track peaks, which the meter finds as the maximum
      // over the joined stream.
      EXPECT_NEAR(fa.value(QStringLiteral("REPLAYGAIN_ALBUM_PEAK")).value(0).toDouble(),
                  album.TruePeak, 0.001);
    }
    ASSERT_EQ(results.size(), 2);
    ASSERT_TRUE(results[0].Gain.Album.has_value());
    // Both jobs must carry the same album measurement, so no tolerance for measuring is allowed
    // here. The comparison is symmetric and does not depend on which job finished first.
    EXPECT_DOUBLE_EQ(results[0].Gain.Album->Lufs, results[1].Gain.Album->Lufs);
  }
}

// One track of an album fails: the others are still placed, with album values over the
// tracks that were made, and the log says so.
TEST_F(ConvertedOutputs, AlbumValuesOverTheTracksThatWereMade) {
  const QString src = Out(QStringLiteral("album"));
  ASSERT_TRUE(testsupport::MakeSine(src + QStringLiteral("/a.wav"), 3.0));
  // Has the name of a WAV file but no RIFF header or audio, so this job fails while its neighbours
  // succeed.
  testsupport::WriteFile(src + QStringLiteral("/b.wav"), QByteArray(4096, 'x'));
  ASSERT_TRUE(testsupport::MakeSine(src + QStringLiteral("/c.wav"), 3.0,
                                    {QStringLiteral("-af"), QStringLiteral("volume=0.3")}));
  const QString dir = Out(QStringLiteral("album-out"));
  TConversionRun run(user);
  run.SetOptions(Options(enc::ofFLAC, enc::rgAlbum, dir));
  run.SetRows({FileJobRow(0, src + QStringLiteral("/a.wav"), src),
               FileJobRow(1, src + QStringLiteral("/b.wav"), src),
               FileJobRow(2, src + QStringLiteral("/c.wav"), src)});
  const TRunResult r = Run(run);
  EXPECT_EQ(r.Converted, 2);
  EXPECT_EQ(r.Failed, 1);
  // Measures the two good tracks in album order and leaves out the broken one, as the album value
  // must.
  const TReference both =
      FFmpegMeter({src + QStringLiteral("/a.wav"), src + QStringLiteral("/c.wav")});
  const QMap<QString, QStringList> c = Fields(dir + QStringLiteral("/c.flac"));
  EXPECT_NEAR(GainOf(c.value(QStringLiteral("REPLAYGAIN_ALBUM_GAIN")).value(0)),
              ReplayGainReferenceLufs - both.Lufs, 0.1);
  // Two of three tracks count towards the album, and exactly one log entry may say so.
  EXPECT_TRUE(log.filter(QStringLiteral("(2/3)")).size() == 1) << log.join(u'\n').toStdString();
  EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/b.flac")));
}

// "Update" compares the settings kept in the tag of every format: an identical second run
// keeps the output, the ReplayGain choice or a format's own setting makes it again.
TEST_F(ConvertedOutputs, UpdateSeesTheSettingsOfEveryFormat) {
  const QString src = Out(QStringLiteral("upd"));
  const QString in = src + QStringLiteral("/a.wav");
  ASSERT_TRUE(testsupport::MakeSine(in, 1.0));
  for (const TFormatCase &f : kFormats) {
    SCOPED_TRACE(f.name);
    const QString dir = Out(QStringLiteral("upd-") + QLatin1String(f.name));
    // Makes a new run over the same input and output folder each time, so the only link between
    // two calls is the file on disk.
    auto run = [&](int replayGain, int flacLevel) {
      TRunOptions o = Options(f.format, replayGain, dir);
      o.Settings.Policy = TOverwriteParams::opUpdate;
      o.Settings.Controls.FlacCompression = flacLevel;
      TConversionRun r(user);
      r.SetOptions(o);
      r.SetRows({FileJobRow(0, in, src)});
      const TRunResult result = Run(r);
      // Putting both counts into one text lets a failure show them together. A failed conversion
      // gives "0 made, 0 kept" and matches neither expectation.
      return QStringLiteral("%1 made, %2 kept").arg(result.Converted).arg(result.Skipped);
    };
    const QString made = QStringLiteral("1 made, 0 kept"), kept = QStringLiteral("0 made, 1 kept");
    // The order matters: each call is judged against the tag written by the last one that made the
    // file. Repeating a setting must keep it, and going from off to track to album must make it
    // again.
    EXPECT_EQ(run(enc::rgOff, 5), made);
    EXPECT_EQ(run(enc::rgOff, 5), kept);
    EXPECT_EQ(run(enc::rgTrack, 5), made);
    EXPECT_EQ(run(enc::rgTrack, 5), kept);
    EXPECT_EQ(run(enc::rgAlbum, 5), made);
    // Only the compression level changes here, from 5 to 8, with ReplayGain left as it was, so the
    // level alone must cause the new file.
    if (f.format == enc::ofFLAC) EXPECT_EQ(run(enc::rgAlbum, 8), made);
  }
}
