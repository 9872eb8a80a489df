// libFuzzer target for .lst file lists: the bytes go through text detection, decoding,
// line splitting and the path rules, as loading a list does before any file is touched.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

#include "settings/FileList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  const bool binary = LooksBinary(bytes);
  const QStringList paths = FileListPaths(bytes);
  for (const QString &p : paths) {
    if (p.isEmpty()) __builtin_trap();
    // Lines end at CR and LF, so no path can hold one.
    if (p.contains(QLatin1Char('\r')) || p.contains(QLatin1Char('\n'))) __builtin_trap();
    // A text judged not binary holds no NUL character once decoded.
    if (!binary && p.contains(QChar(0))) __builtin_trap();
    IsAcceptedFile(p, true);
    IsAcceptedFile(p, false);
    PrintableFileName(p);
  }
  return 0;
}
