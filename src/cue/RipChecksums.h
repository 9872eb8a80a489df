#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <memory>
#include <vector>

class QCryptographicHash;

// Checksums over CD audio: 16-bit little-endian stereo PCM at 44 100 Hz, as ffmpeg writes
// it with "-f s16le -ac 2 -ar 44100". A "sample" here is one stereo pair (4 bytes: left,
// then right); a CD frame (sector, 1/75 s) holds 588 of them.

constexpr qint64 kCdSampleBytes = 4;
constexpr qint64 kCdFrameSamples = 588;
// AccurateRip leaves out the first five frames but one sample of a disc's first track and
// the last five frames of its last track: drives do not read those alike.
constexpr qint64 kArFirstTrackSkip = 5 * kCdFrameSamples - 1;
constexpr qint64 kArLastTrackSkip = 5 * kCdFrameSamples;

// The standard CRC-32 (zlib's; the one EAC and XLD print), continued over more bytes.
// Start with 0.
quint32 Crc32(quint32 crc, const char *data, qint64 size);

// What is known of a stretch of CD audio.
struct TPcmChecksums {
  qint64 Samples = 0;
  // CRC-32 of its bytes: EAC's "Copy CRC", XLD's "CRC32 hash".
  quint32 Crc = 0;
  // The CRC-32 of only those 16-bit values that are not 0: EAC's CRC when the log says
  // "Null samples used in CRC calculations : No", XLD's "CRC32 hash (skip zero)".
  quint32 CrcSkipZero = 0;
  // AccurateRip checksums, with the first- and last-track rules the stretch was given.
  quint32 ArV1 = 0;
  quint32 ArV2 = 0;
  // The MD5 of its bytes, for a range that asked for it (a FLAC file keeps the MD5 of its
  // samples, which for 16-bit stereo are these bytes); empty otherwise.
  QByteArray Md5;
  friend bool operator==(const TPcmChecksums &, const TPcmChecksums &) = default;
};

// Where a track lies on its disc, for AccurateRip's rules.
struct TArPlace {
  bool First = false;  // the disc's first track
  bool Last = false;   // the disc's last track
  friend bool operator==(const TArPlace &, const TArPlace &) = default;
};

// The checksums of one stretch, fed in pieces of whole samples.
class TPcmChecksummer {
 public:
  // Which checksums it computes: the CRCs, the AccurateRip ones, or both; the others stay 0.
  enum TParts { kCrcs = 1, kAccurateRip = 2, kAll = 3 };
  explicit TPcmChecksummer(TArPlace place = {}, int parts = kAll);
  // `samples` stereo samples at `pcm` (4 bytes each).
  void Add(const char *pcm, qint64 samples);
  // The checksums so far; the last-track rule is applied to the samples seen so far, so it
  // is right once the stretch is complete.
  TPcmChecksums Result() const;
  // The bytes the skip-zero CRC went over (to join it with the CRC of a following stretch).
  qint64 SkipZeroBytes() const { return fSkipZeroBytes; }

 private:
  void AddCrcs(const char *pcm, qint64 samples);
  void AddAccurateRip(const uchar *b, qint64 samples);
  TArPlace fPlace;
  int fParts;
  qint64 fSamples = 0;
  quint32 fCrc = 0;
  quint32 fCrcSkipZero = 0;
  qint64 fSkipZeroBytes = 0;
  quint32 fV1 = 0;
  quint32 fV2 = 0;
  // Last track: what each of the latest samples added to v1 and v2, so that the last five
  // frames can be taken out again when the stretch turns out to end there. The sums are
  // modulo 2^32, so taking out is subtracting.
  std::vector<quint32> fTailV1;
  std::vector<quint32> fTailV2;
};

// A stretch of an image in samples from its start: [Start, End). End -1: to the end of the
// image. Start -1: no stretch (a track without usable times); its checksums stay empty.
struct TPcmRange {
  qint64 Start = 0;
  qint64 End = -1;
  TArPlace Ar;
  bool Md5 = false;  // its MD5 is computed too
  friend bool operator==(const TPcmRange &, const TPcmRange &) = default;
};

// The checksums of every range of one image and of the whole image, from one pass over its
// PCM stream, fed in pieces of any size. Every sample goes through the CRCs once: the
// stream is cut at every start and end of a range, and the CRC of a range is joined from
// the CRCs of its pieces. AccurateRip checksums, which weigh each sample by its place in
// its track, are computed per range; ranges that start at the same sample under the same
// rules share that work.
class TImageChecksums {
 public:
  explicit TImageChecksums(const QList<TPcmRange> &ranges = {});
  ~TImageChecksums();
  TImageChecksums(TImageChecksums &&) noexcept;
  TImageChecksums &operator=(TImageChecksums &&) noexcept;
  void Feed(const char *data, qint64 size);
  // Samples fed so far; a piece of a sample waiting for the rest is not counted.
  qint64 Samples() const { return fSamples; }
  // Bytes of an incomplete last sample (the stream did not end on a whole sample).
  int PendingBytes() const { return fPendingSize; }
  // The whole stream: its samples and CRCs (no AccurateRip checksums: they belong to tracks).
  TPcmChecksums Whole() const;
  int RangeCount() const { return fRanges.size(); }
  TPcmChecksums Range(int i) const;
  // The stream reached the range's end (so far): false for a range that starts or ends past
  // the samples fed, and for a range without a stretch.
  bool RangeComplete(int i) const;

 private:
  void FeedSamples(const char *pcm, qint64 samples);
  // The CRCs of the samples [from, to) (`to` -1: all fed), joined from the pieces.
  void JoinCrcs(qint64 from, qint64 to, TPcmChecksums &c) const;

  QList<TPcmRange> fRanges;
  // The pieces between the ranges' starts and ends: the cuts still ahead, ascending, and
  // the CRCs of every piece passed.
  QList<qint64> fCuts;
  int fNextCut = 0;
  struct TPiece {
    qint64 Start = 0;
    qint64 End = 0;
    quint32 Crc = 0;
    quint32 CrcSkipZero = 0;
    qint64 SkipZeroBytes = 0;
  };
  QList<TPiece> fPieces;
  qint64 fPieceStart = 0;
  TPcmChecksummer fPiece{TArPlace(), TPcmChecksummer::kCrcs};
  // Ranges with the same start and rules share one AccurateRip checksummer; the checksums of
  // the shorter ones are taken on the way, as the stream passes their ends.
  struct TGroup {
    qint64 Start = 0;
    TArPlace Ar;
    TPcmChecksummer Sum;
    QList<qint64> Ends;          // the ends of its ranges, ascending; "to the end" is not one
    QList<TPcmChecksums> AtEnd;  // the checksums at each end passed so far
  };
  QList<TGroup> fGroups;
  struct TPlace {
    int Group = -1;  // -1: the range has no stretch
    int End = -1;    // index into the group's Ends; -1: to the end of the image
  };
  QList<TPlace> fPlaces;
  // The MD5 of the ranges that asked for it, by range; null for the others.
  std::vector<std::unique_ptr<QCryptographicHash>> fMd5;
  qint64 fSamples = 0;
  char fPending[kCdSampleBytes] = {};
  int fPendingSize = 0;
};
