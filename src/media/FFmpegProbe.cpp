/*
 * Turns the console output of "ffmpeg -i" into stream and duration data. ParseProbeLines works in
 * two passes: the first reads the duration line and stores the stream lines, the second parses the
 * stored lines as audio or video. ProbeMediaFile chains PrepareProbe, the ffmpeg run and
 * FinishProbe, which parses into a new record, lets MediaInfo work on it and then copies the
 * result out. ProbeSourceAudio is a separate, smaller path that takes just the sample format and
 * rate of the first audio stream.
 */
#include "media/FFmpegProbe.h"

#include <QFileInfo>

#include "media/MediaInfoDll.h"
#include "process/ProcessJob.h"
#include "settings/AppParams.h"
#include "util/KW_FileSystem.h"
#include "util/KW_Strings.h"

namespace {

// Numbers printed by ffmpeg use "." or "," as decimal mark.
bool ReadDecimal(const QString &text, double &value) {
  // Both marks end up as ".", so "29,97" and "29.97" read alike. On false, value is left
  // untouched; callers pass uninitialised variables and must test the result before using them.
  QString s = text.trimmed();
  s.replace(QLatin1Char(','), QLatin1Char('.'));
  if (!IsFloat(s)) return false;
  value = StrToFloatAnySep(s, 0);
  return true;
}

// Like ReadDecimal, leaves value untouched on false, so text such as "N/A" never overwrites an
// earlier reading.
bool ReadInt(const QString &text, int &value) {
  const QString s = text.trimmed();
  if (!IsInt(s)) return false;
  value = StrToIntDef(s, 0);
  return true;
}

// The text after `key` up to its first "," (or all of it).
QString Before(const QString &text, const QString &stop) {
  const qsizetype p = text.indexOf(stop);
  return p >= 0 ? text.left(p) : text;
}

// The single character after ":" within the three characters after the first "#"
// ("#0:12" gives 1: only one character is read).
void ReadStreamIndex(const QString &line, std::uint8_t &index) {
  const qsizetype hash = line.indexOf(QLatin1Char('#'));
  if (hash < 0) return;
  const QString three = line.mid(hash + 1, 3);
  const qsizetype colon = three.indexOf(QLatin1Char(':'));
  if (colon < 0) return;
  int n;
  if (ReadInt(three.mid(colon + 1, 1), n)) index = static_cast<std::uint8_t>(n);
}

// The codec text: starts seven characters after "Audio:" / "Video:" (the key and a blank).
QString CodecText(const QString &piece, const QString &key) {
  return piece.mid(piece.indexOf(key) + 7).trimmed();
}

// Expects a line that contains "Duration:". Without a comma after the time nothing is stored, and
// the start and bitrate are not looked for either.
void ParseDurationLine(const QString &line, TVideoFileInfo &vfi) {
  const QLatin1String key("Duration:");
  QString rest = line.mid(line.indexOf(key) + key.size());
  const qsizetype comma = rest.indexOf(QLatin1Char(','));
  if (comma < 0) return;
  vfi.DurationStr = rest.left(comma).trimmed();
  double d = TimeStrToSeconds(vfi.DurationStr);
  // Duration is in milliseconds and keeps the full printed length; Seconds alone is shortened by
  // the start time further down.
  vfi.Duration = d * 1000;
  vfi.Seconds = static_cast<std::uint32_t>(RoundHalfEven(d));
  rest = rest.mid(comma + 1);

  const QLatin1String startKey("start:");
  const qsizetype sp = rest.indexOf(startKey);
  if (sp >= 0) {
    const QString t = rest.mid(sp + startKey.size()).trimmed();
    const qsizetype c = t.indexOf(QLatin1Char(','));
    double s;
    // For 100 s with a start of 1.4, Start becomes 1 and Seconds 99 (98.6 rounded), while Duration
    // stays 100000. A negative start is stored as 0 but still subtracted, so -2 makes Seconds 102.
    if (c >= 0 && ReadDecimal(t.left(c), s)) {
      vfi.Start = static_cast<std::uint32_t>(std::max<qint64>(0, RoundHalfEven(s)));
      d -= s;
      if (d < 0) d = 0;
      vfi.Seconds = static_cast<std::uint32_t>(RoundHalfEven(d));
    }
  }

  const QLatin1String bitrateKey("bitrate:");
  const qsizetype bp = rest.indexOf(bitrateKey);
  if (bp >= 0) {
    const QString t = rest.mid(bp + bitrateKey.size());
    const qsizetype kb = t.indexOf(QLatin1String("kb/s"));
    int n;
    if (kb >= 0 && ReadInt(t.left(kb), n)) {
      // Rates above 100 are lowered by 60: 1411 gives 1351, while 100 stays 100.
      if (n > 100) n -= 60;
      if (n < 0) n = 0;
      // This is the rate of the whole file, put into the first video stream as a starting value.
      // ParseVideoLine replaces it when that stream's own line names a usable rate, so the
      // duration line has to be parsed first.
      vfi.VideoStreams[0].Bitrate = n;
    }
  }
}

void ParseAudioLine(const QString &line, TAudioStreamInfo &a) {
  ReadStreamIndex(line, a.StreamIndex);
  QStringList pieces;
  SplitToList(line, pieces, QLatin1Char(','));
  const QLatin1String key("Audio:");
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    QString piece = pieces.at(i);
    if (i == 0) {
      if (piece.contains(key)) piece = CodecText(piece, key);
      a.Exists = true;
      a.Codec = piece;
      // The codec's first word: "aac (LC)" gives "aac", while Codec keeps the whole text.
      a.CodecFF = Before(piece, QStringLiteral(" ")).trimmed();
    }
    // The bitrate is accepted in whichever piece names it, since its place depends on how many
    // pieces come before it.
    const qsizetype kb = piece.indexOf(QLatin1String("kb/s"));
    int n;
    if (kb >= 0 && ReadInt(piece.left(kb), n)) a.Bitrate = n;
    // The fourth piece is the sample format: "s16" gives 16 and "s32 (24 bit)" gives 32. For
    // "fltp" no integer is left, and BitsPerSample keeps its value.
    if (i == 3) {
      QString f = Before(piece, QStringLiteral("(")).trimmed();
      if (f.startsWith(QLatin1Char('s'))) f.remove(0, 1);
      if (ReadInt(f, n)) a.BitsPerSample = static_cast<std::uint8_t>(n);
    }
    // Only these two layouts are turned into a count; with another one, such as "5.1", Channels
    // stays 0 here.
    if (a.Channels == 0) {
      if (piece == QLatin1String("stereo"))
        a.Channels = 2;
      else if (piece == QLatin1String("mono"))
        a.Channels = 1;
    }
  }
}

