#include "util/KW_Strings.h"

#include <cmath>
#include <limits>

#include "platform/Platform.h"

void SplitToList(const QString &text, QStringList &list, QChar separator) {
  const QStringList pieces = text.split(separator);
  for (int i = 0; i < pieces.size(); ++i) {
    const QString piece = pieces.at(i).trimmed();
    if (i == pieces.size() - 1 && piece.isEmpty()) break;
    list.append(piece);
  }
}

namespace {

bool ParseInt(const QString &text, int &value) {
  QString s = text;
  bool negative = false;
  if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
    negative = s.startsWith(QLatin1Char('-'));
    s.remove(0, 1);
  }
  int base = 10;
  if (s.startsWith(QLatin1Char('$'))) {
    base = 16;
    s.remove(0, 1);
  } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    base = 16;
    s.remove(0, 2);
  }
  if (s.isEmpty()) return false;
  qint64 v = 0;
  for (const QChar c : s) {
    int d = -1;
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
      d = u - u'0';
    else if (base == 16 && u >= u'a' && u <= u'f')
      d = u - u'a' + 10;
    else if (base == 16 && u >= u'A' && u <= u'F')
      d = u - u'A' + 10;
    if (d < 0) return false;
    v = v * base + d;
    if (v > 0x1FFFFFFFFLL) return false;
  }
  if (base == 16) {
    // Hexadecimal texts name the bit pattern: $FFFFFFFF is -1.
    if (v > 0xFFFFFFFFLL) return false;
    v = static_cast<qint32>(static_cast<quint32>(v));
    if (negative) v = -v;
  } else {
    if (negative) v = -v;
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
      return false;
  }
  value = static_cast<int>(v);
  return true;
}

bool ParseFloat(const QString &text, double &value) {
  const QString s = text.trimmed();
  if (s.isEmpty()) return false;
  bool ok = false;
  value = s.toDouble(&ok);  // C locale: "." only, no group separators
  return ok && std::isfinite(value);
}

}  // namespace

bool IsInt(const QString &text) {
  int v;
  return ParseInt(text, v);
}

int StrToIntDef(const QString &text, int def) {
  int v;
  return ParseInt(text.trimmed(), v) ? v : def;
}

bool IsFloat(const QString &text) {
  double v;
  return ParseFloat(text, v);
}

double StrToFloatAnySep(const QString &text, double def) {
  QString s = text;
  s.replace(QLatin1Char(','), QLatin1Char('.'));
  double v;
  return ParseFloat(s, v) ? v : def;
}

qint64 RoundHalfEven(double value) { return static_cast<qint64>(std::nearbyint(value)); }

QString PadLeft(const QString &text, int length, QChar ch) {
  return text.size() >= length ? text : QString(length - text.size(), ch) + text;
}

QString InsertThousandSeparators(qint64 value, QChar separator) {
  const bool negative = value < 0;
  QString digits = QString::number(value).remove(QLatin1Char('-'));
  QString out;
  int count = 0;
  for (int i = digits.size() - 1; i >= 0; --i) {
    out.prepend(digits.at(i));
    if (++count % 3 == 0 && i > 0) out.prepend(separator);
  }
  if (negative) out.prepend(QLatin1Char('-'));
  return out.trimmed();
}

QString FormatSize(qint64 bytes) {
  if (bytes < 1024)
    return PadLeft(QString::number(bytes), 2, QLatin1Char(' ')) + QLatin1String(" bytes");
  if (bytes < 1048576LL) return QString::asprintf("%.2f KB", bytes / 1024.0);
  if (bytes < 1073741824LL) return QString::asprintf("%.2f MB", bytes / 1048576.0);
  return QString::asprintf("%.2f GB", bytes / 1073741824.0);
}

QByteArray ToOem(const QString &text) { return platform::ConsoleEncode(text); }

QString TruncateUtf8(const QString &text, int maxBytes) {
  int bytes = 0;
  qsizetype i = 0;
  while (i < text.size()) {
    const char16_t u = text.at(i).unicode();
    int width = 1;
    qsizetype units = 1;
    if (QChar::isHighSurrogate(u) && i + 1 < text.size() &&
        QChar::isLowSurrogate(text.at(i + 1).unicode())) {
      width = 4;
      units = 2;
    } else if (u >= 0x800) {
      width = 3;
    } else if (u >= 0x80) {
      width = 2;
    }
    if (bytes + width > maxBytes) break;
    bytes += width;
    i += units;
  }
  return text.left(i);
}

QString FitFileNameBase(const QString &base, const QString &ext) {
  constexpr int renameNumberBytes = 7;  // "_100000"
  return TruncateUtf8(base,
                      MaxFileNameBytes - renameNumberBytes - static_cast<int>(ext.toUtf8().size()));
}
