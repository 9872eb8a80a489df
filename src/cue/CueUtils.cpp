#include "cue/CueUtils.h"

#include <QStringList>

#include "util/KW_Strings.h"

QString FixFileName(const QString &s, const QString &replacement) {
  QString r = s;
  r.replace(QLatin1Char('"'), QLatin1Char('\''));
  for (const char c : {'?', '*', ':', '/', '\\', '<', '>'}) r.replace(QLatin1Char(c), replacement);
  // A control character (a NUL above all) would cut or spoil the name on disk.
  QString out;
  out.reserve(r.size());
  for (const QChar ch : r) {
    if (ch.unicode() < 0x20 || ch.unicode() == 0x7F)
      out += replacement;
    else
      out += ch;
  }
  return out;
}

QString MsToSecStr(qint64 ms, int secWidth) {
  const QChar zero = QLatin1Char('0');
  return PadLeft(QString::number(ms / 1000), secWidth, zero) + QLatin1Char('.') +
         PadLeft(QString::number(ms % 1000), 3, zero);
}

QString MsToTimeStr(qint64 ms) {
  if (ms <= 0) return QStringLiteral("00:00:00.000");
  const QChar zero = QLatin1Char('0');
  const qint64 h = ms / 3600000;
  ms %= 3600000;
  const qint64 m = ms / 60000;
  ms %= 60000;
  const qint64 s = ms / 1000;
  ms %= 1000;
  return PadLeft(QString::number(h), 2, zero) + QLatin1Char(':') +
         PadLeft(QString::number(m), 2, zero) + QLatin1Char(':') +
         PadLeft(QString::number(s), 2, zero) + QLatin1Char('.') +
         PadLeft(QString::number(ms), 3, zero);
}

QString TimeStrToSecStr(const QString &s) {
  const QStringList parts = s.trimmed().split(QLatin1Char(':'));
  if (parts.size() < 3) return QStringLiteral("0");
  QString secPart = parts.at(2);
  QString fraction;
  const qsizetype dot = secPart.indexOf(QLatin1Char('.'));
  if (dot >= 0) {
    fraction = secPart.mid(dot + 1);
    secPart = secPart.left(dot);
  }
  bool okH, okM, okS;
  const qint64 h = parts.at(0).toLongLong(&okH);
  const qint64 m = parts.at(1).toLongLong(&okM);
  const qint64 sec = secPart.toLongLong(&okS);
  if (!okH || !okM || !okS) return QStringLiteral("0");
  if (fraction.isEmpty() || !IsInt(fraction) || fraction.startsWith(QLatin1Char('-')) ||
      fraction.startsWith(QLatin1Char('+')))
    fraction = QStringLiteral("000");
  return QString::number(h * 3600 + m * 60 + sec) + QLatin1Char('.') + fraction;
}

QString SecToTimeStr(qint64 secs) {
  if (secs <= 0) return {};
  const QChar zero = QLatin1Char('0');
  return PadLeft(QString::number(secs / 3600), 2, zero) + QLatin1Char(':') +
         PadLeft(QString::number((secs % 3600) / 60), 2, zero) + QLatin1Char(':') +
         PadLeft(QString::number(secs % 60), 2, zero);
}
