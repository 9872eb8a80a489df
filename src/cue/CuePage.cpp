#include "cue/CuePage.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include "cue/CUEFiles.h"
#include "cue/CueUtils.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"
#include "util/KW_FileSystem.h"
#include "util/KW_Strings.h"
#include "util/TextFiles.h"

QStringList DefaultCueFileMasks() {
  return {QStringLiteral("<NO>. <TITLE>"),
          QStringLiteral("<NO>. <ARTIST> - <TITLE>"),
          QStringLiteral("<NO>. <ARTIST> - <ALBUM> - <TITLE>"),
          QStringLiteral("(<NO>) <TITLE>"),
          QStringLiteral("(<NO>) <ARTIST> - <TITLE>"),
          QStringLiteral("(<NO>) <ARTIST> - <ALBUM> - <TITLE>")};
}

QStringList LoadCueFileMasks(const QString &fileName) {
  QStringList lines;
  if (fileName.isEmpty() || !QFileInfo(fileName).isFile() || !ReadTextLines(fileName, lines))
    return DefaultCueFileMasks();
  QStringList masks;
  for (const QString &line : lines) {
    const QString s = CueTrim(line);
    if (s.isEmpty() || s.startsWith(QLatin1Char(';'))) continue;
    masks.append(s);
  }
  return masks;
}

QString ExpandCueFileMask(const QString &mask, const TCueOutNameInfo &info) {
  const QString no = PadLeft(info.No, 2, QLatin1Char('0'));
  const QString m = CueTrim(mask);
  if (m.isEmpty()) return no + QStringLiteral(". ") + info.Title;
  const struct {
    QLatin1String Token;
    const QString &Value;
  } tokens[] = {
      {QLatin1String("<NO>"), no},
      {QLatin1String("<TRACKS>"), info.Tracks},
      {QLatin1String("<ALBUM>"), info.Album},
      {QLatin1String("<TITLE>"), info.Title},
      {QLatin1String("<ALBUM_ARTIST>"), info.AlbumArtist},
      {QLatin1String("<ARTIST>"), info.Artist},
      {QLatin1String("<GENRE>"), info.Genre},
      {QLatin1String("<YEAR>"), info.Year},
      {QLatin1String("<COMMENT>"), info.Comment},
  };
  // One pass over the mask: a value that holds a token text (a title "<ARTIST>") is
  // inserted as it is and never expanded again.
  QString r;
  r.reserve(m.size() * 2);
  qsizetype i = 0;
  while (i < m.size()) {
    bool matched = false;
    if (m.at(i) == QLatin1Char('<')) {
      for (const auto &t : tokens) {
        if (QStringView(m).mid(i).startsWith(t.Token, Qt::CaseInsensitive)) {
          r += t.Value;
          i += t.Token.size();
          matched = true;
          break;
        }
      }
    }
    if (!matched) r += m.at(i++);
  }
  return r;
}

QString GetCueOutFileName(const TCueOutNameInfo &info, const QString &mask,
                          const QString &extWithDot, const QString &dir) {
  QString d = dir;
  if (d.isEmpty()) {
    const qsizetype slash = info.AudioFile.lastIndexOf(QLatin1Char('/'));
    if (slash == 0)
      d = QStringLiteral("/");
    else if (slash > 0)
      d = info.AudioFile.left(slash);
  }
  d = NormalizeDir(d);
  QString name = FixFileName(ExpandCueFileMask(mask, info), QStringLiteral("_"));
  // An untitled track under "<TITLE>" is named by its number, not ".mp3".
  if (name.trimmed().isEmpty()) name = PadLeft(info.No, 2, QLatin1Char('0'));
  name = FitFileNameBase(name, extWithDot);
  if (d.endsWith(QLatin1Char('/'))) return d + name + extWithDot;
  return d + QLatin1Char('/') + name + extWithDot;
}

QString CueTrackProblemText(const TTrackInfo &track, const TMainModuleStrings &texts) {
  return CueTrackProblemText(QString::number(track.No), track.Problem, texts);
}

