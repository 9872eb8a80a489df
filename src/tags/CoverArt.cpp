/*
 * Turns cover images from two sources, the binary items of an APEv2 tag or an image file in a
 * folder, into TCoverPicture values. For a tag, ApeCoverPictures lets ApeCoverPictureType pick the
 * items by key, then splits each value into description and image. For a folder, FindFolderCover
 * only chooses a path, which ReadCoverFile can then load. Both routes take the MIME type from the
 * image bytes, apply MaxCoverBytes and report skipped pictures through a list that may be null. No
 * state is kept between calls.
 */
#include "tags/CoverArt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>

#include "platform/Platform.h"
#include "tags/APEv2Library.h"

namespace {

// The picture kinds of the APEv2 "Cover Art (...)" keys, in the order of the ID3v2 picture
// types 0 to 20.
const char *const kApeCoverKinds[] = {"other",
                                      "png icon",
                                      "icon",
                                      "front",
                                      "back",
                                      "leaflet",
                                      "media",
                                      "lead artist",
                                      "artist",
                                      "conductor",
                                      "band",
                                      "composer",
                                      "lyricist",
                                      "recording location",
                                      "during recording",
                                      "during performance",
                                      "video capture",
                                      "fish",
                                      "illustration",
                                      "band logotype",
                                      "publisher logotype"};

// Makes `description` differ from every description already used in the tag.
QString UniqueDescription(const QString &description, QSet<QString> &used) {
  QString d = description;
  // Numbering starts at 2 and always extends the original text: with "a" and "a (2)" taken, the
  // result is "a (3)".
  for (int n = 2; used.contains(d); ++n) d = description + QStringLiteral(" (%1)").arg(n);
  used.insert(d);
  return d;
}

}  // namespace

QString PictureMimeType(const QByteArray &data) {
  if (data.startsWith("\xFF\xD8\xFF")) return QStringLiteral("image/jpeg");
  if (data.startsWith("\x89PNG\r\n\x1A\n")) return QStringLiteral("image/png");
  if (data.startsWith("GIF87a") || data.startsWith("GIF89a")) return QStringLiteral("image/gif");
  if (data.startsWith("BM")) return QStringLiteral("image/bmp");
  // Bytes 4 to 7 hold the RIFF chunk size, so the form type is compared at offset 8; shorter data
  // simply fails to match.
  if (data.startsWith("RIFF") && data.mid(8, 4) == "WEBP") return QStringLiteral("image/webp");
  // The explicit length keeps the zero byte in each signature, where a plain string literal would
  // end before it.
  if (data.startsWith(QByteArray("II*\0", 4)) || data.startsWith(QByteArray("MM\0*", 4)))
    return QStringLiteral("image/tiff");
  return QStringLiteral("image/");
}

int ApeCoverPictureType(const QString &key) {
  const QString k = key.trimmed();
  const QLatin1String prefix("Cover Art");
  if (!k.startsWith(prefix, Qt::CaseInsensitive)) return -1;
  // "Cover Art (Front)" leaves "(Front)" here, then "front", which is entry 3 of the table and so
  // picture type 3.
  QString kind = k.mid(prefix.size()).trimmed();
  if (!kind.startsWith(QLatin1Char('(')) || !kind.endsWith(QLatin1Char(')'))) return -1;
  kind = kind.mid(1, kind.size() - 2).trimmed().toLower();
  for (int i = 0; i < int(std::size(kApeCoverKinds)); ++i)
    if (kind == QLatin1String(kApeCoverKinds[i])) return i;
  return 0;
}

QList<TCoverPicture> ApeCoverPictures(const TAPEv2Tag &tag, QList<TLeftOutCover> *leftOut) {
  QList<TCoverPicture> pictures;
  QSet<QString> used;
  for (const auto &frame : tag.Frames) {
    if (frame->Format != TAPEv2FrameFormat::ffBinary) continue;
    const int type = ApeCoverPictureType(frame->Name);
    if (type < 0) continue;
    const QByteArray &value = frame->Stream;
    const qsizetype zero = value.indexOf('\0');
    // Without the zero byte the whole value is taken as the image.
    const QByteArray data = zero >= 0 ? value.mid(zero + 1) : value;
    if (data.isEmpty()) continue;
    // The limit counts the image alone, without the description before it; exactly MaxCoverBytes
    // is still accepted.
    if (data.size() > MaxCoverBytes) {
      if (leftOut) leftOut->append({frame->Name, data.size()});
      continue;
    }
    TCoverPicture p;
    p.PictureType = std::uint8_t(type);
    p.Data = data;
    p.MimeType = PictureMimeType(data);
    p.Description = zero >= 0 ? QString::fromUtf8(value.left(zero)) : QString();
    pictures.append(p);
  }
  // Players that show one picture show the first: the front cover leads, the others keep
  // the tag's order.
  std::stable_partition(pictures.begin(), pictures.end(), [](const TCoverPicture &p) {
    return p.PictureType == PictureTypeFrontCover;
  });
  // Runs after the reordering so that the front cover has first claim on a name: if back and front
  // both use "a.jpg", the back cover becomes "a.jpg (2)".
  for (TCoverPicture &p : pictures) p.Description = UniqueDescription(p.Description, used);
  return pictures;
}

QString FindFolderCover(const QString &folder) {
  // QDir takes an empty path as the current directory, which would be searched by mistake.
  if (folder.isEmpty()) return {};
  const QDir dir(folder);
  QHash<QString, QString> byLowerName;  // the first of names that differ only in case
  for (const QString &name : dir.entryList(QDir::Files | QDir::Readable, QDir::Name))
    if (!byLowerName.contains(name.toLower())) byLowerName.insert(name.toLower(), name);
  // The base name outranks the extension: "cover.png" is chosen before "folder.jpg".
  for (const char *base : {"cover", "folder", "front"})
    for (const char *ext : {".jpg", ".jpeg", ".png"}) {
      const QString name = byLowerName.value(QLatin1String(base) + QLatin1String(ext));
      if (!name.isEmpty()) return dir.filePath(name);
    }
  return {};
}

bool ReadCoverFile(const QString &file, TCoverPicture &picture, QList<TLeftOutCover> *leftOut) {
  QByteArray data;
  qint64 size = 0;
  // `picture` is filled only after every check has passed, so a false return leaves it unchanged.
  switch (platform::ReadRegularFile(file, MaxCoverBytes, data, &size)) {
    case platform::TReadFileResult::Ok:
      break;
    case platform::TReadFileResult::TooLarge:
      if (leftOut) leftOut->append({file, size});
      return false;
    case platform::TReadFileResult::NotRegular:
      if (leftOut) leftOut->append({file, 0, true});
      return false;
    // Other read failures return false without an entry in `leftOut`, as does an empty file below.
    default:
      return false;
  }
  if (data.isEmpty()) return false;
  picture.PictureType = PictureTypeFrontCover;
  picture.Data = data;
  picture.MimeType = PictureMimeType(data);
  picture.Description = QFileInfo(file).fileName();
  return true;
}
