#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "tags/CoverArt.h"

class TAPEv2Tag;
struct TCueTagTexts;

// The fields of a FLAC, Ogg Opus or MP4 output's tag, before they are given the names of one
// tag format. They mean what the MP3 path's ID3v2 frames mean (Artist is TPE1, Lyricist is
// TEXT, EncodedBy is TENC, EncoderSettings is TSSE ...); album artist and disc, which the
// MP3 frames do not carry, come along when the source has them. A list holds the values of
// a multi-value item; an empty list or text writes no field.
struct TTagFields {
  QStringList Artist;
  QStringList AlbumArtist;
  QStringList Album;
  QStringList Title;
  QStringList Genre;
  QStringList Date;
  QStringList Comment;
  QStringList Lyricist;
  QString TrackNumber;  // as written in the source ("3", "03", "A1")
  QString TrackTotal;
  QString DiscNumber;
  QString DiscTotal;
  QString EncodedBy;
  QString EncoderSettings;
  QString SettingsFingerprint;    // VELMORA_SETTINGS: what -OVERWRITE=UPDATE compares
  QList<TCoverPicture> Pictures;  // the front cover first
};

// The values of an APEv2 text item: split at its zero bytes, empty values dropped.
QStringList ApeValues(const QString &itemText);

// "3/12" -> "3" and "12"; "3" -> "3" and ""; blanks around either part are dropped.
void SplitNumberAndTotal(const QString &text, QString &number, QString &total);

// From the source's APEv2 tag: Artist, Album Artist (or AlbumArtist), Album, Title, Genre,
// Year, Track ("n/N"), Disc (or DiscNumber, "n/N"), Comment, the cover items (larger ones
// noted in `leftOut`), EncodedByText() and `paramsAudio`.
TTagFields TagFieldsFromApe(const TAPEv2Tag &ape, const QString &paramsAudio,
                            QList<TLeftOutCover> *leftOut);

// From a CUE track's texts; `coverFile` (the image beside the sheet) becomes the front cover
// when it is not empty.
TTagFields TagFieldsFromCue(const TCueTagTexts &texts, const QString &paramsAudio,
                            const QString &coverFile, QList<TLeftOutCover> *leftOut);
