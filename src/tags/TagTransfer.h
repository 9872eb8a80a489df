#pragma once

#include <QString>

#include "tags/ID3v2Library.h"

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
};

// The items "Artist", "Album", "Title", "Genre", "Year", "Track" and "Comment" of the
// file's APEv2 tag (keys matched without regard to case); empty texts for missing or
// non-text items and for a file without a readable tag.
TApeTagTexts ReadApeTagTexts(const QString &apeFile);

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
};

// Fills an empty tag: TPE1, TALB, TIT2, TCON, TYER, TRCK and COMM for the non-empty texts,
// then TENC and TSSE (`paramsAudio`, the audio part of the FFmpeg arguments).
void FillTagFromApe(TID3v2Tag &tag, const TApeTagTexts &texts, const QString &paramsAudio);

// Fills an empty tag with every CUE frame, empty texts included: TPE1, TALB, TIT2, TCON,
// TYER, TRCK ("no/count"), COMM, TEXT, TENC, TSSE.
void FillTagFromCue(TID3v2Tag &tag, const TCueTagTexts &texts, const QString &paramsAudio);

// Tags the MP3 file from the source's APEv2 tag, or from a CUE row; the result of
// TID3v2Tag::SaveToFile. Any tag the MP3 file had is replaced; on failure the file stays
// as it was.
int TagFromApe(const QString &apeFile, const QString &mp3File, const QString &paramsAudio);
int TagFromCue(const QString &mp3File, const TCueTagTexts &texts, const QString &paramsAudio);
