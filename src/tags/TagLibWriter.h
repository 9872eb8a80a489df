#pragma once

#include <QList>
#include <QString>
#include <cstdint>

#include "tags/CoverArt.h"

struct TTagFields;
struct TReplayGainValues;

// The tag family of an output format.
enum class TTagFormat : std::uint8_t {
  None,     // WAV: never tagged
  Id3v2,    // MP3: Velmora's own ID3v2.3 writer (TagTransfer)
  Flac,     // Vorbis comment and PICTURE blocks
  OggOpus,  // Vorbis comment with METADATA_BLOCK_PICTURE fields, R128 gains
  Mp4,      // iTunes atoms in an .m4a file
};

// The first value of the Vorbis comment field `name` of a FLAC or Ogg Opus file, or of the
// iTunes free-form atom `name` of an MP4 file (told apart by the file's extension); empty when
// the file has none or cannot be read.
QString ReadTagLibText(const QString &file, const QString &name);

// Writes the complete tag of a FLAC, Ogg Opus or MP4 file through TagLib: every field and
// picture the file had (those ffmpeg wrote included) is replaced by `fields` and the
// ReplayGain values in `gain`.
//
// Field names: Vorbis comments ARTIST, ALBUMARTIST, ALBUM, TITLE, GENRE, DATE, TRACKNUMBER,
// TRACKTOTAL, DISCNUMBER, DISCTOTAL, COMMENT, LYRICIST, ENCODEDBY, ENCODERSETTINGS,
// REPLAYGAIN_* (FLAC) or R128_* (Opus); MP4 atoms ©ART, aART, ©alb, ©nam, ©gen, ©day, trkn,
// disk, ©cmt, ©too, covr and the iTunes free-form atoms LYRICIST, ENCODERSETTINGS and
// REPLAYGAIN_*. MP4 keeps no picture types, so covr holds the pictures front first.
//
// TagLib edits a file in place, so the tag is written into a copy beside the file, which
// then replaces it in one step: on any failure the file is byte for byte as it was, no copy
// is left behind, and `error` says why. A file that cannot be written (read-only) is not
// replaced. Pictures a FLAC block cannot hold (16 MiB) are left out and noted in `leftOut`.
bool WriteTagLibTag(TTagFormat format, const QString &file, const TTagFields &fields,
                    const TReplayGainValues &gain, QString *error = nullptr,
                    QList<TLeftOutCover> *leftOut = nullptr);