void ParseVideoLine(const QString &line, std::uint32_t seconds, TVideoStreamInfo &v) {
  ReadStreamIndex(line, v.StreamIndex);
  QStringList pieces;
  SplitToList(line, pieces, QLatin1Char(','));
  const QLatin1String key("Video:");
  // Cuts the piece at "fps" or "tbr" and reads the number before it: "25 fps" and "25 tbr" both
  // give 25. A piece like "1k tbn" does not parse and leaves FPS alone.
  auto readFps = [&v](const QString &piece) {
    const QString t = Before(Before(piece, QStringLiteral("fps")), QStringLiteral("tbr")).trimmed();
    double f;
    if (ReadDecimal(t, f)) v.FPS = f;
  };
  // The pieces are told apart by position: codec, pixel format, picture size, then bitrate or
  // frame rate.
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    QString piece = pieces.at(i);
    int n;
    if (i == 0) {
      if (piece.contains(key)) piece = CodecText(piece, key);
      v.Exists = true;
      v.Codec = piece;
    } else if (i == 1) {
      v.PixelFormat = piece;
    } else if (i == 2) {
      const qsizetype x = piece.indexOf(QLatin1Char('x'));
      if (x >= 0) {
        if (ReadInt(piece.left(x), n)) v.Width = static_cast<std::uint16_t>(n);
        // Stops at "[" so that "1920x1080 [SAR 1:1 DAR 16:9]" still gives a height of 1080.
        if (ReadInt(Before(piece.mid(x + 1), QStringLiteral("[")), n))
          v.Height = static_cast<std::uint16_t>(n);
      }
    } else if (i == 3) {
      const qsizetype kb = piece.indexOf(QLatin1String("kb/s"));
      if (kb >= 0 && ReadInt(piece.left(kb), n) && n > 0) {
        // mpeg1video streams report their maximum rate here; keep the earlier value then.
        if (!(n >= 10000 && v.Codec == QLatin1String("mpeg1video"))) v.Bitrate = n;
      }
      if (piece.contains(QLatin1String("tbr")) || piece.contains(QLatin1String("fps")))
        readFps(piece);
    } else if (i == 4) {
      // A readable rate here replaces one from the fourth piece; the sixth piece is a fallback
      // while FPS is still 0.
      readFps(piece);
    } else if (i == 5 && v.FPS == 0) {
      readFps(piece);
    }
  }
  // All four factors must be known, which also rules out a division by zero. 1000 kb/s at 1280x720
  // and 25 fps gives about 0.043.
  if (v.Bitrate > 0 && v.Width > 0 && v.Height > 0 && v.FPS > 0)
    v.BitsPerPixel = v.Bitrate * 1000.0 / (double(v.Width) * v.Height * v.FPS);
  // An estimate from whole seconds: 60 s at 25 fps gives 1500. It relies on Seconds having been
  // set in the first pass, and is 0 without a frame rate.
  v.Frames = static_cast<std::uint32_t>(RoundHalfEven(seconds * v.FPS));
}

}  // namespace

