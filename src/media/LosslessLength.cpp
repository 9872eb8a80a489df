#include "media/LosslessLength.h"

#include <QFile>
#include <QtEndian>

namespace {

qint64 WavSamples(QFile &f) {
  // RIFF....WAVE, then chunks: "fmt " gives the block size, "data" the sizes of the samples.
  if (!f.seek(12)) return -1;
  int blockAlign = 0;
  for (int chunks = 0; chunks < 64; ++chunks) {
    const QByteArray head = f.read(8);
    if (head.size() < 8) return -1;
    const quint32 size = qFromLittleEndian<quint32>(head.constData() + 4);
    if (head.startsWith("fmt ")) {
      const QByteArray fmt = f.read(qMin<quint32>(size, 64));
      if (fmt.size() < 14) return -1;
      blockAlign = qFromLittleEndian<quint16>(fmt.constData() + 12);
      if (!f.seek(f.pos() - fmt.size() + size + (size & 1))) return -1;
    } else if (head.startsWith("data")) {
      // A stream written to a pipe keeps 0 or 0xFFFFFFFF here: no length.
      if (blockAlign <= 0 || size == 0 || size == 0xFFFFFFFFu) return -1;
      // A file cut short holds less than its header promises.
      const qint64 present = qMin<qint64>(size, f.size() - f.pos());
      return present / blockAlign;
    } else if (!f.seek(f.pos() + size + (size & 1))) {
      return -1;
    }
  }
  return -1;
}

qint64 FlacSamples(QFile &f) {
  // "fLaC", the STREAMINFO block header (4 bytes), then 34 bytes: 36 bits of total samples
  // end at byte 18 of the block.
  if (!f.seek(4)) return -1;
  const QByteArray b = f.read(4 + 18);
  if (b.size() < 22 || (static_cast<unsigned char>(b.at(0)) & 0x7F) != 0) return -1;
  const auto *p = reinterpret_cast<const unsigned char *>(b.constData() + 4);
  const qint64 total = (static_cast<qint64>(p[13] & 0x0F) << 32) |
                       (static_cast<qint64>(p[14]) << 24) | (static_cast<qint64>(p[15]) << 16) |
                       (static_cast<qint64>(p[16]) << 8) | static_cast<qint64>(p[17]);
  return total > 0 ? total : -1;
}

}  // namespace

qint64 LosslessFileSamples(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray magic = f.read(12);
  if (magic.startsWith("RIFF") && magic.mid(8, 4) == "WAVE") return WavSamples(f);
  if (magic.startsWith("fLaC")) return FlacSamples(f);
  return -1;
}
