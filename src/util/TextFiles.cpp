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
      {"IBM852", "WINDOWS-1250"},
      {"MAC-CENTRALEUROPE", "WINDOWS-1250"},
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

namespace {

// Decodes by a byte-order mark; false when the bytes start with none.
bool DecodeByMark(const QByteArray &bytes, QString &out, QByteArray *usedCodePage) {
  QByteArray name;
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    out = QString::fromUtf8(bytes.mid(3));
    name = "UTF-8";
  } else if (bytes.startsWith("\xFF\xFE")) {
    QStringDecoder d(QStringDecoder::Utf16LE);
    out = d.decode(bytes.mid(2));
    name = "UTF-16LE";
  } else if (bytes.startsWith("\xFE\xFF")) {
    QStringDecoder d(QStringDecoder::Utf16BE);
    out = d.decode(bytes.mid(2));
    name = "UTF-16BE";
  } else {
    return false;
  }
  if (usedCodePage) *usedCodePage = name;
  return true;
}

bool IsWindows1252(const QByteArray &codePage) {
  const QByteArray upper = codePage.toUpper();
  return upper == "WINDOWS-1252" || upper == "CP1252";
}

}  // namespace

QString DecodeWindows1252(const QByteArray &bytes) {
  // 0x80-0x9F; the rest of the code page is ISO-8859-1. Zero marks the undefined bytes.
  static const char16_t kHigh[32] = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
  };
  QString out(bytes.size(), Qt::Uninitialized);
  QChar *d = out.data();
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    char16_t u = b;
    if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0) u = kHigh[b - 0x80];
    *d++ = QChar(u);
  }
  return out;
}

QString DecodeText(const QByteArray &bytes, QByteArray *usedCodePage) {
  QString out;
  if (DecodeByMark(bytes, out, usedCodePage)) return out;
  auto used = [usedCodePage](const QByteArray &name) {
    if (usedCodePage) *usedCodePage = name;
  };
  if (IsValidUtf8(bytes)) {
    used("UTF-8");
    return QString::fromUtf8(bytes);
  }
  const QByteArray detected = WindowsCodePageFor(platform::DetectCodePage(bytes)).toUpper();
  if (!detected.isEmpty() && detected != "ASCII" && detected != "UTF-8" &&
      !IsWindows1252(detected) && platform::DecodeCodePage(bytes, detected.constData(), out)) {
    used(detected);
    return out;
  }
  // Nothing detected, Windows-1252 detected, or bytes the detected code page does not
  // define: the text is read as Windows reads Windows-1252, never as Latin-1 as a whole.
  used("WINDOWS-1252");
  return DecodeWindows1252(bytes);
}

QString DecodeTextAs(const QByteArray &bytes, const QByteArray &codePage) {
  if (codePage.isEmpty()) return DecodeText(bytes);
  QString out;
  if (DecodeByMark(bytes, out, nullptr)) return out;
  const QByteArray upper = codePage.toUpper();
  if (upper == "UTF-8") return QString::fromUtf8(bytes);
  if (IsWindows1252(upper)) return DecodeWindows1252(bytes);
  if (platform::DecodeCodePage(bytes, upper.constData(), out, true)) return out;
  // A code page iconv does not know: the detection's reading rather than nothing.
  return DecodeText(bytes);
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

bool ReadTextFile(const QString &path, QString &text, qint64 maxBytes) {
  QByteArray bytes;
  if (platform::ReadRegularFile(path, maxBytes, bytes) != platform::TReadFileResult::Ok)
    return false;
  text = DecodeText(bytes);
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
