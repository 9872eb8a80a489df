#include "tags/TagLibWriter.h"

#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/opusfile.h>
#include <taglib/xiphcomment.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <memory>

#include "platform/Platform.h"
#include "tags/ReplayGain.h"
#include "tags/TagFields.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"

namespace {

// A FLAC metadata block states its length in 24 bits.
constexpr int kMaxFlacBlock = 0xFFFFFF;
constexpr qint64 kCopyChunk = 1 << 20;
const char *const kItunes = "----:com.apple.iTunes:";

TagLib::String T(const QString &s) { return TagLib::String(s.toStdString(), TagLib::String::UTF8); }

TagLib::ByteVector Bytes(const QByteArray &b) {
  return TagLib::ByteVector(b.constData(), static_cast<unsigned int>(b.size()));
}

TagLib::StringList List(const QStringList &values) {
  TagLib::StringList l;
  for (const QString &v : values) l.append(T(v));
  return l;
}

// The Vorbis comment fields; a multi-value field repeats its name.
TTagFieldList VorbisFields(const TTagFields &f) {
  TTagFieldList out;
  auto add = [&out](const char *name, const QStringList &values) {
    for (const QString &v : values) out.append({QLatin1String(name), v});
  };
  auto addText = [&add](const char *name, const QString &value) {
    if (!value.isEmpty()) add(name, {value});
  };
  add("ARTIST", f.Artist);
  add("ALBUMARTIST", f.AlbumArtist);
  add("ALBUM", f.Album);
  add("TITLE", f.Title);
  add("GENRE", f.Genre);
  add("DATE", f.Date);
  addText("TRACKNUMBER", f.TrackNumber);
  addText("TRACKTOTAL", f.TrackTotal);
  addText("DISCNUMBER", f.DiscNumber);
  addText("DISCTOTAL", f.DiscTotal);
  add("COMMENT", f.Comment);
  add("LYRICIST", f.Lyricist);
  addText("ENCODEDBY", f.EncodedBy);
  addText("ENCODERSETTINGS", f.EncoderSettings);
  addText("VELMORA_SETTINGS", f.SettingsFingerprint);
  return out;
}

void FillXiphComment(TagLib::Ogg::XiphComment &xc, const TTagFieldList &fields) {
  xc.removeAllFields();
  xc.removeAllPictures();
  for (const auto &[name, value] : fields) xc.addField(T(name), T(value), false);
}

// A picture block; null when it would not fit a FLAC metadata block.
std::unique_ptr<TagLib::FLAC::Picture> PictureBlock(const TCoverPicture &p, bool flacLimit) {
  auto block = std::make_unique<TagLib::FLAC::Picture>();
  block->setType(TagLib::FLAC::Picture::Type(p.PictureType));
  block->setMimeType(T(p.MimeType));
  block->setDescription(T(p.Description));
  block->setData(Bytes(p.Data));
  if (flacLimit && block->render().size() > unsigned(kMaxFlacBlock)) return nullptr;
  return block;
}

struct TWriteContext {
  QString *error;
  QList<TLeftOutCover> *leftOut;
  bool Fail(const QString &message) {
    if (error) *error = message;
    return false;
  }
};

bool TagFlac(const QByteArray &path, const TTagFields &f, const TReplayGainValues &gain,
             TWriteContext &cx) {
  TagLib::FLAC::File file(path.constData(), false);
  if (!file.isValid())
    return cx.Fail(
        FormatLangStr(CurrentAppStrings().Main.TagFileNotReadable, QStringLiteral("FLAC")));
  if (file.hasID3v1Tag() || file.hasID3v2Tag())
    file.strip(TagLib::FLAC::File::ID3v1 | TagLib::FLAC::File::ID3v2);
  TagLib::Ogg::XiphComment *xc = file.xiphComment(true);
  FillXiphComment(*xc, VorbisFields(f) + ReplayGainFields(gain));
  if (xc->render(false).size() > unsigned(kMaxFlacBlock))
    return cx.Fail(CurrentAppStrings().Main.TagTooLarge);
  file.removePictures();
  for (const TCoverPicture &p : f.Pictures) {
    auto block = PictureBlock(p, true);
    if (!block) {
      if (cx.leftOut) cx.leftOut->append({p.Description, p.Data.size()});
      continue;
    }
    file.addPicture(block.release());
  }
  if (!file.save()) return cx.Fail(CurrentAppStrings().Main.TagSaveFailed);
  return true;
}

bool TagOpus(const QByteArray &path, const TTagFields &f, const TReplayGainValues &gain,
             TWriteContext &cx) {
  TagLib::Ogg::Opus::File file(path.constData(), false);
  if (!file.isValid() || !file.tag())
    return cx.Fail(
        FormatLangStr(CurrentAppStrings().Main.TagFileNotReadable, QStringLiteral("Ogg Opus")));
  TagLib::Ogg::XiphComment *xc = file.tag();
  // RFC 7845: the gains of an Opus stream are the R128 fields; REPLAYGAIN_* do not belong.
  FillXiphComment(*xc, VorbisFields(f) + R128Fields(gain));
  for (const TCoverPicture &p : f.Pictures) xc->addPicture(PictureBlock(p, false).release());
  if (!file.save()) return cx.Fail(CurrentAppStrings().Main.TagSaveFailed);
  return true;
}

TagLib::MP4::CoverArt::Format Mp4CoverFormat(const QString &mime) {
  using F = TagLib::MP4::CoverArt;
  if (mime == QLatin1String("image/jpeg")) return F::JPEG;
  if (mime == QLatin1String("image/png")) return F::PNG;
  if (mime == QLatin1String("image/gif")) return F::GIF;
  if (mime == QLatin1String("image/bmp")) return F::BMP;
  return F::Unknown;
}

// trkn and disk hold numbers: a text that is not one is left out.
void SetNumberPair(TagLib::MP4::Tag &tag, const char *key, const QString &number,
                   const QString &total) {
  bool ok = false;
  const int n = number.toInt(&ok);
  if (!ok || n < 0 || n > 0xFFFF) return;
  bool totalOk = false;
  const int t = total.toInt(&totalOk);
  tag.setItem(key, TagLib::MP4::Item(n, totalOk && t >= 0 && t <= 0xFFFF ? t : 0));
}

bool TagMp4(const QByteArray &path, const TTagFields &f, const TReplayGainValues &gain,
            TWriteContext &cx) {
  TagLib::MP4::File file(path.constData(), false);
  if (!file.isValid() || !file.tag())
    return cx.Fail(
        FormatLangStr(CurrentAppStrings().Main.TagFileNotReadable, QStringLiteral("MP4")));
  TagLib::MP4::Tag &tag = *file.tag();
  TagLib::StringList keys;
  for (const auto &item : tag.itemMap()) keys.append(item.first);
  for (const auto &key : keys) tag.removeItem(key);

  auto set = [&tag](const TagLib::String &key, const QStringList &values) {
    if (!values.isEmpty()) tag.setItem(key, TagLib::MP4::Item(List(values)));
  };
  auto setText = [&set](const TagLib::String &key, const QString &value) {
    if (!value.isEmpty()) set(key, {value});
  };
  set("\xA9"
      "ART",
      f.Artist);
  set("aART", f.AlbumArtist);
  set("\xA9"
      "alb",
      f.Album);
  set("\xA9"
      "nam",
      f.Title);
  set("\xA9"
      "gen",
      f.Genre);
  set("\xA9"
      "day",
      f.Date);
  SetNumberPair(tag, "trkn", f.TrackNumber, f.TrackTotal);
  SetNumberPair(tag, "disk", f.DiscNumber, f.DiscTotal);
  set("\xA9"
      "cmt",
      f.Comment);
  set(TagLib::String(kItunes) + "LYRICIST", f.Lyricist);
  setText(
      "\xA9"
      "too",
      f.EncodedBy);
  setText(TagLib::String(kItunes) + "ENCODERSETTINGS", f.EncoderSettings);
  setText(TagLib::String(kItunes) + "VELMORA_SETTINGS", f.SettingsFingerprint);
  for (const auto &[name, value] : ReplayGainFields(gain))
    setText(TagLib::String(kItunes) + T(name), value);
  TagLib::MP4::CoverArtList covers;
  for (const TCoverPicture &p : f.Pictures)
    covers.append(TagLib::MP4::CoverArt(Mp4CoverFormat(p.MimeType), Bytes(p.Data)));
  if (!covers.isEmpty()) tag.setItem("covr", TagLib::MP4::Item(covers));
  if (!file.save()) return cx.Fail(CurrentAppStrings().Main.TagSaveFailed);
  return true;
}

// Reads the tagged copy back: a save that TagLib reported as done but left a file it cannot
// parse never replaces the original.
bool ReadsBack(TTagFormat format, const QByteArray &path) {
  switch (format) {
    case TTagFormat::Flac:
      return TagLib::FLAC::File(path.constData(), false).isValid();
    case TTagFormat::OggOpus:
      return TagLib::Ogg::Opus::File(path.constData(), false).isValid();
    case TTagFormat::Mp4:
      return TagLib::MP4::File(path.constData(), false).isValid();
    default:
      return false;
  }
}

// Copies `from` (open) into `to` (open); false with the device's error text.
bool CopyBytes(QFile &from, QFile &to, QString &why) {
  while (!from.atEnd()) {
    const QByteArray chunk = from.read(kCopyChunk);
    if (chunk.isEmpty() && from.error() != QFileDevice::NoError) {
      why = from.errorString();
      return false;
    }
    if (to.write(chunk) != chunk.size()) {
      why = to.errorString();
      return false;
    }
  }
  if (!to.flush()) {
    why = to.errorString();
    return false;
  }
  return true;
}

QString FirstXiphValue(const TagLib::Ogg::XiphComment *xc, const char *name) {
  if (!xc) return {};
  const TagLib::Ogg::FieldListMap &map = xc->fieldListMap();
  const auto it = map.find(name);
  if (it == map.end() || it->second.isEmpty()) return {};
  return QString::fromStdString(it->second.front().to8Bit(true));
}

}  // namespace

