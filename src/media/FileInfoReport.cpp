/*
 * Turns a probe result into display texts and these into the lines of a saved report.
 * GeneralInfoTexts and AudioStreamTexts format the numbers and leave some unknown values empty,
 * and SplitStreamLine cuts the raw ffmpeg stream lines into table rows. FileInfoReportLines does
 * no formatting of stream values itself: it puts the finished texts behind the captions that its
 * caller supplies.
 */
#include "media/FileInfoReport.h"

#include "util/KW_Strings.h"

namespace {

QString Grouped(qint64 n) { return InsertThousandSeparators(n, QLatin1Char(' ')); }

}  // namespace

TGeneralInfoTexts GeneralInfoTexts(const TVideoFileInfo &vfi) {
  TGeneralInfoTexts t;
  const QString &path = vfi.FileName;
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  t.FileName = path.mid(slash + 1);
  // "/a.mkv" has its slash at 0 and gives "/", "/x/a.mkv" gives "/x", and a bare "a.mkv" gives an
  // empty folder.
  QString dir = slash > 0 ? path.left(slash) : (slash == 0 ? QStringLiteral("/") : QString());
  while (dir.contains(QLatin1String("//"))) dir.replace(QLatin1String("//"), QLatin1String("/"));
  t.Directory = dir;
  t.FileSize = FormatSize(vfi.FileSize);
  t.Duration = vfi.DurationStr;
  t.OverallBitrate = Grouped(vfi.OverallBitrate) + QStringLiteral(" kb/s");
  t.Format = vfi.FormatInfo.isEmpty()
                 ? vfi.Format
                 : vfi.Format + QStringLiteral(" (") + vfi.FormatInfo + QLatin1Char(')');
  t.EncodedApplication = vfi.EncodedApplication;
  t.NumberOfDataStreams = QString::number(vfi.NumberOfDataStreams);
  t.NumberOfAudioStreams = QString::number(vfi.NumberOfAudioStreams);
  return t;
}

TAudioStreamTexts AudioStreamTexts(const TAudioStreamInfo &a) {
  TAudioStreamTexts t;
  t.Codec = a.Codec;
  t.Profile = a.Profile;
  if (a.Bitrate != 0) {
    t.Bitrate = Grouped(a.Bitrate) + QStringLiteral(" kb/s");
    // Two blanks before the mode; none when the library names no mode (lossless formats).
    if (!a.BitrateMode.isEmpty()) t.Bitrate += QStringLiteral("  ") + a.BitrateMode;
  }
  t.Channels = QString::number(a.Channels);
  if (a.SamplingRate != 0) t.SamplingRate = Grouped(a.SamplingRate) + QStringLiteral(" Hz");
  if (a.BitsPerSample != 0) t.BitsPerSample = QString::number(a.BitsPerSample);
  // Unlike the rate and the bit depth, the frame count is shown even when it is 0, as "~ 0".
  t.Frames = QStringLiteral("~ ") + Grouped(a.Frames);
  t.Language = a.Language;
  // The library gives no share for some streams ("4.12 MiB"): no "(0%)" is made up then.
  if (!a.StreamSizeStr.isEmpty() && a.StreamSizeStr != QLatin1String("0")) {
    t.StreamSize = a.StreamSizeStr;
    if (a.StreamSizeInPercent > 0)
      t.StreamSize +=
          QStringLiteral(" (") + QString::number(a.StreamSizeInPercent) + QStringLiteral("%)");
  }
  t.EncodedLibrary = a.EncodedLibrary;
  t.StreamIndex = QString::number(a.StreamIndex);
  return t;
}

TStreamRow SplitStreamLine(const QString &line) {
  const qsizetype first = line.indexOf(QLatin1Char(':'));
  const qsizetype second = first >= 0 ? line.indexOf(QLatin1Char(':'), first + 1) : -1;
  // Such a line comes back untrimmed with an empty key, so the table still shows it.
  if (second < 0) return {QString(), line};
  // Later colons stay in the value, as in "Video: h264, 1920x1080 [SAR 1:1 DAR 16:9]".
  return {line.left(second).trimmed(), line.mid(second + 1).trimmed()};
}

QList<TStreamRow> StreamRows(const TVideoFileInfo &vfi) {
  QList<TStreamRow> rows;
  for (const TSTreamInfoStr &s : vfi.StreamsStr)
    if (s.StreamExists) rows.append(SplitStreamLine(s.Str1));
  return rows;
}

QList<TAudioStreamTexts> AllAudioStreamTexts(const TVideoFileInfo &vfi) {
  QList<TAudioStreamTexts> streams;
  // ParseProbeLines counts audio streams beyond the array's size, so the cap keeps the loop inside
  // AudioStreams.
  const int n = qMin<int>(vfi.NumberOfAudioStreams, MaxAudioStreams);
  for (int i = 0; i < n; ++i) streams.append(AudioStreamTexts(vfi.AudioStreams[i]));
  return streams;
}

QStringList FileInfoReportLines(const TFileInfoReport &r) {
  const QString separator(71, QLatin1Char('-'));
  const QString blank(QLatin1Char(' '));
  QStringList lines;
  lines << r.Title << QString();
  lines << r.FileCaption + blank + r.Path << QString() << separator << r.GeneralCaption
        << QString();
  for (const TLabelValue &lv : r.General) lines << lv.first + blank + lv.second;

  for (int n = 0; n < r.AudioStreams.size(); ++n) {
    const TAudioStreamTexts &a = r.AudioStreams.at(n);
    // Sections are numbered from 1 in list order; StreamIndex, the last value below, is the index
    // ffmpeg printed.
    lines << QString() << separator << r.AudioStreamCaption + blank + QString::number(n + 1);
    // The order must match AudioLabels, because caption and value are paired by position alone. A
    // new value needs its caption at the same place and a higher loop limit below.
    const QString values[] = {a.Codec,        a.Profile,        a.Bitrate,    a.Channels,
                              a.SamplingRate, a.BitsPerSample,  a.Frames,     a.Language,
                              a.StreamSize,   a.EncodedLibrary, a.StreamIndex};
    // QStringList::value gives an empty string past the end, so a short caption list yields lines
    // without captions instead of an invalid access.
    for (int i = 0; i < 11; ++i) lines << r.AudioLabels.value(i) + blank + values[i];
  }

  // Without rows the caption and separator are left out too. Row 3 is written as "   3: Stream
  // #0:2 - Audio: ape", its number padded to two places so that rows up to 99 line up.
  if (!r.Rows.isEmpty()) {
    lines << QString() << separator << r.DataStreamsCaption;
    for (int n = 0; n < r.Rows.size(); ++n)
      lines << QStringLiteral("  ") + PadLeft(QString::number(n + 1), 2, QLatin1Char(' ')) +
                   QStringLiteral(": ") + r.Rows.at(n).first + QStringLiteral(" - ") +
                   r.Rows.at(n).second;
  }
  return lines;
}
