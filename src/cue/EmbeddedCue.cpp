#include "cue/EmbeddedCue.h"

#include <QFile>
#include <QFileInfo>
#include <memory>

#include "cue/CUEFiles.h"
#include "tags/APEv2Library.h"

namespace {

quint32 BigEndian24(const uchar *p) { return (quint32(p[0]) << 16) | (quint32(p[1]) << 8) | p[2]; }

quint32 LittleEndian32(const char *p) {
  const auto *u = reinterpret_cast<const uchar *>(p);
  return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

// Reads exactly n bytes; false at the end of the device.
bool ReadExactly(QIODevice &device, char *into, qint64 n) { return device.read(into, n) == n; }

// The value of the first "CUESHEET=" comment of a Vorbis comment block (FLAC form: no
// framing bit). Every length is checked against the block, so a damaged block ends the
// search instead of reading past it.
bool CueSheetFromVorbisComments(const QByteArray &block, QByteArray &sheet) {
  const qint64 size = block.size();
  qint64 pos = 0;
  auto u32 = [&](quint32 &v) {
    if (size - pos < 4) return false;
    v = LittleEndian32(block.constData() + pos);
    pos += 4;
    return true;
  };
  quint32 vendorLength = 0, count = 0;
  if (!u32(vendorLength) || vendorLength > size - pos) return false;
  pos += vendorLength;
  if (!u32(count)) return false;
  static const QByteArray kKey("CUESHEET=");
  for (quint32 i = 0; i < count; ++i) {
    quint32 length = 0;
    if (!u32(length) || length > size - pos) return false;
    const QByteArray comment = QByteArray::fromRawData(block.constData() + pos, length);
    pos += length;
    // Field names are ASCII and compared without regard to case.
    if (comment.size() >= kKey.size() && comment.left(kKey.size()).toUpper() == kKey) {
      sheet = comment.mid(kKey.size());
      sheet.detach();
      return true;
    }
  }
  return false;
}

}  // namespace

bool ReadFlacCueSheet(QIODevice &device, QByteArray &sheet) {
  if (!device.seek(0)) return false;
  char head[10];
  if (!ReadExactly(device, head, 4)) return false;
  if (QByteArray::fromRawData(head, 3) == "ID3") {
    // An ID3v2 tag some programs put in front of the stream: skip it by its size
    // (four 7-bit bytes) and its footer when the flags announce one.
    if (!ReadExactly(device, head + 4, 6)) return false;
    const auto *u = reinterpret_cast<const uchar *>(head);
    if ((u[6] | u[7] | u[8] | u[9]) & 0x80) return false;
    qint64 skip = 10 + ((qint64(u[6]) << 21) | (qint64(u[7]) << 14) | (qint64(u[8]) << 7) | u[9]);
    if (u[5] & 0x10) skip += 10;
    if (!device.seek(skip) || !ReadExactly(device, head, 4)) return false;
  }
  if (QByteArray::fromRawData(head, 4) != "fLaC") return false;
  const qint64 deviceSize = device.size();
  for (;;) {
    uchar blockHead[4];
    if (!ReadExactly(device, reinterpret_cast<char *>(blockHead), 4)) return false;
    const bool last = blockHead[0] & 0x80;
    const int type = blockHead[0] & 0x7F;
    const qint64 length = BigEndian24(blockHead + 1);
    if (type == 127 || device.pos() + length > deviceSize) return false;
    if (type == 4) {
      QByteArray block(length, Qt::Uninitialized);
      if (!ReadExactly(device, block.data(), length)) return false;
      if (CueSheetFromVorbisComments(block, sheet)) return true;
    } else if (!device.seek(device.pos() + length)) {
      return false;
    }
    if (last) return false;
  }
}

bool ReadEmbeddedCueSheet(const QString &audioFile, QByteArray &sheet) {
  sheet.clear();
  if (audioFile.isEmpty() || !QFileInfo(audioFile).isFile()) return false;
  QFile f(audioFile);
  if (!f.open(QIODevice::ReadOnly)) return false;
  if (ReadFlacCueSheet(f, sheet)) return sheet.size() <= MaxCueFileSize;
  f.close();
  TAPEv2Tag tag;
  tag.LoadFromFile(audioFile);
  for (const std::unique_ptr<TAPEv2Frame> &item : tag.Frames) {
    if (item->Format != TAPEv2FrameFormat::ffText ||
        item->Name.compare(QLatin1String("Cuesheet"), Qt::CaseInsensitive) != 0)
      continue;
    if (item->Stream.size() > MaxCueFileSize) return false;
    sheet = item->Stream;
    return true;
  }
  return false;
}
