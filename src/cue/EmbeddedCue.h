#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// CUE sheets stored inside disc images: the APEv2 item "Cuesheet" of Monkey's Audio and
// WavPack files, and the Vorbis comment "CUESHEET" of FLAC files.

// The sheet's bytes from the FLAC stream on `device` (read from its start; an ID3v2 tag in
// front of the stream is passed over). False when the device holds no FLAC stream or the
// stream has no CUESHEET comment.
bool ReadFlacCueSheet(QIODevice &device, QByteArray &sheet);

// The sheet stored in an audio file: the FLAC comment for FLAC files, otherwise the APEv2
// item. Only regular files are read. False when the file carries no sheet.
bool ReadEmbeddedCueSheet(const QString &audioFile, QByteArray &sheet);
