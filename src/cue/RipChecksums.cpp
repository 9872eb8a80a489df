#include "cue/RipChecksums.h"

#include <zlib.h>

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>

quint32 Crc32(quint32 crc, const char *data, qint64 size) {
  if (size <= 0) return crc;
  return static_cast<quint32>(
      crc32_z(crc, reinterpret_cast<const Bytef *>(data), static_cast<z_size_t>(size)));
}

TPcmChecksummer::TPcmChecksummer(TArPlace place, int parts) : fPlace(place), fParts(parts) {
  if ((fParts & kAccurateRip) && fPlace.Last) {
    fTailV1.assign(kArLastTrackSkip, 0);
    fTailV2.assign(kArLastTrackSkip, 0);
  }
}

void TPcmChecksummer::Add(const char *pcm, qint64 samples) {
  if (samples <= 0) return;
  if (fParts & kCrcs) AddCrcs(pcm, samples);
  if (fParts & kAccurateRip) AddAccurateRip(reinterpret_cast<const uchar *>(pcm), samples);
  fSamples += samples;
}

void TPcmChecksummer::AddCrcs(const char *pcm, qint64 samples) {
  const auto *b = reinterpret_cast<const uchar *>(pcm);
  fCrc = Crc32(fCrc, pcm, samples * kCdSampleBytes);

  // The 16-bit values that are not 0, gathered and run through the CRC in pieces. Four at a
  // time are tested at once: a 64-bit word has a zero 16-bit lane exactly when the borrow
  // trick below leaves a top bit set; only such words are looked at value by value.
  char kept[16384];
  size_t used = 0;
  const qint64 values = samples * 2;
  for (qint64 k = 0; k < values;) {
    if (used + 8 > sizeof kept) {
      fCrcSkipZero = Crc32(fCrcSkipZero, kept, used);
      fSkipZeroBytes += used;
      used = 0;
    }
    if (k + 4 <= values) {
      quint64 x;
      std::memcpy(&x, b + 2 * k, sizeof x);
      if (((x - 0x0001000100010001ULL) & ~x & 0x8000800080008000ULL) == 0) {
        std::memcpy(kept + used, &x, sizeof x);
        used += sizeof x;
        k += 4;
        continue;
      }
    }
    if ((b[2 * k] | b[2 * k + 1]) != 0) {
      kept[used++] = static_cast<char>(b[2 * k]);
      kept[used++] = static_cast<char>(b[2 * k + 1]);
    }
    ++k;
  }
  fCrcSkipZero = Crc32(fCrcSkipZero, kept, used);
  fSkipZeroBytes += used;
}

void TPcmChecksummer::AddAccurateRip(const uchar *b, qint64 samples) {
  // AccurateRip: every sample, read as one 32-bit little-endian value (right channel in the
  // high half), is multiplied by its 1-based position in the track. v1 sums the low 32 bits
  // of the products, v2 both halves; all sums modulo 2^32.
  for (qint64 k = 0; k < samples; ++k) {
    const uchar *s = b + kCdSampleBytes * k;
    const quint32 v =
        quint32(s[0]) | quint32(s[1]) << 8 | quint32(s[2]) << 16 | quint32(s[3]) << 24;
    const qint64 position = fSamples + k + 1;
    quint32 low = 0;
    quint32 both = 0;
    if (!fPlace.First || position > kArFirstTrackSkip) {
      const quint64 product = quint64(v) * quint32(position);
      low = quint32(product);
      both = low + quint32(product >> 32);
    }
    fV1 += low;
    fV2 += both;
    if (fPlace.Last) {
      const auto slot = static_cast<size_t>((position - 1) % kArLastTrackSkip);
      fTailV1[slot] = low;
      fTailV2[slot] = both;
    }
  }
}

TPcmChecksums TPcmChecksummer::Result() const {
  TPcmChecksums r;
  r.Samples = fSamples;
  r.Crc = fCrc;
  r.CrcSkipZero = fCrcSkipZero;
  r.ArV1 = fV1;
  r.ArV2 = fV2;
  if ((fParts & kAccurateRip) && fPlace.Last) {
    // The tail holds what the last (up to) five frames added; slots never written hold 0.
    for (size_t i = 0; i < fTailV1.size(); ++i) {
      r.ArV1 -= fTailV1[i];
      r.ArV2 -= fTailV2[i];
    }
  }
  return r;
}

TImageChecksums::TImageChecksums(const QList<TPcmRange> &ranges) : fRanges(ranges) {
  for (const TPcmRange &r : fRanges) {
    TPlace place;
    if (r.Start >= 0 && (r.End < 0 || r.End >= r.Start)) {
      for (int g = 0; g < fGroups.size() && place.Group < 0; ++g)
        if (fGroups.at(g).Start == r.Start && fGroups.at(g).Ar == r.Ar) place.Group = g;
      if (place.Group < 0) {
        place.Group = fGroups.size();
        fGroups.append(
            {r.Start, r.Ar, TPcmChecksummer(r.Ar, TPcmChecksummer::kAccurateRip), {}, {}});
      }
      QList<qint64> &ends = fGroups[place.Group].Ends;
      if (r.End >= 0 && !ends.contains(r.End)) ends.append(r.End);
      for (const qint64 cut : {r.Start, r.End})
        if (cut > 0 && !fCuts.contains(cut)) fCuts.append(cut);
    }
    fPlaces.append(place);
  }
  for (const TPcmRange &r : fRanges)
    fMd5.push_back(r.Md5 && r.Start >= 0
                       ? std::make_unique<QCryptographicHash>(QCryptographicHash::Md5)
                       : nullptr);
  std::sort(fCuts.begin(), fCuts.end());
  for (TGroup &g : fGroups) std::sort(g.Ends.begin(), g.Ends.end());
  for (int i = 0; i < fRanges.size(); ++i)
    if (fPlaces.at(i).Group >= 0 && fRanges.at(i).End >= 0)
      fPlaces[i].End = fGroups.at(fPlaces.at(i).Group).Ends.indexOf(fRanges.at(i).End);
}

