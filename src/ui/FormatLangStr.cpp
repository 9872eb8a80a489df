/*
 * Prepares texts of the language tables for display: escapes and placeholders are filled in, and
 * the "&" of captions is removed or doubled.
 */
#include "ui/FormatLangStr.h"

QString FormatLangStr(const QString &text, const QString &arg1, const QString &arg2) {
  QString s = text;
  s.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
  s.replace(QLatin1String("\\t"), QLatin1String("\t"));
  const QLatin1String ph("%s");
  qsizetype pos = s.indexOf(ph);
  if (pos < 0) return s;
  s.replace(pos, 2, arg1);
  // With "%s of %s" and arg1 "abc" the search resumes at 3 and finds the second mark at 7.
  pos = s.indexOf(ph, pos + arg1.size());
  if (pos >= 0) s.replace(pos, 2, arg2);
  return s;
}

QString StripMnemonic(const QString &caption) {
  QString out;
  out.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption.at(i) == QLatin1Char('&') && i + 1 < caption.size()) {
      ++i;  // "&&" keeps one "&", "&x" keeps the x
    }
    out += caption.at(i);
  }
  return out;
}

QString EscapeMnemonic(const QString &text) {
  QString out = text;
  return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}
