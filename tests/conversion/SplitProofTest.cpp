// The proof of a CUE split: each track against the image it was cut from, the image against
// its rip log and the AccurateRip database, all from one decode of the image beside the
// track conversions.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include "TestSupport.h"
#include "conversion/ConversionRun.h"
#include "cue/AccurateRip.h"
#include "cue/CueRanges.h"
#include "cue/CueTrackModel.h"
#include "media/FFmpegProbe.h"
#include "media/PcmChecksumJob.h"
#include "tags/TagLibWriter.h"
#include "util/Fetcher.h"

using namespace testsupport;

namespace {

// A generated disc: a WAV image of 6 s and 17 frames, two different noise channels, and a
// sheet of four tracks with pregaps (INDEX 00), every time on an odd frame.
constexpr qint64 kImageFrames = 6 * 75 + 17;
const QByteArray kSheet =
    "FILE \"image.wav\" WAVE\r\n"
    "  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n    INDEX 00 00:01:41\r\n    INDEX 01 00:02:03\r\n"
    "  TRACK 03 AUDIO\r\n    INDEX 01 00:03:37\r\n"
    "  TRACK 04 AUDIO\r\n    INDEX 00 00:04:61\r\n    INDEX 01 00:05:09\r\n";
// A sample in the middle of track 3.
constexpr qint64 kTrack3Sample = (4 * 75 + 10) * 588 + 123;

class TRecordingUser : public TRunUser {
 public:
  QStringList warnings;
  void Warn(const QString &text) override { warnings.append(text); }
};

// A network that answers from a table: the database files by URL, or one answer for all.
class TFakeFetcher : public TFetcher {
 public:
  QHash<QString, QByteArray> Files;
  std::optional<TFetchResult::TKind> Answer;  // instead of the files
  QStringList Asked;
  void Fetch(const QUrl &url, int, qint64, QObject *context,
             std::function<void(const TFetchResult &)> done) override {
    Asked.append(url.toString());
    TFetchResult r;
    if (Answer) {
      r.Kind = *Answer;
    } else if (Files.contains(url.toString())) {
      r.Kind = TFetchResult::TKind::Ok;
      r.Bytes = Files.value(url.toString());
    } else {
      r.Kind = TFetchResult::TKind::NotFound;
    }
    QTimer::singleShot(0, context, [done, r] { done(r); });
  }
};

struct TSplit {
  QStringList statuses;          // in list order
  QStringList notes;             // log entries without a number
  QStringList errors;            // numbered log entries
  QHash<int, QString> rowNotes;  // the CUE list's check column
  TRunResult result;
};

class SplitProof : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  TRecordingUser user;
  TRunOptions options;
  TCueTrackModel model;
  QString image;

