#include "util/TextFiles.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include "platform/Platform.h"

bool IsValidUtf8(const QByteArray &bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString s = decoder.decode(bytes);
  return !decoder.hasError();
}

namespace {

// Text without a byte-order mark that is not UTF-8 was written by a Windows program in
// the user's ANSI code page. On short texts (a CUE sheet of a few lines) the detector
// often names an ISO-8859 or DOS code page of the right script, or of a neighbouring
// Latin script; Latin-script guesses are taken as the Windows code page of that script,
// and guesses for Latin code pages no Windows program writes as Windows-1252.
QByteArray WindowsCodePageFor(const QByteArray &detected) {
  static const struct {
    const char *Detected;
    const char *Windows;
  } kMap[] = {
      {"ISO-8859-1", "WINDOWS-1252"},
      {"ISO-8859-15", "WINDOWS-1252"},
      {"ISO-8859-3", "WINDOWS-1252"},
      {"ISO-8859-10", "WINDOWS-1252"},
      {"ISO-8859-14", "WINDOWS-1252"},
      {"ISO-8859-16", "WINDOWS-1252"},
      {"IBM850", "WINDOWS-1252"},
      {"IBM852", "WINDOWS-1252"},
      {"MAC-CENTRALEUROPE", "WINDOWS-1252"},
      {"ISO-8859-2", "WINDOWS-1250"},
      {"ISO-8859-4", "WINDOWS-1257"},
      {"ISO-8859-13", "WINDOWS-1257"},
      {"ISO-8859-9", "WINDOWS-1254"},
  };
  const QByteArray upper = detected.toUpper();
  for (const auto &m : kMap)
    if (upper == m.Detected) return QByteArray(m.Windows);
  return detected;
}

}  // namespace

QString DecodeText(const QByteArray &bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  if (bytes.startsWith("\xFF\xFE")) {
    QStringDecoder d(QStringDecoder::Utf16LE);
    return d.decode(bytes.mid(2));
  }
  if (bytes.startsWith("\xFE\xFF")) {
    QStringDecoder d(QStringDecoder::Utf16BE);
    return d.decode(bytes.mid(2));
  }
  if (IsValidUtf8(bytes)) return QString::fromUtf8(bytes);
  QString out;
  const QByteArray detected = WindowsCodePageFor(platform::DetectCodePage(bytes));
  if (!detected.isEmpty() && detected != "ASCII" && detected != "UTF-8" &&
      platform::DecodeCodePage(bytes, detected.constData(), out))
    return out;
  if (platform::DecodeCodePage(bytes, "WINDOWS-1252", out)) return out;
  return QString::fromLatin1(bytes);
}

QStringList SplitLines(const QString &text) {
  QStringList lines;
  qsizetype start = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      lines.append(text.mid(start, i - start));
      if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
      start = i + 1;
    }
  }
  if (start < n) lines.append(text.mid(start));
  return lines;
}

bool ReadTextFile(const QString &path, QString &text) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  text = DecodeText(f.readAll());
  return true;
}

bool ReadTextLines(const QString &path, QStringList &lines) {
  QString text;
  if (!ReadTextFile(path, text)) return false;
  lines = SplitLines(text);
  return true;
}

bool WriteTextLines(const QString &path, const QStringList &lines) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  for (const QString &line : lines) {
    f.write(line.toUtf8());
    f.write("\r\n", 2);
  }
  return f.commit();
}
