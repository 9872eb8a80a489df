#include "process/ErrorLog.h"

#include <QLocale>

#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"
#include "util/TextFiles.h"

namespace {

const char *const NoisePrefixes[] = {
    "FFmpeg version",
    "  configuration:",
    "  libavutil ",
    "  libavcodec ",
    "  libavformat ",
    "  libavdevice ",
    "  libswscale",
    "  libpostproc",
    "  built on ",
    "  built with ",  // the banner line of current ffmpeg builds
    "  libavcore ",
    "  libavfilter ",
    "  libswresample ",
    "Unable to parse option value",
    "Multiple frames in a packet from stream",
    "[mpeg4 @ 01478BD0]",
    "-async is forwarded",
    "Press [q] to stop",
};

const char *const NoiseSubstrings[] = {
    "Note: libopencore_amrnb supports dtx",
    "The requested thread algorithm is not supported with this thread library.",
    "Buffering several frames is not supported. Please consume all available",
    "Warning, extension is not",
    "ff asf skip",
    "ff asf bad header",
    "freeing incomplete packet size",
    "Last message repeated",
    "Invalid and inefficient vfw-avi packed B frames detected",
    "100 buffers queued in output stream",
    "Invalid data found when processing input",
    "Header missing",
    "start time is not set in estimate_timings_from_pts",
    "Consider increasing the value for the",
    "Application provided invalid, non monotonically increasing",
    "Non-monotonous DTS in output stream",
    "Queue input is backward in time",
};

const char *const NoisePairs[][2] = {
    {"h263 @", "warning, clipping"},  {"vcd", "buffer underflow"},
    {"mpeg4", "Error at MB:"},        {"mpeg4", "concealing"},
    {"mpeg @", "Invalid timestamps"}, {"mpegts", "hdmv_pgs_subtitle"},
};

bool IsNoise(const QString &line) {
  if (line.trimmed().isEmpty()) return true;
  for (const char *p : NoisePrefixes)
    if (line.startsWith(QLatin1String(p), Qt::CaseInsensitive)) return true;
  for (const char *s : NoiseSubstrings)
    if (line.contains(QLatin1String(s))) return true;
  for (const auto &pair : NoisePairs)
    if (line.contains(QLatin1String(pair[0])) && line.contains(QLatin1String(pair[1]))) return true;
  return false;
}

// The user's long time format without the time zone.
QString LongTimeFormat(const QLocale &locale) {
  QString f = locale.timeFormat(QLocale::LongFormat);
  f.remove(QLatin1Char('t'));
  return f.trimmed();
}

}  // namespace

void FilterConsoleOutput(QStringList &lines, const QStringList &keepFiles) {
  auto namesAFile = [&keepFiles](const QString &line) {
    for (const QString &f : keepFiles)
      if (!f.isEmpty() && line.startsWith(f + QStringLiteral(": "))) return true;
    return false;
  };
  // One pass that keeps what stays: linear however many lines there are.
  qsizetype kept = 0;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString &line = lines.at(i);
    if (IsNoise(line) && !namesAFile(line)) continue;
    if (kept != i) lines[kept] = line;
    ++kept;
  }
  lines.resize(kept);
}

QString ErrorLogRunHeading(const QString &format, const QDateTime &when) {
  const QLocale locale = QLocale::system();
  const QString stamp = locale.toString(when.date(), QLocale::ShortFormat) + QStringLiteral(" / ") +
                        locale.toString(when.time(), LongTimeFormat(locale));
  const QString bar(5, QLatin1Char('='));
  return bar + QLatin1Char(' ') + FormatLangStr(format, stamp) + QLatin1Char(' ') + bar;
}

QStringList ErrorLogEntryLines(const QString &text, int number, const QDateTime &when) {
  QStringList out;
  if (number > 0) {
    out << QStringLiteral("Error # ") + QString::number(number) << QStringLiteral("----------");
  }
  const QLocale locale = QLocale::system();
  out << QStringLiteral("Date & Time: ") + locale.toString(when.date(), QLocale::ShortFormat) +
             QStringLiteral(" / ") + locale.toString(when.time(), LongTimeFormat(locale));
  QString body = text;
  // A final line end adds no empty line, as in a memo.
  out << SplitLines(body);
  out << QString(69, QLatin1Char('-'));
  return out;
}

QString ErrorLogEntryText(quint32 exitCode, const QStringList &consoleLines) {
  QString t = QStringLiteral("ExitCode: ") + QString::number(exitCode) + QStringLiteral("\r\n");
  for (const QString &l : consoleLines) t += l + QStringLiteral("\r\n");
  return t;
}

QString ErrorLogEntryText(const TErrorLogEntry &entry) {
  const QString crlf = QStringLiteral("\r\n");
  const QString inputText =
      AppStrings ? AppStrings->Errors.LogInputFile : QStringLiteral("Input file:");
  const QString outputText =
      AppStrings ? AppStrings->Errors.LogOutputFile : QStringLiteral("Output file:");
  QString t;
  if (!entry.Reason.isEmpty()) {
    QString reason = entry.Reason;
    reason.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t += reason.split(QLatin1Char('\n')).join(crlf) + crlf;
  }
  t += inputText + QLatin1Char(' ') + entry.Input + crlf;
  t += outputText + QLatin1Char(' ') + entry.Output + crlf;
  if (entry.Ran) t += QStringLiteral("ExitCode: ") + QString::number(entry.ExitCode) + crlf;
  for (const QString &l : entry.Console) t += l + crlf;
  return t;
}
