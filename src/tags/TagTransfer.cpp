#include "tags/TagTransfer.h"

#include "platform/Platform.h"
#include "tags/APEv2Library.h"
#include "tags/TagFields.h"
#include "ui/AppStrings.h"
#include "util/TextFiles.h"

namespace {

void SetIfNotEmpty(TID3v2Tag &tag, const char *frameID, const QString &text) {
  if (!text.isEmpty()) tag.SetUnicodeText(QLatin1String(frameID), text);
}

void AddFixedFrames(TID3v2Tag &tag, const QString &paramsAudio) {
  tag.SetUnicodeText(QStringLiteral("TENC"), EncodedByText());
  tag.SetUnicodeText(QStringLiteral("TSSE"), paramsAudio);
}

void SetComment(TID3v2Tag &tag, const QString &comment) {
  tag.SetUnicodeComment(QStringLiteral("COMM"), comment, QString(),
                        StrToLanguageID(QStringLiteral("eng")));
}

}  // namespace

QString EncodedByText() { return QStringLiteral("Velmora 1.0 - https://velmora.app"); }

TApeTagTexts ReadApeTagTexts(const QString &apeFile) {
  TAPEv2Tag ape;
  ape.LoadFromFile(apeFile);  // a file without a tag gives empty texts
  return ApeTagTexts(ape);
}

TApeTagTexts ApeTagTexts(const TAPEv2Tag &ape) {
  // The code page of the texts that are not UTF-8, detected over all of them together: a
  // single short item says little about its code page, the whole tag more.
  QByteArray foreign;
  for (const auto &frame : ape.Frames) {
    const QByteArray bytes = frame->TextBytes();
    if (!IsValidUtf8(bytes)) foreign += bytes + '\n';
  }
  TApeTagTexts t;
  if (!foreign.isEmpty()) DecodeText(foreign, &t.CodePage);
  auto text = [&](const char *key) {
    const TAPEv2Frame *frame = ape.FindFrame(QLatin1String(key));
    const QByteArray bytes = frame ? frame->TextBytes() : QByteArray();
    return IsValidUtf8(bytes) ? QString::fromUtf8(bytes) : DecodeTextAs(bytes, t.CodePage);
  };
  t.Artist = text("Artist");
  t.Album = text("Album");
  t.Title = text("Title");
  t.Genre = text("Genre");
  t.Year = text("Year");
  t.Track = text("Track");
  t.Comment = text("Comment");
  return t;
}

void FillTagFromApe(TID3v2Tag &tag, const TApeTagTexts &texts, const QString &paramsAudio) {
  SetIfNotEmpty(tag, "TPE1", texts.Artist);
  SetIfNotEmpty(tag, "TALB", texts.Album);
  SetIfNotEmpty(tag, "TIT2", texts.Title);
  SetIfNotEmpty(tag, "TCON", texts.Genre);
  SetIfNotEmpty(tag, "TYER", texts.Year);
  SetIfNotEmpty(tag, "TRCK", texts.Track);
  if (!texts.Comment.isEmpty()) SetComment(tag, texts.Comment);
  AddFixedFrames(tag, paramsAudio);
}

void FillTagFromCue(TID3v2Tag &tag, const TCueTagTexts &texts, const QString &paramsAudio) {
  tag.SetUnicodeText(QStringLiteral("TPE1"), texts.Performer);
  tag.SetUnicodeText(QStringLiteral("TALB"), texts.Album);
  tag.SetUnicodeText(QStringLiteral("TIT2"), texts.Title);
  tag.SetUnicodeText(QStringLiteral("TCON"), texts.Genre);
  tag.SetUnicodeText(QStringLiteral("TYER"), texts.Year);
  tag.SetUnicodeText(QStringLiteral("TRCK"), texts.TrackNo + QLatin1Char('/') + texts.TrackCount);
  SetComment(tag, texts.Comment);
  tag.SetUnicodeText(QStringLiteral("TEXT"), texts.Songwriter);
  AddFixedFrames(tag, paramsAudio);
}

