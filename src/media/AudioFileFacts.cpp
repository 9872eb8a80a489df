#include "media/AudioFileFacts.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>

#include "cue/RipChecksums.h"

namespace {

constexpr qint64 kHeadBytes = 8192;

const uchar *Bytes(const QByteArray &b) { return reinterpret_cast<const uchar *>(b.constData()); }

// The size of an ID3v2 tag at the start of the bytes (header, body and footer); 0 when
// there is none.
qint64 Id3v2Size(const QByteArray &b) {
  if (b.size() < 10 || !b.startsWith("ID3")) return 0;
  const uchar *p = Bytes(b);
  if ((p[6] | p[7] | p[8] | p[9]) & 0x80) return 0;  // not a synchsafe size
  const qint64 body = qint64(p[6]) << 21 | qint64(p[7]) << 14 | qint64(p[8]) << 7 | p[9];
  return 10 + body + ((p[5] & 0x10) ? 10 : 0);
}

// The bytes after an ID3v2 tag (all of them when there is none).
QByteArray AfterId3v2(const QByteArray &b) {
  const qint64 tag = Id3v2Size(b);
  return tag > 0 ? b.mid(tag) : b;
}

// An MPEG audio Layer III frame header at p: version (3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5),
// sampling rate, channel mode.
struct TMpegHeader {
  int Version = 0;
  int SampleRate = 0;
  int ChannelMode = 0;  // 3: mono
};

bool ReadMpegHeader(const uchar *p, TMpegHeader &h) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  h.Version = (p[1] >> 3) & 3;
  const int layer = (p[1] >> 1) & 3;
  const int rateIndex = (p[2] >> 2) & 3;
  if (h.Version == 1 || layer != 1 || rateIndex == 3 || (p[2] >> 4) == 15) return false;
  static const int kRates[3] = {44100, 48000, 32000};
  h.SampleRate = kRates[rateIndex] >> (h.Version == 3 ? 0 : h.Version == 2 ? 1 : 2);
  h.ChannelMode = (p[3] >> 6) & 3;
  return true;
}

}  // namespace

TAudioFileKind AudioFileKindOf(const QByteArray &head) {
  if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE")
    return TAudioFileKind::Wav;
  if (head.startsWith("fLaC")) return TAudioFileKind::Flac;
  const QByteArray frames = AfterId3v2(head);
  TMpegHeader h;
  if (frames.size() >= 4 && ReadMpegHeader(Bytes(frames), h)) return TAudioFileKind::Mp3;
  return TAudioFileKind::Unknown;
}

bool ReadWavFacts(const QString &path, TWavFacts &facts, QString *error) {
  facts = TWavFacts();
  auto fail = [error](const QString &why) {
    if (error) *error = why;
    return false;
  };
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return fail(f.errorString());
  const QByteArray riff = f.read(12);
  if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE")
    return fail(QStringLiteral("no WAV file"));
  bool haveFormat = false;
  // The chunks one after the other, each padded to an even size.
  for (;;) {
    const QByteArray head = f.read(8);
    if (head.size() < 8) return fail(QStringLiteral("no data chunk"));
    const qint64 size = qFromLittleEndian<quint32>(Bytes(head) + 4);
    const QByteArray id = head.left(4);
    if (id == "fmt ") {
      const QByteArray fmt = f.read(std::min<qint64>(size, 64));
      if (fmt.size() < 16) return fail(QStringLiteral("short format chunk"));
      const uchar *p = Bytes(fmt);
      facts.FormatTag = qFromLittleEndian<quint16>(p);
      facts.Channels = qFromLittleEndian<quint16>(p + 2);
      facts.SampleRate = static_cast<int>(qFromLittleEndian<quint32>(p + 4));
      facts.Bits = qFromLittleEndian<quint16>(p + 14);
      facts.Pcm = facts.FormatTag == 1;
      // WAVE_FORMAT_EXTENSIBLE: the sub-format GUID starts with the format tag.
      if (facts.FormatTag == 0xFFFE && fmt.size() >= 26)
        facts.Pcm = qFromLittleEndian<quint16>(p + 24) == 1;
      haveFormat = true;
      if (!f.seek(f.pos() - fmt.size() + size + (size & 1))) return fail(f.errorString());
      continue;
    }
    if (id != "data") {
      if (!f.seek(f.pos() + size + (size & 1))) return fail(QStringLiteral("no data chunk"));
      continue;
    }
    if (!haveFormat || facts.Channels <= 0 || facts.Bits <= 0)
      return fail(QStringLiteral("no format before the data"));
    const qint64 available = f.size() - f.pos();
    qint64 left = std::min(size, available);
    facts.DataBytes = left;
    QByteArray buffer;
    quint32 crc = 0;
    while (left > 0) {
      buffer = f.read(std::min<qint64>(left, 1 << 20));
      if (buffer.isEmpty()) return fail(f.errorString());
      crc = Crc32(crc, buffer.constData(), buffer.size());
      left -= buffer.size();
    }
    facts.Crc = crc;
    const qint64 frameBytes = qint64(facts.Channels) * ((facts.Bits + 7) / 8);
    facts.Samples = facts.DataBytes / frameBytes;
    return true;
  }
}