TImageChecksums::~TImageChecksums() = default;
TImageChecksums::TImageChecksums(TImageChecksums &&) noexcept = default;
TImageChecksums &TImageChecksums::operator=(TImageChecksums &&) noexcept = default;

void TImageChecksums::Feed(const char *data, qint64 size) {
  if (size <= 0) return;
  if (fPendingSize > 0) {
    const int take = static_cast<int>(std::min<qint64>(kCdSampleBytes - fPendingSize, size));
    std::memcpy(fPending + fPendingSize, data, take);
    fPendingSize += take;
    data += take;
    size -= take;
    if (fPendingSize < kCdSampleBytes) return;
    FeedSamples(fPending, 1);
    fPendingSize = 0;
  }
  const qint64 whole = size / kCdSampleBytes;
  FeedSamples(data, whole);
  fPendingSize = static_cast<int>(size - whole * kCdSampleBytes);
  std::memcpy(fPending, data + whole * kCdSampleBytes, fPendingSize);
}

void TImageChecksums::FeedSamples(const char *pcm, qint64 samples) {
  if (samples <= 0) return;
  const qint64 first = fSamples;
  const qint64 end = fSamples + samples;

  // The CRCs, piece by piece.
  for (qint64 at = first; at < end;) {
    const bool cut = fNextCut < fCuts.size();
    const qint64 to = cut ? std::min(end, fCuts.at(fNextCut)) : end;
    fPiece.Add(pcm + (at - first) * kCdSampleBytes, to - at);
    at = to;
    if (cut && at == fCuts.at(fNextCut)) {
      const TPcmChecksums c = fPiece.Result();
      fPieces.append({fPieceStart, at, c.Crc, c.CrcSkipZero, fPiece.SkipZeroBytes()});
      fPiece = TPcmChecksummer(TArPlace(), TPcmChecksummer::kCrcs);
      fPieceStart = at;
      ++fNextCut;
    }
  }

  // AccurateRip, per group.
  for (TGroup &g : fGroups) {
    qint64 at = std::max(g.Start, first);
    if (at > end) continue;
    for (;;) {
      const bool stop = g.AtEnd.size() < g.Ends.size();
      const qint64 to = stop ? std::min(end, g.Ends.at(g.AtEnd.size())) : end;
      if (to > at) {
        g.Sum.Add(pcm + (at - first) * kCdSampleBytes, to - at);
        at = to;
      }
      if (!stop || at != g.Ends.at(g.AtEnd.size())) break;
      g.AtEnd.append(g.Sum.Result());
    }
  }

  // MD5, per range that asked for it.
  for (int i = 0; i < fRanges.size(); ++i) {
    QCryptographicHash *md5 = fMd5[static_cast<size_t>(i)].get();
    if (!md5) continue;
    const TPcmRange &r = fRanges.at(i);
    const qint64 from = std::max(r.Start, first);
    const qint64 to = r.End < 0 ? end : std::min(r.End, end);
    if (to > from)
      md5->addData(
          QByteArrayView(pcm + (from - first) * kCdSampleBytes, (to - from) * kCdSampleBytes));
  }
  fSamples = end;
}

void TImageChecksums::JoinCrcs(qint64 from, qint64 to, TPcmChecksums &c) const {
  c.Crc = c.CrcSkipZero = 0;
  auto join = [&c, from, to](qint64 start, qint64 end, quint32 crc, quint32 crcSkipZero,
                             qint64 skipZeroBytes) {
    if (start < from || (to >= 0 && end > to) || end <= start) return;
    c.Crc = static_cast<quint32>(crc32_combine(c.Crc, crc, (end - start) * kCdSampleBytes));
    c.CrcSkipZero = static_cast<quint32>(crc32_combine(c.CrcSkipZero, crcSkipZero, skipZeroBytes));
  };
  for (const TPiece &p : fPieces) join(p.Start, p.End, p.Crc, p.CrcSkipZero, p.SkipZeroBytes);
  const TPcmChecksums open = fPiece.Result();
  join(fPieceStart, fSamples, open.Crc, open.CrcSkipZero, fPiece.SkipZeroBytes());
}

TPcmChecksums TImageChecksums::Whole() const {
  TPcmChecksums c;
  c.Samples = fSamples;
  JoinCrcs(0, -1, c);
  return c;
}

TPcmChecksums TImageChecksums::Range(int i) const {
  if (i < 0 || i >= fPlaces.size() || fPlaces.at(i).Group < 0) return {};
  const TPlace &p = fPlaces.at(i);
  const TGroup &g = fGroups.at(p.Group);
  TPcmChecksums c = p.End >= 0 && p.End < g.AtEnd.size() ? g.AtEnd.at(p.End) : g.Sum.Result();
  JoinCrcs(fRanges.at(i).Start, fRanges.at(i).End, c);
  if (const QCryptographicHash *md5 = fMd5[static_cast<size_t>(i)].get()) c.Md5 = md5->result();
  return c;
}

bool TImageChecksums::RangeComplete(int i) const {
  if (i < 0 || i >= fPlaces.size() || fPlaces.at(i).Group < 0) return false;
  const TPcmRange &r = fRanges.at(i);
  return fSamples > r.Start && (r.End < 0 || fSamples >= r.End);
}
