#pragma once

#include <QList>
#include <QString>

#include <cstdint>

#include "tags/CoverArt.h"
#include "tags/ID3v2Library.h"
#include "tags/ReplayGain.h"
#include "tags/TagLibWriter.h"

class TAPEv2Tag;

// What goes into the ID3v2 tag of a converted MP3 file. The main window reads its
// controls (or the source's APEv2 tag) into the records below and calls these functions.

// The TENC text: the program and its home page.
QString EncodedByText();

// The APEv2 items a file-list conversion carries over.
struct TApeTagTexts {
  QString Artist;
  QString Album;
  QString Title;
  QString Genre;
  QString Year;
  QString Track;
  QString Comment;
  // Taggers of other systems store texts in their own code page: the items that are not
  // UTF-8 are read in the code page the detector finds over all of them together (as CUE
  // sheets are), named here; empty when every item is UTF-8.
  QByteArray CodePage;
};

// The items "Artist", "Album", "Title", "Genre", "Year", "Track" and "Comment" of the
// file's APEv2 tag (keys matched without regard to case, zero bytes at the end of a value
// left out); empty texts for missing or non-text items and for a file without a readable
// tag.
TApeTagTexts ReadApeTagTexts(const QString &apeFile);
TApeTagTexts ApeTagTexts(const TAPEv2Tag &ape);

// The CUE page's texts for one track row.
struct TCueTagTexts {
  QString Performer;   // the row's performer
  QString Album;       // the disc title edit
  QString Title;       // the row's title
  QString Genre;       // the disc genre edit
  QString Year;        // the disc date edit
  QString TrackNo;     // the row caption
  QString TrackCount;  // the disc's track count label
  QString Comment;     // the disc comment edit
  QString Songwriter;  // the disc songwriter edit
  // Carried into FLAC, Opus and MP4 tags only (the MP3 frames stay as they are):
  QString AlbumArtist;  // the sheet's disc performer
  QString DiscNumber;   // REM DISCNUMBER
  QString DiscTotal;    // REM TOTALDISCS
};

// Fills an empty tag: TPE1, TALB, TIT2, TCON, TYER, TRCK and COMM for the non-empty texts,
// then TENC and TSSE (`paramsAudio`, the audio part of the FFmpeg arguments).
void FillTagFromApe(TID3v2Tag &tag, const TApeTagTexts &texts, const QString &paramsAudio);

// Fills an empty tag with every CUE frame, empty texts included: TPE1, TALB, TIT2, TCON,
// TYER, TRCK ("no/count"), COMM, TEXT, TENC, TSSE.
void FillTagFromCue(TID3v2Tag &tag, const TCueTagTexts &texts, const QString &paramsAudio);

// Appends one APIC frame per picture, in order (after the text frames).
void AddCoverFrames(TID3v2Tag &tag, const QList<TCoverPicture> &pictures);

// Tags the MP3 file from the source's APEv2 tag (its text items, the ReplayGain values in
// `gain` as TXXX frames, then its cover pictures); the result of TID3v2Tag::SaveToFile. Any
// tag the MP3 file had is replaced; on failure the file stays as it was and `systemError`
// takes the cause the system gave (errno; 0: none). Covers too large to carry are named in
// `leftOut`. A `settingsFingerprint` that is not empty goes into a TXXX frame
// (SettingsFingerprintDescription) after the ReplayGain frames.
int TagFromApe(const QString &apeFile, const QString &mp3File, const QString &paramsAudio,
               QList<TLeftOutCover> *leftOut = nullptr, const TReplayGainValues &gain = {},
               const QString &settingsFingerprint = QString(), int *systemError = nullptr,
               QByteArray *textCodePage = nullptr);
// Tags a converted CUE track from the page's texts; `coverFile` (the image beside the sheet,
// FindFolderCover) becomes its front cover when not empty.
int TagFromCue(const QString &mp3File, const TCueTagTexts &texts, const QString &paramsAudio,
               const QString &coverFile = QString(), QList<TLeftOutCover> *leftOut = nullptr,
               const TReplayGainValues &gain = {}, const QString &settingsFingerprint = QString(),
               int *systemError = nullptr);

// The description of the TXXX frame in which an MP3 output keeps the fingerprint of the
// settings it was made with ("VELMORA_SETTINGS"): a run with -OVERWRITE=UPDATE compares it.
QString SettingsFingerprintDescription();

// Where an output's tag comes from: the source's APEv2 tag, or a CUE track's texts and the
// cover image beside the sheet.
struct TTagSource {
  enum class TKind : std::uint8_t { Ape, Cue };
  TKind Kind = TKind::Ape;
  QString ApeFile;    // TKind::Ape
  TCueTagTexts Cue;   // TKind::Cue
  QString CoverFile;  // TKind::Cue; empty: none
};

// Writes the complete tag of a converted file in its format's family: ID3v2.3 for MP3
// (TagFromApe/TagFromCue), TagLib for FLAC, Ogg Opus and MP4 (WriteTagLibTag); nothing for
// TTagFormat::None. The same fields for every family; calling it again replaces the tag as a
// whole, so the album's ReplayGain values can be written once the album is measured. False
// with the cause in `error` when the tag could not be written; the file is then unchanged.
bool TagOutputFile(TTagFormat format, const TTagSource &source, const QString &file,
                   const QString &paramsAudio, const TReplayGainValues &gain = {},
                   QList<TLeftOutCover> *leftOut = nullptr, QString *error = nullptr);