void ParseProbeLines(const QStringList &lines, TVideoFileInfo &vfi) {
  int streamLines = 0;
  for (const QString &line : lines) {
    if (line.contains(QLatin1String("Duration:"))) ParseDurationLine(line, vfi);
    // ffmpeg's "Guessed Channel Layout" message also contains "Stream #" but describes no stream
    // of its own.
    if (line.contains(QLatin1String("Stream #")) && !line.startsWith(QLatin1String("Guess"))) {
      ++streamLines;
      if (streamLines <= MaxStreamLines - 1) {
        vfi.StreamsStr[streamLines - 1].StreamExists = true;
        vfi.StreamsStr[streamLines - 1].Str1 = line.trimmed();
      }
    }
  }
  // Runs after the first pass because the video lines need Seconds and the file's bitrate.
  // Subtitle and data lines match neither branch: they stay in StreamsStr but are not counted.
  for (const TSTreamInfoStr &s : vfi.StreamsStr) {
    if (!s.StreamExists) continue;
    if (s.Str1.contains(QLatin1String("Audio:"))) {
      ++vfi.NumberOfAudioStreams;
      // The count goes on past the array's end, so code that loops up to NumberOfAudioStreams must
      // cap it at MaxAudioStreams. The same goes for video.
      if (vfi.NumberOfAudioStreams > MaxAudioStreams) continue;
      ParseAudioLine(s.Str1, vfi.AudioStreams[vfi.NumberOfAudioStreams - 1]);
    } else if (s.Str1.contains(QLatin1String("Video:"))) {
      ++vfi.NumberOfVideoStreams;
      if (vfi.NumberOfVideoStreams > MaxVideoStreams) continue;
      ParseVideoLine(s.Str1, vfi.Seconds, vfi.VideoStreams[vfi.NumberOfVideoStreams - 1]);
    }
  }
}

bool PrepareProbe(const QString &fileName, const QString &ffmpegPath, TVideoFileInfo &vfi) {
  qint64 size = 0;
  // A size that cannot be read counts as 0 and does not stop the probe; the return value rests on
  // the file checks below.
  try {
    size = FileSizeOf(fileName);
  } catch (...) {
    size = 0;
  }
  vfi.FileName = fileName.left(MaxFileNameChars);
  vfi.FileSize = static_cast<std::uint32_t>(size & 0xFFFFFFFF);
  const QFileInfo in(fileName), tool(ffmpegPath);
  // A named pipe or a device is never probed: ffmpeg would wait on it for ever.
  return !fileName.isEmpty() && in.isFile() && !ffmpegPath.isEmpty() && tool.exists();
}

// No output file is named, so ffmpeg describes the input and ends.
QStringList ProbeArguments(const QString &fileName) { return {QStringLiteral("-i"), fileName}; }

