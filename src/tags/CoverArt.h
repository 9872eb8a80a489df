#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

class TAPEv2Tag;

// Pictures carried into the ID3v2 tag of a converted MP3 file: the "Cover Art (...)" items
// of the source's APEv2 tag, or for a CUE split the cover image beside the sheet.

// Larger pictures are left out of a tag (and noted in the error log).
constexpr qint64 MaxCoverBytes = 16 * 1024 * 1024;

// ID3v2 picture type of the front cover.
constexpr std::uint8_t PictureTypeFrontCover = 3;

// One picture for an APIC frame.
struct TCoverPicture {
  std::uint8_t PictureType = PictureTypeFrontCover;
  QString MimeType;     // from the image's first bytes
  QString Description;  // the file name the picture came from
  QByteArray Data;
};

// A picture that was left out because it is larger than MaxCoverBytes, or (an image file)
// because it is no regular file.
struct TLeftOutCover {
  QString Name;  // the APE item's key, or the image file's path
  qint64 Size = 0;
  bool NotAFile = false;  // a named pipe, a device or a link to one
};

// The MIME type by the image's magic bytes: image/jpeg, image/png, image/gif, image/bmp,
// image/webp, image/tiff; "image/" (any image, as ID3v2 reads an empty type) otherwise.
QString PictureMimeType(const QByteArray &data);

// The ID3v2 picture type of an APEv2 key "Cover Art (Front)", "Cover Art (Back)" ... (the
// part in parentheses compared without regard to case; an unknown part gives 0, "Other");
// -1 when the key names no cover.
int ApeCoverPictureType(const QString &key);

// The binary cover items of a tag: the front cover first, the others in tag order. An item holds a
// file name, a zero byte, then the image. Pictures larger than MaxCoverBytes go to `leftOut`; empty
// ones are skipped. Descriptions are made unique, as ID3v2 asks of the pictures of one tag.
QList<TCoverPicture> ApeCoverPictures(const TAPEv2Tag &tag, QList<TLeftOutCover> *leftOut);

// The cover image beside a CUE sheet: the first of cover, folder, front with the extension
// jpg, jpeg or png (names compared without regard to case) in `folder`; empty when none.
QString FindFolderCover(const QString &folder);

// Reads an image file into a front-cover picture. False when it cannot be read, is empty,
// is no regular file or is larger than MaxCoverBytes (these two noted in `leftOut`). Nothing
// beyond MaxCoverBytes is ever read, and a named pipe never blocks the reading.
bool ReadCoverFile(const QString &file, TCoverPicture &picture, QList<TLeftOutCover> *leftOut);
