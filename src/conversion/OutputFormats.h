#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "tags/TagLibWriter.h"

// The output formats Velmora makes. Everything that differs from one format to another is
// in its entry here, so a new format is one entry (and the writer of its tags); the rest of
// the program asks the entry instead of comparing format numbers.

// Which encoder settings of the Audio panel a format takes.
enum class TEncoderKnobs {
  None,         // WAV: 16-bit PCM, nothing to choose
  Lame,         // MP3: bit-rate mode, bit rate, LAME preset
  Compression,  // FLAC: compression level 0-8
  OpusBitrate,  // Opus: VBR bit rate 32-512 kbit/s
  AacBitrate,   // AAC: bit rate
};

struct TOutputFormat {
  QString Name;       // as the format box shows it and profiles name it: "MP3"
  QString Extension;  // without dot: "mp3"
  // The audio codec ffmpeg is asked for ("-c:a <codec>"); empty: ffmpeg's choice for the
  // extension (WAV: 16-bit PCM).
  QString Codec;
  TEncoderKnobs Knobs = TEncoderKnobs::None;
  // The container ffmpeg writes when the output is a pipe (the preview).
  QString PipeFormat;
  TTagFormat Tags = TTagFormat::None;
  // A CUE run lists the outputs in its playlist (a playlist of a format without it is empty).
  bool Playlist = false;
  // Every sample of the source arrives unchanged (unless volume, rate or channels change
  // it): a CUE split may cut several tracks out of one decode of the image.
  bool Lossless = false;
  // The only sampling rate the encoder takes (Opus: 48 kHz); 0: any.
  int OnlyRate = 0;
  bool LameSettings() const { return Knobs == TEncoderKnobs::Lame; }
};

// The formats in the order of the format box; the index is the one settings files and
// profiles keep (0 MP3, 1 WAV, 2 FLAC, 3 Opus, 4 AAC).
const QList<TOutputFormat> &OutputFormats();

// The format of a format-box index; MP3 for an index that names none.
const TOutputFormat &OutputFormatAt(int index);

// Whether `fileName` carries the format's extension (any case): an MP3 stream written under
// another name (-OUTFILE=x.wav) gets no ID3 tag.
bool HasFormatExtension(const TOutputFormat &format, const QString &fileName);