void FinishProbe(const QString &fileName, const QStringList &lines, TVideoFileInfo &vfi) {
  // ParseProbeLines adds to the counters it finds, so it gets a new record; streams of an earlier
  // probe cannot linger in the result.
  TVideoFileInfo w;
  w.FileName = vfi.FileName;
  w.FileSize = vfi.FileSize;
  ParseProbeLines(lines, w);
  ReadMediaInfo(fileName, AppParams.MediaInfoDll, w);

  // Only what the probe and the MediaInfo step fill is copied.
  vfi.FileName = fileName.left(MaxFileNameChars);
  vfi.DurationStr = w.DurationStr;
  vfi.FileSize = w.FileSize;
  vfi.Seconds = w.Seconds;
  vfi.Duration = w.Duration;
  vfi.Start = w.Start;
  vfi.Format = w.Format;
  vfi.FormatInfo = w.FormatInfo;
  vfi.OverallBitrate = w.OverallBitrate;
  vfi.EncodedApplication = w.EncodedApplication;
  vfi.NumberOfAudioStreams = w.NumberOfAudioStreams;
  vfi.NumberOfVideoStreams = w.NumberOfVideoStreams;
  vfi.NumberOfDataStreams = w.NumberOfDataStreams;
  vfi.StreamsStr = w.StreamsStr;
  vfi.VideoStreams = w.VideoStreams;
  vfi.AudioStreams = w.AudioStreams;
}

TSourceAudio SourceAudioFromProbe(const QStringList &lines) {
  TSourceAudio a;
  for (const QString &line : lines) {
    const qsizetype at = line.indexOf(QLatin1String("Audio:"));
    if (!line.trimmed().startsWith(QLatin1String("Stream #")) || at < 0) continue;
    // "Stream #0:0: Audio: flac, 44100 Hz, stereo, s16" - a codec text may hold commas of
    // its own only inside parentheses ("pcm_s16le ([1][0][0][0] / 0x0001)" has none).
    QStringList pieces;
    // Commas inside parentheses do not split, which keeps the positions of the later pieces right.
    // With "<= 0" a stray ")" does not stop the splitting.
    int depth = 0;
    QString piece;
    for (const QChar c : line.mid(at + 6)) {
      if (c == QLatin1Char('(')) ++depth;
      if (c == QLatin1Char(')')) --depth;
      if (c == QLatin1Char(',') && depth <= 0) {
        pieces << piece.trimmed();
        piece.clear();
      } else {
        piece += c;
      }
    }
    // The last piece has no comma after it and must be added here.
    pieces << piece.trimmed();
    for (const QString &p : pieces)
      if (p.endsWith(QLatin1String(" Hz"))) a.SampleRate = p.chopped(3).trimmed().toInt();
    // The rate is found by its " Hz" ending, the format by position: "flac, 44100 Hz, stereo, s16"
    // gives 44100 and "s16". Later audio lines are not read.
    if (pieces.size() > 3) a.SampleFormat = pieces.at(3);
    return a;
  }
  return a;
}

TSourceAudio ProbeSourceAudio(const QString &fileName, const QString &ffmpegPath) {
  if (fileName.isEmpty() || !QFileInfo(fileName).isFile() || ffmpegPath.isEmpty()) return {};
  QStringList lines;
  TProcessJob probe;
  probe.SetProgram(ffmpegPath);
  probe.SetArguments(
      {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-i"), fileName});
  // A failed start yields an empty result here, whereas ProbeMediaFile lets the exception through
  // to its caller.
  try {
    probe.RunToEnd(&lines, 120000);
  } catch (...) {
    return {};
  }
  return SourceAudioFromProbe(lines);
}

void ProbeMediaFile(const QString &fileName, const QString &ffmpegPath, TVideoFileInfo &vfi) {
  if (!PrepareProbe(fileName, ffmpegPath, vfi)) return;
  // ffmpeg reads no more than the file's head here: it ends at once. Should it hang on some
  // strange file, the probe gives up after two minutes rather than keep the program waiting.
  QStringList lines;
  TProcessJob probe;
  probe.SetProgram(ffmpegPath);
  probe.SetArguments(ProbeArguments(fileName));
  probe.RunToEnd(&lines, ProbeTimeoutMs);
  FinishProbe(fileName, lines, vfi);
}
