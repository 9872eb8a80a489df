#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct TTrackInfo;
struct TCueTrackProblem;
struct TMainModuleStrings;

// The pure parts of the CUE page: output names of tracks and the list of file-name masks.

// The texts an output name is made from: one track row and the disc fields, as the page
// shows them (the user may have edited them).
struct TCueOutNameInfo {
  QString No;           // the row caption: 1, 2, 3 ...
  QString Tracks;       // the track count as shown
  QString Album;        // disc title
  QString Title;        // track title
  QString AlbumArtist;  // disc performer
  QString Artist;       // track performer
  QString Genre;
  QString Year;
  QString Comment;
  QString AudioFile;  // the track's audio file
};

// The masks offered when the mask file is missing; the first one is selected at start.
QStringList DefaultCueFileMasks();

// The masks of a mask file: lines that are empty or start with ";" after trimming are
// dropped. The built-in masks when the file does not exist or cannot be read.
QStringList LoadCueFileMasks(const QString &fileName);

// Fills the mask's tokens <NO>, <TRACKS>, <ALBUM>, <TITLE>, <ALBUM_ARTIST>, <ARTIST>,
// <GENRE>, <YEAR>, <COMMENT> (any case); unknown tokens stay as written. An empty mask
// gives "<NO>. <TITLE>".
QString ExpandCueFileMask(const QString &mask, const TCueOutNameInfo &info);

// The output path of one track: `dir` (the folder of the audio file when empty), then the
// expanded mask made safe as one file name ("/" and the like become "_"; an empty name
// becomes the track number; a long one is shortened to fit), then extWithDot.
QString GetCueOutFileName(const TCueOutNameInfo &info, const QString &mask,
                          const QString &extWithDot, const QString &dir);

// Why a track of the sheet cannot be converted, in the user's language ("Track 2: ...");
// empty when its times are fine.
QString CueTrackProblemText(const TTrackInfo &track, const TMainModuleStrings &texts);
// The same for the track numbered `no` with the problem `p`.
QString CueTrackProblemText(const QString &no, const TCueTrackProblem &p,
                            const TMainModuleStrings &texts);

// The code pages the CUE page offers for reading a sheet: the name shown and the code page
// as iconv knows it. The "Automatic" entry (detection) is not part of the list.
struct TCueTextEncoding {
  QString Name;
  QByteArray CodePage;
};
const QList<TCueTextEncoding> &CueTextEncodings();

// The codec of the audio information line as people name it: ffmpeg's codec id becomes its
// long name ("pcm_s16le ([1][0][0][0] / 0x0001)" gives "PCM signed 16-bit little-endian"),
// MediaInfo's format text ("FLAC", "PCM") stays as it is.
QString CodecDisplayName(const QString &codec);
