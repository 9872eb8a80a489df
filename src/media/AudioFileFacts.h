#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// What an audio file says of its own audio without being decoded: the length and, for
// PCM, the checksum of a WAV file's samples; the sample count and MD5 a FLAC file keeps in
// its STREAMINFO block; the length an MP3 file's LAME (Info/Xing) header gives. The proof
// of a CUE split reads these from each track it wrote.

enum class TAudioFileKind { Unknown, Wav, Flac, Mp3 };

// What the first bytes of a file are (an ID3v2 tag before MP3 frames is skipped).
TAudioFileKind AudioFileKindOf(const QByteArray &head);

struct TWavFacts {
  int FormatTag = 0;  // 1 PCM; 0xFFFE extensible (its sub-format decides Pcm)
  bool Pcm = false;   // integer PCM samples
  int Channels = 0;
  int SampleRate = 0;
  int Bits = 0;
  qint64 DataBytes = 0;  // of the data chunk as far as the file holds it
  qint64 Samples = 0;    // sample frames (one value per channel each)
  quint32 Crc = 0;       // CRC-32 of the data chunk's bytes
};

// Reads a WAV file's format and its data chunk (its CRC over the whole chunk). A data chunk
// whose size field says more than the file holds (a header never finished) counts to the
// end of the file. False with the reason when the file cannot be read or is no WAV file.
bool ReadWavFacts(const QString &path, TWavFacts &facts, QString *error = nullptr);

struct TFlacFacts {
  int SampleRate = 0;
  int Channels = 0;
  int Bits = 0;
  qint64 Samples = 0;  // 0: the encoder did not know
  QByteArray Md5;      // 16 bytes, of the decoded samples; all zero when not set
  bool Md5Set() const;
};

// Reads the STREAMINFO block at the start of a FLAC file's bytes (the file begins with
// "fLaC"). False when the bytes hold none.
bool ReadFlacFacts(const QByteArray &head, TFlacFacts &facts);

struct TMp3Facts {
  int SampleRate = 0;
  int Channels = 0;
  int SamplesPerFrame = 0;  // 1152 (MPEG-1 Layer III) or 576
  qint64 Frames = 0;        // audio frames after the header frame
  int EncoderDelay = 0;
  int Padding = 0;
  // The decoded length in samples: frames x samples per frame - delay - padding.
  qint64 Samples() const;
};

// Reads the first frame of an MP3 file (after an ID3v2 tag) for its Xing/Info header with
// the frame count and LAME's extension with the encoder delay and padding. False when the
// bytes hold no such header: the length of such a file is not known without decoding it,
// and even decoded it carries the encoder's delay and padding.
bool ReadMp3Facts(const QByteArray &head, TMp3Facts &facts);

// The first bytes of a file that the readers above need (ID3v2 tag included); empty when it
// cannot be read.
QByteArray ReadAudioFileHead(const QString &path);