  void SetUp() override {
    image = P(QStringLiteral("image.wav"));
    const QString graph =
        QStringLiteral(
            "anoisesrc=d=8:c=white:r=44100:a=0.5:s=3[l];anoisesrc=d=8:c=pink:r=44100:a=0.5:s=4[r];"
            "[l][r]join=inputs=2:channel_layout=stereo,atrim=end_sample=%1")
            .arg(kImageFrames * 588);
    ASSERT_EQ(RunFFmpeg({QStringLiteral("-filter_complex"), graph, QStringLiteral("-c:a"),
                         QStringLiteral("pcm_s16le"), image}),
              0);
    ASSERT_TRUE(WriteFile(P(QStringLiteral("image.cue")), kSheet));
    OpenSheet();
    options.Settings = CueTracksToWav(P(QStringLiteral("out")));
    options.Settings.StartDir = tmp.path();
    options.Settings.RunId = 7;
    options.FFmpeg = FFmpeg();
    options.Verify.Proof = true;
  }
  QString P(const QString &name) const { return tmp.path() + QLatin1Char('/') + name; }
  QString Out(const QString &name) const { return P(QStringLiteral("out/")) + name; }
  void OpenSheet() {
    const QString ffmpeg = FFmpeg();
    model.Open(P(QStringLiteral("image.cue")), QByteArray(), TCueGaps::LeaveOut, false,
               [&](const QString &file, TCueAudioLength &length) {
                 TVideoFileInfo vfi;
                 ProbeMediaFile(file, ffmpeg, vfi);
                 length.DurationMs = vfi.Duration;
                 length.DurationStr = vfi.DurationStr;
                 return vfi.Duration > 0;
               });
    ASSERT_EQ(model.Count(), 4);
  }
  TSplit Split() {
    TSplit s;
    TConversionRun run(user);
    run.SetOptions(options);
    run.SetCueTracks(model);
    QObject::connect(
        &run, &TConversionRun::jobFinished,
        [&](const TConversionJob &, const TJobResult &r) { s.statuses.append(JobStatusText(r)); });
    QObject::connect(&run, &TConversionRun::logEntry, [&](const QString &text, int number) {
      (number == 0 ? s.notes : s.errors).append(text);
    });
    QObject::connect(&run, &TConversionRun::cueTrackNote,
                     [&](int row, const QString &text) { s.rowNotes[row] = text; });
    s.result = run.Run();
    return s;
  }
  // The image's tracks as AccurateRip (0) and a log that leaves gaps out (1) lay them out.
  QList<TPcmChecksums> DiscChecksums(TCueGaps gaps) {
    QList<TPcmRange> ranges;
    EXPECT_TRUE(DiscTrackRanges(model.Sheet(), gaps, ranges));
    TPcmChecksumJob job(FFmpeg());
    QSignalSpy done(&job, &TPcmChecksumJob::finished);
    EXPECT_TRUE(job.Start(image, ranges));
    EXPECT_TRUE(done.wait(120000));
    return job.Result().Ranges;
  }
  QStringList Outputs() const {
    return QDir(P(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }
};

const QString kVerified = QStringLiteral("Done, verified");

QString Hex(quint32 v) { return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper(); }

// Changes one sample of a WAV file written by ffmpeg (its data follows "data" and a size).
void ChangeSample(const QString &wav, qint64 sample) {
  QByteArray bytes = ReadFile(wav);
  const qsizetype data = bytes.indexOf("data") + 8;
  ASSERT_GT(data, 8);
  bytes[data + sample * 4] = static_cast<char>(bytes.at(data + sample * 4) ^ 0x01);
  ASSERT_TRUE(WriteFile(wav, bytes));
}

// A stand-in for ffmpeg in the folder `tools` of `dir` (not beside the sheet, where its log
// would be taken for a rip log) that notes every run ("decode" for a decode to PCM, else the
// output's name) in `runs.log` beside it, with a "+" when it starts and a "-" when it ends, and
// runs the real ffmpeg. `extra` is Python run before, with `name` the output's final name.
QString NotingFFmpeg(const QString &dir, const QString &extra = {}) {
  QDir(dir).mkpath(QStringLiteral("tools"));
  return StandInFFmpeg(
      dir + QStringLiteral("/tools"), QStringLiteral("noting-ffmpeg"),
      QStringLiteral(
          "log = os.path.join(os.path.dirname(sys.argv[0]), 'runs.log')\n"
          "decode = 's16le' in args\n"
          "name = 'decode' if decode else os.path.basename(args[-1]).lstrip('.').split('.')[0]\n"
          "def note(s):\n"
          "    with open(log, 'a') as f: f.write(s + name + '\\n')\n"
          "note('+')\n") +
          extra +
          QStringLiteral("\nrc = subprocess.call([ffmpeg] + args)\n"
                         "after(args[-1]) if 'after' in globals() else None\n"
                         "note('-')\n"
                         "sys.exit(rc)\n"));
}

QStringList Runs(const QString &dir) {
  return QString::fromUtf8(ReadFile(dir + QStringLiteral("/tools/runs.log")))
      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

// An untouched image: every track, WAV or MP3, is proved, and the image was decoded once
// (the WAV tracks read, the MP3 tracks measured by their LAME header: no decode of them).
TEST_F(SplitProof, UntouchedImageProvesEveryTrackFromOneDecode) {
  for (const int format : {enc::ofWAV, enc::ofMP3}) {
    SCOPED_TRACE(format);
    QDir(P(QStringLiteral("out"))).removeRecursively();
    QFile::remove(P(QStringLiteral("tools/runs.log")));
    options.Settings.Controls.OutputFormat = format;
    options.FFmpeg = NotingFFmpeg(tmp.path());
    const TSplit s = Split();
    EXPECT_EQ(s.statuses, QStringList(4, kVerified));
    EXPECT_EQ(s.result.ExitStatus, 0);
    EXPECT_TRUE(s.errors.isEmpty()) << s.errors.join(u'\n').toStdString();
    EXPECT_TRUE(s.notes.isEmpty()) << s.notes.join(u'\n').toStdString();
    EXPECT_EQ(Runs(tmp.path()).filter(QStringLiteral("+decode")).size(), 1);
    EXPECT_EQ(Outputs().size(), 4);
  }
}

// FLAC tracks with album ReplayGain: each is proved on its temporary file while the album
// waits for its last track, then all get the album's values and their names.
TEST_F(SplitProof, AlbumReplayGainWaitsForTheProofOfEveryTrack) {
  options.Settings.Controls.OutputFormat = enc::ofFLAC;
  options.Settings.Controls.ReplayGain = enc::rgAlbum;
  options.Parallel = 2;
  const TSplit s = Split();
  EXPECT_EQ(s.statuses, QStringList(4, kVerified));
  EXPECT_EQ(s.result.ExitStatus, 0);
  EXPECT_TRUE(s.errors.isEmpty()) << s.errors.join(u'\n').toStdString();
  const QStringList outputs = Outputs();
  ASSERT_EQ(outputs, (QStringList{QStringLiteral("01.flac"), QStringLiteral("02.flac"),
                                  QStringLiteral("03.flac"), QStringLiteral("04.flac")}));
  QSet<QString> albumGains, trackGains;
  for (const QString &o : outputs) {
    const QString file = Out(o);
    albumGains.insert(ReadTagLibText(file, QStringLiteral("REPLAYGAIN_ALBUM_GAIN")));
    trackGains.insert(ReadTagLibText(file, QStringLiteral("REPLAYGAIN_TRACK_GAIN")));
    EXPECT_FALSE(ReadTagLibText(file, QStringLiteral("REPLAYGAIN_ALBUM_PEAK")).isEmpty())
        << o.toStdString();
  }
  ASSERT_EQ(albumGains.size(), 1);
  EXPECT_TRUE(albumGains.begin()->endsWith(QStringLiteral(" dB")))
      << albumGains.begin()->toStdString();
  EXPECT_FALSE(trackGains.contains(QString()));
}

// A track that differs from the image after it was written fails alone, with how it differs;
// it is not placed and its temporary file goes; the image stays as it was.
TEST_F(SplitProof, ATrackThatDiffersFailsAlone) {
  const QByteArray imageBytes = ReadFile(image);
  // Track 2 loses its last 7 samples; a sample of track 3 changes once it is written (WAV).
  // WAV tracks are cut from one decode of the image: there the trim of track 2 in the filter
  // graph ends 7 samples early.
  const QString alter = QStringLiteral(
      "import re\n"
      "outs = [a for a in args if '.part.' in a]\n"
      "names = [os.path.basename(a).lstrip('.').split('.')[0] for a in outs]\n"
      "if '-filter_complex' in args and '02' in names:\n"
      "    g = args.index('-filter_complex') + 1\n"
      "    k = names.index('02')\n"
      "    args[g] = re.sub(r'end_pts=(\\d+)(,asetpts=PTS-STARTPTS\\[o%d\\])' % k,\n"
      "                     lambda m: 'end_pts=%d%s' % (int(m.group(1)) - 7, m.group(2)), "
      "args[g])\n"
      "elif name == '02':\n"
      "    t = float(args[args.index('-t') + 1].split(':')[-1])\n"
      "    args[-1:-1] = ['-af', 'atrim=end_sample=%d' % (round(t * 44100) - 7)]\n"
      "if '03' in names and outs[names.index('03')].endswith('.wav'):\n"
      "    def after(_):\n"
      "        out = outs[names.index('03')]\n"
      "        b = bytearray(open(out, 'rb').read())\n"
      "        b[b.index(b'data') + 8 + 4000] ^= 1\n"
      "        open(out, 'wb').write(b)\n");
  for (const int format : {enc::ofWAV, enc::ofMP3}) {
    SCOPED_TRACE(format);
    QDir(P(QStringLiteral("out"))).removeRecursively();
    options.Settings.Controls.OutputFormat = format;
    options.FFmpeg = NotingFFmpeg(tmp.path(), alter);
    const TSplit s = Split();
    const bool wav = format == enc::ofWAV;
    const QString ext = wav ? QStringLiteral(".wav") : QStringLiteral(".mp3");
    ASSERT_EQ(s.statuses.size(), 4);
    EXPECT_EQ(s.statuses.at(0), kVerified);
    // (WAV tracks cut from one decode know their length before the proof looks at them.)
    EXPECT_EQ(s.statuses.at(1), QStringLiteral("Error: length differs by 7 samples"));
    EXPECT_EQ(s.statuses.at(2),
              wav ? QStringLiteral("Error: the samples differ from the image") : kVerified);
    EXPECT_EQ(s.statuses.at(3), kVerified);
    EXPECT_EQ(s.result.ExitStatus, 1);
    EXPECT_EQ(s.errors.size(), wav ? 2 : 1);
    QStringList placed{QStringLiteral("01") + ext, QStringLiteral("04") + ext};
    if (!wav) placed.insert(1, QStringLiteral("03") + ext);
    EXPECT_EQ(Outputs(), placed);  // no temporary file left either
  }
  EXPECT_EQ(ReadFile(image), imageBytes);
}

// A rip log beside the sheet (EAC's, UTF-16 with a byte-order mark) written for the image
// before one sample of track 3 changed: track 3 alone differs from it. That is a note: the
// split goes on, and its tracks equal the image they were cut from. Asked to stop on such a
// difference, the split places nothing.
TEST_F(SplitProof, RipLogDifferenceIsANoteUnlessItStopsTheSplit) {
  const QList<TPcmChecksums> byGaps = DiscChecksums(TCueGaps::LeaveOut);
  const QList<TPcmChecksums> byToc = DiscChecksums(TCueGaps::AppendToPrevious);
  ASSERT_EQ(byGaps.size(), 4);
  QString log = QStringLiteral(
      "Exact Audio Copy V1.0 beta 4 from 7. December 2014\r\n\r\n"
      "EAC extraction logfile from 1. May 2020, 12:00\r\n\r\n"
      "Null samples used in CRC calculations       : Yes\r\n"
      "Gap handling                                : Not detected, thus appended to previous "
      "track\r\n\r\n");
  // The copy CRCs of a log that appends gaps are those of the disc's layout.
  for (int i = 0; i < 4; ++i)
    log += QStringLiteral(
               "Track %1\r\n\r\n     Copy CRC %2\r\n"
               "     Accurately ripped (confidence 3)  [%3]  (AR v2)\r\n     Copy OK\r\n\r\n")
               .arg(i + 1, 2)
               .arg(Hex(byToc.at(i).Crc), Hex(byToc.at(i).ArV2));
  log += QStringLiteral("No errors occurred\r\n\r\nEnd of status report\r\n");
  QStringEncoder utf16(QStringEncoder::Utf16LE);
  ASSERT_TRUE(WriteFile(P(QStringLiteral("image.log")),
                        QByteArray("\xFF\xFE", 2) + QByteArray(utf16.encode(log))));

  // The untouched image matches its log.
  TSplit s = Split();
  EXPECT_EQ(s.statuses, QStringList(4, kVerified));
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(s.rowNotes.value(i), QStringLiteral("matches the rip log")) << i;

  ChangeSample(image, kTrack3Sample);
  QDir(P(QStringLiteral("out"))).removeRecursively();
  s = Split();
  EXPECT_EQ(s.statuses, QStringList(4, kVerified));
  EXPECT_EQ(s.result.ExitStatus, 0);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(s.rowNotes.value(i), i == 2 ? QStringLiteral("differs from the rip log (image "
                                                           "damaged or changed)")
                                          : QStringLiteral("matches the rip log"))
        << i;
  ASSERT_EQ(s.notes.size(), 1);
  EXPECT_EQ(s.notes.at(0),
            QStringLiteral("Rip log \"image.log\" (EAC V1.0 beta 4 from 7. December 2014):\r\n"
                           "Track 1: matches the rip log\r\nTrack 2: matches the rip log\r\n"
                           "Track 3: differs from the rip log (image damaged or changed)\r\n"
                           "Track 4: matches the rip log"));
  EXPECT_EQ(Outputs().size(), 4);

  // Two children at a time: a track runs beside the image's decode, and whether it has ended
  // or not when the split stops, it is not placed.
  QDir(P(QStringLiteral("out"))).removeRecursively();
  options.Verify.StopOnLogMismatch = true;
  options.Parallel = 2;
  s = Split();
  EXPECT_FALSE(s.statuses.isEmpty());
  EXPECT_EQ(s.statuses, QStringList(s.statuses.size(), QStringLiteral("Aborted")));
  EXPECT_EQ(s.result.ExitStatus, 1);
  // The stop comes first; a track's ffmpeg that had to be killed on the stop (a busy machine)
  // may add its own entry after it.
  ASSERT_FALSE(s.errors.isEmpty());
  EXPECT_EQ(s.errors.at(0),
            QStringLiteral("The split was stopped before any track was placed: the image differs "
                           "from its rip log \"image.log\"."));
  EXPECT_EQ(Outputs(), QStringList());
}

// AccurateRip, asked through the network the run is given: a database file with this disc's
// checksums (written here in the database's public format) says "accurate" with its
// confidence, or "differs" for a track whose checksum it does not hold; a disc it does not
// know is "not in the database"; no answer in time is a note. Not allowed: nothing is asked.
TEST_F(SplitProof, AccurateRipVerdicts) {
  const QList<TPcmChecksums> tracks = DiscChecksums(TCueGaps::AppendToPrevious);
  QList<qint64> offsets;
  ASSERT_TRUE(DiscTrackOffsets(model.Sheet(), offsets));
  const TArDiscId id = ArDiscId(offsets, kImageFrames);
  QByteArray record(13, '\0');
  record[0] = 4;
  qToLittleEndian<quint32>(id.Id1, record.data() + 1);
  qToLittleEndian<quint32>(id.Id2, record.data() + 5);
  qToLittleEndian<quint32>(id.Cddb, record.data() + 9);
  for (int i = 0; i < 4; ++i) {
    QByteArray track(9, '\0');
    track[0] = 7;
    qToLittleEndian<quint32>(i == 1 ? 0x12345678u : tracks.at(i).ArV2, track.data() + 1);
    record += track;
  }

  TFakeFetcher network;
  network.Files.insert(id.Url(QStringLiteral("http://ar.test/db/")), record);
  options.Verify.Fetcher = &network;
  options.Verify.ArBase = QStringLiteral("http://ar.test/db/");
  const QString accurate = QStringLiteral("AccurateRip: accurate, confidence 7");
  const struct {
    const char *what;
    bool allowed;
    std::optional<TFetchResult::TKind> answer;
    QStringList rows;
    QString note;
  } cases[] = {
      {"found",
       true,
       std::nullopt,
       {accurate, QStringLiteral("AccurateRip: differs"), accurate, accurate},
       QStringLiteral("AccurateRip, disc ") + id.Text() +
           QStringLiteral(":\r\nTrack 1: accurate, confidence 7\r\nTrack 2: differs\r\n"
                          "Track 3: accurate, confidence 7\r\nTrack 4: accurate, confidence 7")},
      {"not found",
       true,
       TFetchResult::TKind::NotFound,
       QStringList(4, QStringLiteral("AccurateRip: not in the database")),
       {}},
      {"timed out",
       true,
       TFetchResult::TKind::TimedOut,
       {},
       QStringLiteral("AccurateRip, disc ") + id.Text() + QStringLiteral(": no answer in time")},
      {"not allowed", false, std::nullopt, {}, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QDir(P(QStringLiteral("out"))).removeRecursively();
    network.Asked.clear();
    network.Answer = c.answer;
    options.Verify.AccurateRip = c.allowed;
    const TSplit s = Split();
    EXPECT_EQ(s.statuses, QStringList(4, kVerified));
    EXPECT_EQ(s.result.ExitStatus, 0);
    EXPECT_EQ(network.Asked.size(), c.allowed ? 1 : 0);
    QStringList rows;
    for (int i = 0; i < 4 && s.rowNotes.contains(i); ++i) rows.append(s.rowNotes.value(i));
    EXPECT_EQ(rows, c.rows);
    if (!c.note.isEmpty()) EXPECT_EQ(s.notes.value(0), c.note);
  }
}

// The image's decode is one of the run's children: with one child at a time it runs alone
// before the tracks; with two, never more than two run at once. (MP3 tracks: a child each;
// WAV tracks: a child per share of the image.)
TEST_F(SplitProof, TheImageDecodeCountsAsAChild) {
  for (const int format : {enc::ofMP3, enc::ofWAV})
    for (const int parallel : {1, 2}) {
      SCOPED_TRACE(
          QStringLiteral("format %1, parallel %2").arg(format).arg(parallel).toStdString());
      QDir(P(QStringLiteral("out"))).removeRecursively();
      QFile::remove(P(QStringLiteral("tools/runs.log")));
      options.Settings.Controls.OutputFormat = format;
      options.FFmpeg = NotingFFmpeg(tmp.path());
      options.Parallel = parallel;
      const TSplit s = Split();
      EXPECT_EQ(s.statuses, QStringList(4, kVerified));
      QStringList runs = Runs(tmp.path());
      // The look at the image before the run (its rate and sample format) is no child of it.
      runs.removeAll(QStringLiteral("+image"));
      runs.removeAll(QStringLiteral("-image"));
      const int children = 1 + (format == enc::ofMP3 ? 4 : parallel);
      ASSERT_EQ(runs.size(), 2 * children) << runs.join(u' ').toStdString();
      int running = 0, most = 0;
      for (const QString &r : runs) {
        running += r.startsWith(u'+') ? 1 : -1;
        most = std::max(most, running);
      }
      EXPECT_LE(most, parallel) << runs.join(u' ').toStdString();
      if (parallel == 1) {
        EXPECT_EQ(runs.mid(0, 2),
                  (QStringList{QStringLiteral("+decode"), QStringLiteral("-decode")}));
        EXPECT_TRUE(runs.at(2).startsWith(u'+'));
      }
    }
}

// The last track runs to the end of the image: while the image's decode still goes on, its
// stretch is not complete, however far the decode has come. Here the decode holds back the
// image's last half second (within track 4) until track 4's conversion has ended.
TEST_F(SplitProof, TheLastTrackWaitsForTheEndOfTheImage) {
  QDir(tmp.path()).mkpath(QStringLiteral("tools"));
  options.FFmpeg = StandInFFmpeg(
      P(QStringLiteral("tools")), QStringLiteral("holding-ffmpeg"),
      QStringLiteral("import time\n"
                     "marker = os.path.join(os.path.dirname(sys.argv[0]), 'track4.done')\n"
                     "if 's16le' in args:\n"
                     "    pcm = subprocess.run([ffmpeg] + args, stdout=subprocess.PIPE).stdout\n"
                     "    held = 44100 * 4 // 2\n"
                     "    sys.stdout.buffer.write(pcm[:-held]); sys.stdout.buffer.flush()\n"
                     "    for _ in range(1200):\n"
                     "        if os.path.exists(marker): break\n"
                     "        time.sleep(0.1)\n"
                     "    sys.stdout.buffer.write(pcm[-held:]); sys.stdout.buffer.flush()\n"
                     "    sys.exit(0)\n"
                     "rc = subprocess.call([ffmpeg] + args)\n"
                     "if os.path.basename(args[-1]).lstrip('.').startswith('04'):\n"
                     "    open(marker, 'w').close()\n"
                     "sys.exit(rc)\n"));
  options.Parallel = 2;
  const TSplit s = Split();
  EXPECT_TRUE(QFileInfo::exists(P(QStringLiteral("tools/track4.done"))));
  EXPECT_EQ(s.statuses, QStringList(4, kVerified));
  EXPECT_EQ(Outputs().size(), 4);
}

// Without the proof nothing is decoded; a track whose times were typed by hand is converted
// as typed and said to be unproved (the other tracks are proved).
TEST_F(SplitProof, NoProofWhenOffOrTypedByHand) {
  options.Verify.Proof = false;
  options.FFmpeg = NotingFFmpeg(tmp.path());
  TSplit s = Split();
  EXPECT_EQ(s.statuses, QStringList(4, QStringLiteral("Done")));
  EXPECT_TRUE(Runs(tmp.path()).filter(QStringLiteral("decode")).isEmpty());

  QDir(P(QStringLiteral("out"))).removeRecursively();
  options.Verify.Proof = true;
  TCueTrackTexts texts = model.Track(1).Texts();
  texts.Start = QStringLiteral("00:00:02.100");
  model.SetTrackTexts(1, texts);
  s = Split();
  EXPECT_EQ(s.statuses, (QStringList{kVerified, QStringLiteral("Done"), kVerified, kVerified}));
  EXPECT_EQ(s.notes, QStringList{QStringLiteral(
                         "\"02.wav\" was converted but not proved: its times were typed by hand")});
  EXPECT_EQ(s.result.ExitStatus, 0);
}

// What a run proves: the settings, with -VERIFY over them; AccurateRip and the stop only with
// the proof, whose decode they use.
TEST(SplitProofOptions, SettingsAndCommandLine) {
  const struct {
    bool proof, ar, stop;
    int verify;  // -VERIFY: -1 not given
    bool runAr, runStop;
    TVerifyOptions want;
  } cases[] = {
      {true, false, false, -1, false, false, {true, false, false}},
      {true, true, true, -1, false, false, {true, true, true}},
      {false, true, true, -1, false, false, {false, false, false}},
      {false, false, false, 1, false, false, {true, false, false}},
      {false, false, false, 1, true, true, {true, true, true}},
      {true, true, false, 0, false, false, {false, false, false}},
  };
  for (const auto &c : cases) {
    TRunParams run;
    run.Verify = c.verify;
    run.bVerifyAccurateRip = c.runAr;
    run.bVerifyStop = c.runStop;
    const TVerifyOptions v = EffectiveVerifyOptions(c.proof, c.ar, c.stop, run);
    EXPECT_EQ(v.Proof, c.want.Proof);
    EXPECT_EQ(v.AccurateRip, c.want.AccurateRip);
    EXPECT_EQ(v.StopOnLogMismatch, c.want.StopOnLogMismatch);
  }
}