QString CueTrackProblemText(const QString &no, const TCueTrackProblem &p,
                            const TMainModuleStrings &texts) {
  const QString ms = MsToTimeStr(p.Ms);
  const QString other = MsToTimeStr(p.OtherMs);
  QString detail;
  switch (p.Kind) {
    case TCueProblemKind::None:
      return {};
    case TCueProblemKind::NoIndex:
      detail = texts.CueProblem_NoIndex;
      break;
    case TCueProblemKind::BadTime:
      detail = FormatLangStr(texts.CueProblem_BadTime, p.IndexText);
      break;
    case TCueProblemKind::IndexOrder:
      detail = FormatLangStr(texts.CueProblem_IndexOrder, p.IndexText);
      break;
    case TCueProblemKind::StartOrder:
      detail = FormatLangStr(texts.CueProblem_StartOrder, ms, other);
      break;
    case TCueProblemKind::PastEnd:
      detail = FormatLangStr(texts.CueProblem_PastEnd, ms, other);
      break;
    case TCueProblemKind::Empty:
      detail = FormatLangStr(texts.CueProblem_Empty, ms, other);
      break;
  }
  return FormatLangStr(texts.CueTrackProblem, no, detail);
}

const QList<TCueTextEncoding> &CueTextEncodings() {
  // Windows programs wrote these sheets: the Windows forms of the East Asian code pages
  // (CP932 for Shift-JIS, CP949 for EUC-KR, CP950 for Big5) read them right.
  static const QList<TCueTextEncoding> list = [] {
    QList<TCueTextEncoding> l{
        {QStringLiteral("UTF-8"), "UTF-8"},
        {QStringLiteral("Windows-1250"), "WINDOWS-1250"},
        {QStringLiteral("Windows-1251"), "WINDOWS-1251"},
        {QStringLiteral("Windows-1252"), "WINDOWS-1252"},
        {QStringLiteral("Windows-1253"), "WINDOWS-1253"},
        {QStringLiteral("Windows-1254"), "WINDOWS-1254"},
        {QStringLiteral("Windows-1257"), "WINDOWS-1257"},
        {QStringLiteral("Shift-JIS"), "CP932"},
        {QStringLiteral("GBK"), "GBK"},
        {QStringLiteral("Big5"), "CP950"},
        {QStringLiteral("EUC-KR"), "CP949"},
        {QStringLiteral("KOI8-R"), "KOI8-R"},
    };
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16})
      l.append({QStringLiteral("ISO-8859-%1").arg(n), "ISO-8859-" + QByteArray::number(n)});
    return l;
  }();
  return list;
}

QString CodecDisplayName(const QString &codec) {
  const QString text = codec.trimmed();
  const qsizetype paren = text.indexOf(QStringLiteral(" ("));
  const QString id = paren < 0 ? text : text.left(paren);
  static const QHash<QString, QString> names = {
      {QStringLiteral("ape"), QStringLiteral("Monkey's Audio")},
      {QStringLiteral("flac"), QStringLiteral("FLAC (Free Lossless Audio Codec)")},
      {QStringLiteral("wavpack"), QStringLiteral("WavPack")},
      {QStringLiteral("tta"), QStringLiteral("TTA (True Audio)")},
      {QStringLiteral("alac"), QStringLiteral("ALAC (Apple Lossless Audio Codec)")},
      {QStringLiteral("mp3"), QStringLiteral("MP3 (MPEG audio layer 3)")},
      {QStringLiteral("mp2"), QStringLiteral("MP2 (MPEG audio layer 2)")},
      {QStringLiteral("aac"), QStringLiteral("AAC (Advanced Audio Coding)")},
      {QStringLiteral("vorbis"), QStringLiteral("Vorbis")},
      {QStringLiteral("opus"), QStringLiteral("Opus")},
      {QStringLiteral("wmav2"), QStringLiteral("Windows Media Audio 2")},
  };
  const auto known = names.constFind(id);
  if (known != names.constEnd()) return known.value();
  // pcm_s16le, pcm_u8, pcm_f32be ...
  static const QRegularExpression pcm(QStringLiteral("^pcm_([suf])(\\d+)(le|be)?$"));
  const QRegularExpressionMatch m = pcm.match(id);
  if (m.hasMatch()) {
    const QString kind = m.captured(1);
    QString name = QStringLiteral("PCM ");
    if (kind == QLatin1String("f"))
      name += m.captured(2) + QStringLiteral("-bit floating point");
    else
      name +=
          (kind == QLatin1String("s") ? QStringLiteral("signed ") : QStringLiteral("unsigned ")) +
          m.captured(2) + QStringLiteral("-bit");
    if (m.captured(3) == QLatin1String("le")) name += QStringLiteral(" little-endian");
    if (m.captured(3) == QLatin1String("be")) name += QStringLiteral(" big-endian");
    return name;
  }
  // ffmpeg's stream tag in parentheses ("[1][0][0][0] / 0x0001") means nothing to a reader.
  if (paren >= 0) {
    const QString rest = text.mid(paren);
    if (rest.contains(QLatin1Char('[')) || rest.contains(QStringLiteral("0x"))) return id;
  }
  return text;
}