bool TFlacFacts::Md5Set() const { return Md5.size() == 16 && Md5 != QByteArray(16, '\0'); }

bool ReadFlacFacts(const QByteArray &head, TFlacFacts &facts) {
  facts = TFlacFacts();
  // "fLaC", then the first metadata block, which is always STREAMINFO (type 0, 34 bytes).
  if (head.size() < 4 + 4 + 34 || !head.startsWith("fLaC")) return false;
  const uchar *b = Bytes(head) + 4;
  if ((b[0] & 0x7F) != 0 || (qint64(b[1]) << 16 | b[2] << 8 | b[3]) < 34) return false;
  const uchar *s = b + 4;
  // Bits 80..99 sampling rate, 3 bits channels - 1, 5 bits bits per sample - 1, 36 bits
  // total samples; then the MD5.
  facts.SampleRate = static_cast<int>(quint32(s[10]) << 12 | quint32(s[11]) << 4 | s[12] >> 4);
  facts.Channels = ((s[12] >> 1) & 7) + 1;
  facts.Bits = (((s[12] & 1) << 4) | (s[13] >> 4)) + 1;
  facts.Samples = qint64(s[13] & 0x0F) << 32 | qint64(s[14]) << 24 | qint64(s[15]) << 16 |
                  qint64(s[16]) << 8 | s[17];
  facts.Md5 = QByteArray(reinterpret_cast<const char *>(s + 18), 16);
  return facts.SampleRate > 0;
}

qint64 TMp3Facts::Samples() const {
  return std::max<qint64>(0, Frames * SamplesPerFrame - EncoderDelay - Padding);
}

bool ReadMp3Facts(const QByteArray &head, TMp3Facts &facts) {
  facts = TMp3Facts();
  const QByteArray b = AfterId3v2(head);
  TMpegHeader h;
  if (b.size() < 4 || !ReadMpegHeader(Bytes(b), h)) return false;
  const bool mpeg1 = h.Version == 3;
  const bool mono = h.ChannelMode == 3;
  // The Xing/Info header follows the frame header and its side information.
  const qint64 at = 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
  if (b.size() < at + 8) return false;
  const QByteArray tag = b.mid(at, 4);
  if (tag != "Xing" && tag != "Info") return false;
  const uchar *p = Bytes(b) + at;
  const quint32 flags = qFromBigEndian<quint32>(p + 4);
  if (!(flags & 1)) return false;  // no frame count
  qint64 pos = at + 8;
  facts.Frames = qFromBigEndian<quint32>(Bytes(b) + pos);
  pos += 4;
  if (flags & 2) pos += 4;    // byte count
  if (flags & 4) pos += 100;  // seek table
  if (flags & 8) pos += 4;    // quality
  // LAME's extension: 9 bytes of encoder name, then 12 more bytes of settings and gains,
  // then 12 bits of encoder delay and 12 bits of padding.
  if (b.size() < pos + 24) return false;
  const uchar *d = Bytes(b) + pos + 21;
  facts.EncoderDelay = d[0] << 4 | d[1] >> 4;
  facts.Padding = (d[1] & 0x0F) << 8 | d[2];
  facts.SampleRate = h.SampleRate;
  facts.Channels = mono ? 1 : 2;
  facts.SamplesPerFrame = mpeg1 ? 1152 : 576;
  return true;
}

QByteArray ReadAudioFileHead(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QByteArray head = f.read(kHeadBytes);
  const qint64 tag = Id3v2Size(head);
  if (tag > 0 && f.seek(tag)) head = f.read(kHeadBytes);
  return head;
}