void AddCoverFrames(TID3v2Tag &tag, const QList<TCoverPicture> &pictures) {
  for (const TCoverPicture &p : pictures)
    tag.AddPicture(p.MimeType, p.PictureType, p.Description, p.Data);
}

QString SettingsFingerprintDescription() { return QStringLiteral("VELMORA_SETTINGS"); }

int TagFromApe(const QString &apeFile, const QString &mp3File, const QString &paramsAudio,
               QList<TLeftOutCover> *leftOut, const TReplayGainValues &gain,
               const QString &settingsFingerprint, int *systemError, QByteArray *textCodePage) {
  TAPEv2Tag ape;
  ape.LoadFromFile(apeFile);  // a file without a tag gives empty texts and no pictures
  TID3v2Tag tag;
  const TApeTagTexts texts = ApeTagTexts(ape);
  if (textCodePage) *textCodePage = texts.CodePage;
  FillTagFromApe(tag, texts, paramsAudio);
  AddReplayGainFrames(tag, gain);
  if (!settingsFingerprint.isEmpty())
    tag.SetUserText(SettingsFingerprintDescription(), settingsFingerprint);
  AddCoverFrames(tag, ApeCoverPictures(ape, leftOut));
  const int result = tag.SaveToFile(mp3File);
  if (systemError) *systemError = tag.SystemError;
  return result;
}

int TagFromCue(const QString &mp3File, const TCueTagTexts &texts, const QString &paramsAudio,
               const QString &coverFile, QList<TLeftOutCover> *leftOut,
               const TReplayGainValues &gain, const QString &settingsFingerprint,
               int *systemError) {
  TID3v2Tag tag;
  FillTagFromCue(tag, texts, paramsAudio);
  AddReplayGainFrames(tag, gain);
  if (!settingsFingerprint.isEmpty())
    tag.SetUserText(SettingsFingerprintDescription(), settingsFingerprint);
  TCoverPicture cover;
  if (!coverFile.isEmpty() && ReadCoverFile(coverFile, cover, leftOut))
    AddCoverFrames(tag, {cover});
  const int result = tag.SaveToFile(mp3File);
  if (systemError) *systemError = tag.SystemError;
  return result;
}

bool TagOutputFile(TTagFormat format, const TTagSource &source, const QString &file,
                   const QString &paramsAudio, const TReplayGainValues &gain,
                   QList<TLeftOutCover> *leftOut, QString *error) {
  const bool ape = source.Kind == TTagSource::TKind::Ape;
  switch (format) {
    case TTagFormat::None:
      return true;
    case TTagFormat::Id3v2: {
      int systemError = 0;
      const int rc =
          ape ? TagFromApe(source.ApeFile, file, paramsAudio, leftOut, gain, QString(), &systemError)
              : TagFromCue(file, source.Cue, paramsAudio, source.CoverFile, leftOut, gain,
                           QString(), &systemError);
      if (rc != ID3v2Result::Success && error)
        *error = CurrentAppStrings().Main.ReasonTagNotWritten +
                 (systemError != 0 ? QStringLiteral(": ") + platform::SystemErrorText(systemError)
                                   : QStringLiteral(" (ID3v2 %1)").arg(rc));
      return rc == ID3v2Result::Success;
    }
    default: {
      TTagFields fields;
      if (ape) {
        TAPEv2Tag tag;
        tag.LoadFromFile(source.ApeFile);  // a file without a tag gives empty fields
        fields = TagFieldsFromApe(tag, paramsAudio, leftOut);
      } else {
        fields = TagFieldsFromCue(source.Cue, paramsAudio, source.CoverFile, leftOut);
      }
      return WriteTagLibTag(format, file, fields, gain, error, leftOut);
    }
  }
}
