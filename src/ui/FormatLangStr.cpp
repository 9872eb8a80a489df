#include "ui/FormatLangStr.h"

QString FormatLangStr(const QString &text, const QString &arg1, const QString &arg2) {
  QString s = text;
  s.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
  s.replace(QLatin1String("\\t"), QLatin1String("\t"));
  const QLatin1String ph("%s");
  qsizetype pos = s.indexOf(ph);
  if (pos < 0) return s;
  s.replace(pos, 2, arg1);
  pos = s.indexOf(ph, pos + arg1.size());
  if (pos >= 0) s.replace(pos, 2, arg2);
  return s;
}