QString ReadTagLibText(const QString &file, const QString &name) {
  const QByteArray path = QFile::encodeName(file);
  const QByteArray key = name.toUtf8();
  const QString suffix = QFileInfo(file).suffix().toLower();
  if (suffix == QLatin1String("flac")) {
    TagLib::FLAC::File f(path.constData(), false);
    return f.isValid() ? FirstXiphValue(f.xiphComment(false), key.constData()) : QString();
  }
  if (suffix == QLatin1String("opus") || suffix == QLatin1String("ogg")) {
    TagLib::Ogg::Opus::File f(path.constData(), false);
    return f.isValid() ? FirstXiphValue(f.tag(), key.constData()) : QString();
  }
  if (suffix == QLatin1String("m4a") || suffix == QLatin1String("mp4")) {
    TagLib::MP4::File f(path.constData(), false);
    if (!f.isValid() || !f.tag()) return {};
    const TagLib::String item = TagLib::String(kItunes) + T(name);
    if (!f.tag()->contains(item)) return {};
    const TagLib::StringList values = f.tag()->item(item).toStringList();
    return values.isEmpty() ? QString() : QString::fromStdString(values.front().to8Bit(true));
  }
  return {};
}

bool WriteTagLibTag(TTagFormat format, const QString &file, const TTagFields &fields,
                    const TReplayGainValues &gain, QString *error, QList<TLeftOutCover> *leftOut) {
  TWriteContext cx{error, leftOut};
  const auto &M = CurrentAppStrings().Main;
  if (format != TTagFormat::Flac && format != TTagFormat::OggOpus && format != TTagFormat::Mp4)
    return cx.Fail(M.TagFormatNotSupported);
  const QFileInfo info(file);
  if (!info.isFile()) return cx.Fail(M.TagFileMissing);

  // Opening it to write is the test root cannot skip by its rights alone on every system.
  QFile original(file);
  if (!original.open(QIODevice::ReadWrite))
    return cx.Fail(FormatLangStr(M.TagFileNotWritable, original.errorString()));

  // A short hidden name: the file's own name may already be as long as names can be.
  QTemporaryFile copy(info.dir().filePath(QStringLiteral(".velmora-tag-XXXXXX")));
  if (!copy.open())
    return cx.Fail(FormatLangStr(M.TagNoTemporaryFile, QDir::toNativeSeparators(info.path()),
                                 copy.errorString()));
  QString why;
  if (!CopyBytes(original, copy, why)) return cx.Fail(FormatLangStr(M.TagCopyFailed, why));
  original.close();
  copy.setPermissions(original.permissions());
  const QString copyName = copy.fileName();
  copy.close();

  const QByteArray path = QFile::encodeName(copyName);
  bool ok = false;
  switch (format) {
    case TTagFormat::Flac:
      ok = TagFlac(path, fields, gain, cx);
      break;
    case TTagFormat::OggOpus:
      ok = TagOpus(path, fields, gain, cx);
      break;
    default:
      ok = TagMp4(path, fields, gain, cx);
      break;
  }
  if (!ok) return false;  // the copy goes with `copy`
  if (!ReadsBack(format, path)) return cx.Fail(M.TagSaveFailed);

  int code = 0;
  if (!platform::RenameReplace(copyName, file, &code))
    return cx.Fail(FormatLangStr(M.TagReplaceFailed, platform::SystemErrorText(code)));
  copy.setAutoRemove(false);  // it is the file now
  return true;
}
