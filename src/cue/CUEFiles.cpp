#include "cue/CUEFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>

#include "cue/EmbeddedCue.h"
#include "platform/Platform.h"
#include "util/KW_FileSystem.h"
#include "util/KW_Strings.h"
#include "util/TextFiles.h"

namespace {

const QChar kQuote = QLatin1Char('"');
const QChar kSemicolon = QLatin1Char(';');
const QChar kZero = QLatin1Char('0');
const QLatin1String kCrLf("\r\n");

// Keywords are ASCII; only ASCII letters are compared without case, so no other
// character can pass for one of them.
bool StartsWithKeyword(const QString &line, QLatin1String keyword) {
  if (line.size() < keyword.size()) return false;
  for (qsizetype i = 0; i < keyword.size(); ++i) {
    char16_t c = line.at(i).unicode();
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    if (c != static_cast<unsigned char>(keyword.at(i).toLatin1())) return false;
  }
  return true;
}

// The trimmed rest of a line after its keyword.
QString Rest(const QString &line, QLatin1String keyword) {
  return CueTrim(line.mid(keyword.size()));
}

// Index numbers are kept in one byte, as the model stores them.
quint8 ByteOf(const QString &text) {
  return static_cast<quint8>(static_cast<unsigned>(StrToIntDef(CueTrim(text), 0)) & 0xFFu);
}

int IntOf(const QString &text) { return StrToIntDef(CueTrim(text), 0); }

// A part of a CUE time: one to nine ASCII digits after trimming; -1 otherwise.
int TimePart(const QString &text) {
  const QString t = CueTrim(text);
  if (t.isEmpty() || t.size() > 9) return -1;
  int v = 0;
  for (const QChar c : t) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
    v = v * 10 + (c.unicode() - u'0');
  }
  return v;
}

// The folder part of a path ("" for a bare name).
QString FolderOf(const QString &path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) return {};
  return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// The name after the last "/" without its last extension.
QString BaseNameOf(const QString &path) {
  const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot > 0 ? name.left(dot) : name;
}

qint32 ClampToInt32(qint64 v) {
  if (v > std::numeric_limits<qint32>::max()) return std::numeric_limits<qint32>::max();
  if (v < std::numeric_limits<qint32>::min()) return std::numeric_limits<qint32>::min();
  return static_cast<qint32>(v);
}

QString JoinPath(const QString &dir, const QString &name) {
  if (dir.endsWith(QLatin1Char('/'))) return dir + name;
  return dir + QLatin1Char('/') + name;
}

bool IsDrivePath(const QString &s) {
  return s.size() >= 3 && s.at(0).isLetter() && s.at(0).unicode() < 128 &&
         s.at(1) == QLatin1Char(':') && s.at(2) == QLatin1Char('/');
}

const QLatin1String kTrack("TRACK");
const QLatin1String kFile("FILE");
const QLatin1String kTitle("TITLE");
const QLatin1String kPerformer("PERFORMER");
const QLatin1String kSongwriter("SONGWRITER");
const QLatin1String kIndex("INDEX");

}  // namespace

// ---------------------------------------------------------------------------------------
// Free functions

QString CueTrim(const QString &s) {
  qsizetype b = 0;
  qsizetype e = s.size();
  while (b < e && s.at(b).unicode() <= 32) ++b;
  while (e > b && s.at(e - 1).unicode() <= 32) --e;
  return s.mid(b, e - b);
}

QString MsfToStr(const TMSF &msf) {
  return PadLeft(QString::number(msf.M), 2, kZero) + QLatin1Char(':') +
         PadLeft(QString::number(msf.S), 2, kZero) + QLatin1Char(':') +
         PadLeft(QString::number(msf.F), 2, kZero);
}

qint64 FramesToMs(qint64 f) {
  // f * 40 / 3 never ends in exactly one half, so rounding has no ties.
  const qint64 n = f * 40;
  return n >= 0 ? (2 * n + 3) / 6 : -((-2 * n + 3) / 6);
}

qint64 MinutesToMs(qint64 m) { return m * 60000; }

qint64 MsfToMs(const TMSF &msf) {
  return MinutesToMs(msf.M) + SecondsToMs(msf.S) + FramesToMs(msf.F);
}

qint64 MsfToFrames(const TMSF &msf) {
  return (static_cast<qint64>(msf.M) * 60 + msf.S) * 75 + msf.F;
}

QString FramesToTimeStrUs(qint64 frames) {
  if (frames < 0) frames = 0;
  // frames * 1e6 / 75 = frames * 40000 / 3, rounded to the nearest (never a tie).
  const qint64 us = (frames * 80000 + 3) / 6;
  const qint64 secs = us / 1000000;
  return QStringLiteral("%1:%2:%3.%4")
      .arg(secs / 3600, 2, 10, kZero)
      .arg(secs / 60 % 60, 2, 10, kZero)
      .arg(secs % 60, 2, 10, kZero)
      .arg(us % 1000000, 6, 10, kZero);
}

QString TrackExactStart(const TTrackInfo &t) {
  return t.StartFrames >= 0 ? FramesToTimeStrUs(t.StartFrames) : QString();
}

QString TrackExactDuration(const TTrackInfo &t) {
  return t.StartFrames >= 0 && t.EndFrames > t.StartFrames
             ? FramesToTimeStrUs(t.EndFrames - t.StartFrames)
             : QString();
}

TMSF StrToMsf(const QString &s) {
  TMSF r;
  const qsizetype p1 = s.indexOf(QLatin1Char(':'));
  if (p1 < 0) return r;
  r.M = IntOf(s.left(p1));
  const qsizetype p2 = s.indexOf(QLatin1Char(':'), p1 + 1);
  if (p2 < 0) return r;
  r.S = IntOf(s.mid(p1 + 1, p2 - p1 - 1));
  r.F = IntOf(s.mid(p2 + 1));
  return r;
}

bool ReadCueTime(const QString &s, TMSF &msf) {
  const QStringList parts = s.split(QLatin1Char(':'));
  if (parts.size() != 3) return false;
  const int m = TimePart(parts.at(0));
  const int sec = TimePart(parts.at(1));
  const int f = TimePart(parts.at(2));
  if (m < 0 || m > MaxCueMinutes || sec < 0 || sec >= 60 || f < 0 || f >= 75) return false;
  msf = TMSF{m, sec, f};
  return true;
}

QString RemoveQuotes(const QString &s) {
  QString r = s;
  if (r.startsWith(kQuote)) r.remove(0, 1);
  if (r.endsWith(kQuote)) r.chop(1);
  return r;
}

int LastCharPos(const QString &s, QChar c) {
  const qsizetype p = s.lastIndexOf(c);
  return p < 0 ? -1 : static_cast<int>(p + 1);
}

QString GetCueValue(const QString &s) {
  QString v = CueTrim(s);
  const int a = LastCharPos(v, kSemicolon);
  const int q = LastCharPos(v, kQuote);
  // A ";" after the last quote (or with no quote at all) starts a comment.
  if (q < a) v = CueTrim(v.left(a - 1));
  if (q == -1) {
    const qsizetype first = v.indexOf(kSemicolon);
    if (first >= 0) v = CueTrim(v.left(first));
  }
  v = RemoveQuotes(v);
  // Text after the closing quote of a quoted value is dropped.
  const qsizetype last = v.lastIndexOf(kQuote);
  if (last >= 0) v = v.left(last);
  return CueTrim(v);
}

void GetCueFileValue(const QString &s, QString &fileName, QString &fileType) {
  QString v = CueTrim(s);
  const int a = LastCharPos(v, kSemicolon);
  const int b = LastCharPos(v, kQuote);
  if (b < a) v = CueTrim(v.left(a - 1));
  if (b == -1) {
    const qsizetype first = v.indexOf(kSemicolon);
    if (first >= 0) v = CueTrim(v.left(first));
  }
  if (b > 0) {
    for (int i = 0; i < 150; ++i) {
      const int sc = LastCharPos(v, kSemicolon);
      if (sc <= b) break;
      v = CueTrim(v.left(sc - 1));
    }
  }
  // The type word follows the last blank when that lies after the closing quote.
  const int c = LastCharPos(v, QLatin1Char(' '));
  if (c > b) {
    fileType = v.mid(c);
    v = CueTrim(v.left(c - 1));
  } else {
    fileType.clear();
  }
  v = RemoveQuotes(v);
  const qsizetype last = v.lastIndexOf(kQuote);
  if (last >= 0) v = v.left(last);
  fileName = CueTrim(v);
}

bool IsCueSheetFileName(const QString &fileName) {
  return fileName.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive);
}

const QStringList &CueImageExtensions() {
  static const QStringList list{
      QStringLiteral("APE"),  QStringLiteral("FLAC"), QStringLiteral("WV"),  QStringLiteral("WAV"),
      QStringLiteral("TTA"),  QStringLiteral("TAK"),  QStringLiteral("OFR"), QStringLiteral("M4A"),
      QStringLiteral("AIFF"), QStringLiteral("AIF"),  QStringLiteral("WMA"), QStringLiteral("SHN"),
      QStringLiteral("MPC"),  QStringLiteral("OGG"),  QStringLiteral("OGA"), QStringLiteral("OPUS"),
      QStringLiteral("MP3"),  QStringLiteral("MKA")};
  return list;
}

QString FindFileIgnoringCase(const QString &folder, const QString &fileName) {
  if (fileName.isEmpty()) return {};
  const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
  QString found;
  for (const QFileInfo &fi : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
    if (fi.fileName().compare(fileName, Qt::CaseInsensitive) != 0) continue;
    if (!found.isEmpty()) return {};  // more than one: no guess
    found = folder.isEmpty() ? fi.fileName() : JoinPath(folder, fi.fileName());
  }
  return found;
}

QString FindCueImageFile(const QString &folder, const QString &baseName) {
  if (baseName.isEmpty()) return {};
  const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
  // QDir::Files without QDir::System lists regular files (and links to them) only.
  const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
  QString found;
  for (const QFileInfo &fi : entries) {
    if (fi.completeBaseName().compare(baseName, Qt::CaseInsensitive) != 0) continue;
    if (!CueImageExtensions().contains(fi.suffix().toUpper())) continue;
    if (!found.isEmpty()) return {};  // more than one: no guess
    found = folder.isEmpty() ? fi.fileName() : JoinPath(folder, fi.fileName());
  }
  return found;
}

// ---------------------------------------------------------------------------------------
// TCUE

TCUE::TCUE() : Prefix(QStringLiteral("___")) { ClearAll(); }

TCUE::~TCUE() { ClearAll(); }

void TCUE::ClearAll() {
  Src.clear();
  slText.clear();
  DiscInfo = TDiscInfo();
  AudioFileLengths.clear();
  UsedCodePage.clear();
  FileChoices.clear();
  TooManyTracks = false;
}

bool TCUE::GetInfo() {
  ClearAll();
  Embedded = !CueFileName.isEmpty() && !IsCueSheetFileName(CueFileName);
  const QFileInfo fi(CueFileName);
  if (CueFileName.isEmpty() || !fi.isFile()) return false;
  QByteArray bytes;
  if (Embedded) {
    if (!ReadEmbeddedCueSheet(CueFileName, bytes)) return false;
  } else {
    if (fi.size() > MaxCueFileSize) return false;
    QFile f(CueFileName);
    if (!f.open(QIODevice::ReadOnly)) return false;
    bytes = f.read(MaxCueFileSize + 1);
    if (bytes.size() > MaxCueFileSize) return false;
  }
  return GetInfoFromBytes(bytes);
}

bool TCUE::GetInfoFromBytes(const QByteArray &bytes) {
  QByteArray used;
  const QString text =
      CodePage.isEmpty() ? DecodeText(bytes, &used) : DecodeTextAs(bytes, CodePage);
  if (!CodePage.isEmpty()) used = CodePage;
  const bool result = GetInfoFromText(text);
  UsedCodePage = used;
  return result;
}

QString TCUE::CompleteFileName(const QString &name) const {
  if (name.isEmpty()) return name;
  // Sheets made on Windows separate folders with backslashes.
  QString n = name;
  n.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (QDir::isAbsolutePath(n) || IsDrivePath(n) || CueFileName.isEmpty()) return n;
  // Relative names are relative to the sheet's folder, whatever the current folder is.
  const QString dir = NormalizeDir(QFileInfo(CueFileName).absolutePath());
  if (!n.contains(QLatin1Char('/'))) return JoinPath(dir, n);
  return QDir::cleanPath(JoinPath(dir, n));
}

bool TCUE::GetInfoFromText(const QString &text) {
  ClearAll();
  const QStringList lines = SplitLines(text);
  for (const QString &line : lines) Src += line + kCrLf;
  slText.reserve(lines.size());
  for (const QString &line : lines) slText.append(CueTrim(line));

  qsizetype firstTrack = slText.size();
  qsizetype trackLines = 0;
  for (qsizetype i = 0; i < slText.size(); ++i) {
    if (StartsWithKeyword(slText.at(i), kTrack)) {
      if (trackLines++ == 0) firstTrack = i;
    }
  }
  if (trackLines > MaxCueTracks) {
    TooManyTracks = true;
    return false;
  }

  // Header.
  DiscInfo.Text = CueTrim(slText.mid(0, firstTrack).join(kCrLf));
  static const struct {
    QLatin1String Keyword;
    QString TDiscInfo::*Field;
  } kHeaderValues[] = {
      {QLatin1String("TITLE"), &TDiscInfo::Title},
      {QLatin1String("PERFORMER"), &TDiscInfo::Performer},
      {QLatin1String("SONGWRITER"), &TDiscInfo::Songwriter},
      {QLatin1String("REM DISCID"), &TDiscInfo::Rem_DiscID},
      {QLatin1String("REM COMMENT"), &TDiscInfo::Rem_Comment},
      {QLatin1String("REM GENRE"), &TDiscInfo::Rem_Genre},
      {QLatin1String("REM DATE"), &TDiscInfo::Rem_Date},
      {QLatin1String("REM DISCNUMBER"), &TDiscInfo::Rem_DiscNumber},
      {QLatin1String("REM TOTALDISCS"), &TDiscInfo::Rem_TotalDiscs},
  };
  for (qsizetype i = 0; i < firstTrack; ++i) {
    const QString &line = slText.at(i);
    if (StartsWithKeyword(line, kFile)) {
      QString name;
      GetCueFileValue(Rest(line, kFile), name, DiscInfo.FileType);
      DiscInfo.FileName = CompleteFileName(name);
      continue;
    }
    for (const auto &hv : kHeaderValues) {
      if (StartsWithKeyword(line, hv.Keyword)) {
        DiscInfo.*hv.Field = GetCueValue(Rest(line, hv.Keyword));
        break;
      }
    }
  }

  // Tracks. A FILE line applies to the lines after it: each INDEX time is a position in the
  // file in effect at its line, and a track plays from the file of its start.
  QString currentFile = DiscInfo.FileName;
  QString currentType;  // only for FILE lines among the tracks
  for (qsizetype i = firstTrack; i < slText.size(); ++i) {
    const QString &line = slText.at(i);
    if (StartsWithKeyword(line, kTrack)) {
      TTrackInfo t;
      t.No = static_cast<int>(DiscInfo.Tracks.size()) + 1;
      t.FileName = currentFile;
      t.FileType = currentType;
      DiscInfo.Tracks.append(t);
      continue;
    }
    TTrackInfo &track = DiscInfo.Tracks.last();
    if (StartsWithKeyword(line, kFile)) {
      QString name;
      GetCueFileValue(Rest(line, kFile), name, currentType);
      currentFile = CompleteFileName(name);
      if (currentFile.isEmpty()) currentFile = DiscInfo.FileName;
    } else if (StartsWithKeyword(line, kPerformer)) {
      track.Performer = GetCueValue(Rest(line, kPerformer));
    } else if (StartsWithKeyword(line, kTitle)) {
      track.Title = GetCueValue(Rest(line, kTitle));
    } else if (StartsWithKeyword(line, kSongwriter)) {
      track.Songwriter = GetCueValue(Rest(line, kSongwriter));
    } else if (StartsWithKeyword(line, kIndex)) {
      TIndexInfo index;
      const QString s = Rest(line, kIndex);
      index.Text = s;
      qsizetype p = 0;
      while (p < s.size() && s.at(p).unicode() > 32) ++p;
      index.Number = ByteOf(s.left(p));
      if (p < s.size()) {
        const QString time = CueTrim(s.mid(p));
        index.MSF = StrToMsf(time);
        index.Valid = ReadCueTime(time, index.MSF);
        if (index.Valid) {
          index.Ms = static_cast<qint32>(MsfToMs(index.MSF));
          index.Frames = MsfToFrames(index.MSF);
        }
      }
      index.FileName = currentFile;
      index.FileType = currentType;
      track.Indexes.append(index);
    }
  }
  // A track plays from the file of its start.
  for (TTrackInfo &t : DiscInfo.Tracks) {
    if (const TIndexInfo *start = StartIndexOf(t)) {
      t.FileName = start->FileName;
      t.FileType = start->FileType;
    }
  }
  DiscInfo.TrackCount = static_cast<int>(DiscInfo.Tracks.size());
  ChooseAudioFiles();
  if (DiscInfo.TrackCount == 0) return false;

  for (TTrackInfo &t : DiscInfo.Tracks) {
    if (t.FileName.isEmpty()) t.FileName = DiscInfo.FileName;
    if (t.Performer.isEmpty()) t.Performer = DiscInfo.Performer;
    if (t.Songwriter.isEmpty()) t.Songwriter = DiscInfo.Songwriter;
  }
  ProbeAudioFiles();
  CalcAllTrackTimes();
  return true;
}

void TCUE::ChooseAudioFiles() {
  QHash<QString, QString> taken;  // named -> taken
  if (Embedded) {
    // A sheet stored in an image describes that image, whatever its FILE lines say.
    taken.insert(DiscInfo.FileName, CueFileName);
    for (const TTrackInfo &t : DiscInfo.Tracks) {
      taken.insert(t.FileName, CueFileName);
      for (const TIndexInfo &ix : t.Indexes) taken.insert(ix.FileName, CueFileName);
    }
  } else {
    QStringList named;  // each file the sheet names, once, in sheet order
    auto add = [&named](const QString &f) {
      if (!f.isEmpty() && !named.contains(f)) named.append(f);
    };
    add(DiscInfo.FileName);
    for (const TTrackInfo &t : DiscInfo.Tracks) {
      add(t.FileName);
      for (const TIndexInfo &ix : t.Indexes) add(ix.FileName);
    }
    const QString sheetFolder =
        CueFileName.isEmpty() ? QString() : NormalizeDir(QFileInfo(CueFileName).absolutePath());
    for (const QString &f : named) {
      if (QFileInfo::exists(f)) continue;
      // Sheets made on Windows differ in letter case from the file or name a folder of the
      // ripping machine ("C:\Rip\disc.wav"); rippers name the image they wrote (disc.wav)
      // and users compress it afterwards (disc.flac). The name itself comes first.
      const QString name = f.mid(f.lastIndexOf(QLatin1Char('/')) + 1);
      QString found = FindFileIgnoringCase(FolderOf(f), name);
      if (found.isEmpty() && !sheetFolder.isEmpty() && FolderOf(f) != sheetFolder)
        found = FindFileIgnoringCase(sheetFolder, name);
      const QString base = BaseNameOf(f);
      if (found.isEmpty()) found = FindCueImageFile(FolderOf(f), base);
      if (found.isEmpty() && !sheetFolder.isEmpty() && FolderOf(f) != sheetFolder)
        found = FindCueImageFile(sheetFolder, base);
      // A sheet of one image beside an image of its own name ("Album.cue", "Album.ape").
      if (found.isEmpty() && named.size() == 1 && !sheetFolder.isEmpty())
        found = FindCueImageFile(sheetFolder, BaseNameOf(CueFileName));
      if (found.isEmpty()) continue;
      taken.insert(f, found);
      FileChoices.append({f, found});
    }
  }
  // One file named in several ways ("disc.wav" and "./Disc.wav", a path through a link) is
  // one file: its tracks continue each other. Every spelling becomes the first one.
  QList<std::pair<platform::TFileId, QString>> ids;
  auto unify = [&](const QString &f) {
    const QString chosen = taken.value(f, f);
    platform::TFileId id;
    if (f.isEmpty() || !platform::FileIdOf(chosen, id)) return;
    for (const auto &[known, first] : ids) {
      if (known == id) {
        if (first != chosen) taken.insert(f, first);
        return;
      }
    }
    ids.append({id, chosen});
  };
  unify(DiscInfo.FileName);
  for (const TTrackInfo &t : DiscInfo.Tracks) {
    unify(t.FileName);
    for (const TIndexInfo &ix : t.Indexes) unify(ix.FileName);
  }
  if (taken.isEmpty()) return;
  auto replace = [&taken](QString &f) { f = taken.value(f, f); };
  replace(DiscInfo.FileName);
  for (TTrackInfo &t : DiscInfo.Tracks) {
    replace(t.FileName);
    for (TIndexInfo &ix : t.Indexes) replace(ix.FileName);
  }
}

void TCUE::ProbeAudioFiles() {
  QStringList files;  // the tracks' files, each once, in sheet order
  QSet<QString> seen;
  for (const TTrackInfo &t : DiscInfo.Tracks) {
    if (t.FileName.isEmpty() || seen.contains(t.FileName)) continue;
    seen.insert(t.FileName);
    files.append(t.FileName);
  }
  QHash<QString, QString> texts;
  if (Probe) {
    for (const QString &f : files) {
      if (!QFileInfo(f).isFile()) continue;
      TCueAudioLength len;
      if (!Probe(f, len) || !std::isfinite(len.DurationMs) || len.DurationMs <= 0) continue;
      const double clamped = std::min(len.DurationMs, double(std::numeric_limits<qint32>::max()));
      AudioFileLengths.insert(f, RoundHalfEven(clamped));
      texts.insert(f, len.DurationStr);
    }
  }
  if (files.size() == 1) {
    DiscInfo.DurationMs = ClampToInt32(AudioFileLengths.value(files.first(), 0));
    DiscInfo.DurationSecStr = texts.value(files.first());
  } else if (files.size() > 1) {
    qint64 total = 0;
    for (const QString &f : files) {
      if (!AudioFileLengths.contains(f)) return;  // the total is unknown
      total += AudioFileLengths.value(f);
    }
    DiscInfo.DurationMs = ClampToInt32(total);
    DiscInfo.DurationSecStr = MsToTimeStr(DiscInfo.DurationMs).chopped(1);  // as ffmpeg prints
  }
}

const TIndexInfo *StartIndexOf(const TTrackInfo &track) {
  if (track.Indexes.isEmpty()) return nullptr;
  const TIndexInfo *aboveZero = nullptr;
  for (const TIndexInfo &ix : track.Indexes) {
    if (ix.Number == 1) return &ix;
    if (ix.Number > 1 && !aboveZero) aboveZero = &ix;
  }
  return aboveZero ? aboveZero : &track.Indexes.first();
}

const TIndexInfo *PregapIndexOf(const TTrackInfo &track) {
  const TIndexInfo *start = StartIndexOf(track);
  if (!start || !start->Valid) return nullptr;
  for (const TIndexInfo &ix : track.Indexes) {
    if (&ix == start || ix.Number != 0 || !ix.Valid) continue;
    if (ix.FileName != start->FileName || ix.Frames <= start->Frames) return &ix;
  }
  return nullptr;
}

namespace {

// The first INDEX of a track with a valid time.
const TIndexInfo *FirstValidIndex(const TTrackInfo &t) {
  for (const TIndexInfo &ix : t.Indexes)
    if (ix.Valid) return &ix;
  return nullptr;
}

// The start of a track when it has a valid time.
const TIndexInfo *ValidStart(const TTrackInfo &t) {
  const TIndexInfo *start = StartIndexOf(t);
  return start && start->Valid ? start : nullptr;
}

// Where the audio of a track begins when pregaps belong to no track: its pregap, else its
// start.
const TIndexInfo *FirstAudioIndex(const TTrackInfo &t) {
  const TIndexInfo *gap = PregapIndexOf(t);
  return gap ? gap : ValidStart(t);
}

// Start, end and duration fields from a cut; an unknown end leaves them empty.
void SetTrackTimes(TTrackInfo &track, qint64 startMs, qint64 startFrames, bool endKnown,
                   qint64 endMs, qint64 endFrames) {
  const qint32 start = ClampToInt32(startMs);
  track.TrackStartMs = start;
  track.TrackStartSecMs = MsToSecStr(start, 4);
  track.TrackStartTimeStr = MsToTimeStr(start);
  track.StartFrames = startFrames;
  if (!endKnown || endMs <= startMs) return;
  const qint32 e = ClampToInt32(endMs);
  track.TrackEndMs = e;
  track.TrackEndSecMs = MsToSecStr(e, 4);
  track.TrackEndTimeStr = MsToTimeStr(e);
  track.DurationMsSec = e - start;
  track.DurationSecStr = MsToSecStr(e - start, 4);
  track.DurationTimeStr = MsToTimeStr(e - start);
  track.EndFrames = endFrames;
}

}  // namespace

const TIndexInfo *TCUE::CutStartIndex(const TTrackInfo &track) const {
  const TIndexInfo *start = ValidStart(track);
  if (!start) return nullptr;
  if (Gaps != TCueGaps::StartOfTrack || (track.No == 1 && ExtractHiddenTrack)) return start;
  // A pregap in another file (the end of the previous track's file) cannot open this track;
  // the previous track ends with its file and so takes it.
  const TIndexInfo *gap = PregapIndexOf(track);
  return gap && gap->FileName == start->FileName ? gap : start;
}

bool TCUE::CalcTrackTimes(TTrackInfo &track) {
  if (track.No < 1 || track.No > DiscInfo.TrackCount) return false;
  track.TrackStartMs = track.TrackEndMs = track.DurationMsSec = 0;
  track.StartFrames = track.EndFrames = -1;
  track.TrackStartSecMs.clear();
  track.TrackStartTimeStr.clear();
  track.TrackEndSecMs.clear();
  track.TrackEndTimeStr.clear();
  track.DurationSecStr.clear();
  track.DurationTimeStr.clear();
  track.Problem = TCueTrackProblem();
  TCueTrackProblem &problem = track.Problem;
  auto report = [&problem](TCueProblemKind kind, qint64 ms = 0, qint64 otherMs = 0,
                           const QString &indexText = QString()) {
    if (problem.Kind != TCueProblemKind::None) return;  // the first one found is told
    problem.Kind = kind;
    problem.Ms = ms;
    problem.OtherMs = otherMs;
    problem.IndexText = indexText;
  };

  // A track without INDEX lines has no position: it gets no times.
  if (track.Indexes.isEmpty()) {
    report(TCueProblemKind::NoIndex);
    return true;
  }
  const TIndexInfo *previous = nullptr;
  for (const TIndexInfo &ix : track.Indexes) {
    if (!ix.Valid) {
      report(TCueProblemKind::BadTime, 0, 0, ix.Text);
      continue;
    }
    if (previous && previous->FileName == ix.FileName && ix.Ms < previous->Ms)
      report(TCueProblemKind::IndexOrder, 0, 0, ix.Text);
    previous = &ix;
  }

  // The track's own start (its INDEX 01) is what the checks are about; the cut may begin
  // earlier, at its pregap.
  const TIndexInfo *startPtr = ValidStart(track);
  if (!startPtr) return true;  // its bad time is reported above
  const TIndexInfo &startIndex = *startPtr;
  const qint32 start = startIndex.Ms;
  const TIndexInfo &cutStart = *CutStartIndex(track);

  for (int j = track.No - 2; j >= 0; --j) {
    const TIndexInfo *before = ValidStart(DiscInfo.Tracks.at(j));
    if (!before) continue;
    if (before->FileName == startIndex.FileName && start < before->Ms)
      report(TCueProblemKind::StartOrder, start, before->Ms);
    break;
  }
  const bool lengthKnown = AudioFileLengths.contains(startIndex.FileName);
  const qint64 length = AudioFileLengths.value(startIndex.FileName, 0);
  if (lengthKnown && start >= length) report(TCueProblemKind::PastEnd, start, length);

  // The track ends where the next track with a position begins, when that lies in the same
  // file: at its first INDEX when pregaps are left out (so a pregap belongs to no track),
  // otherwise where its cut begins. Else it ends with its own file, when its length is known.
  bool known = false;
  qint64 end = 0;
  qint64 endFrames = -1;
  const TIndexInfo *next = nullptr;
  for (int j = track.No; j < DiscInfo.TrackCount && !next; ++j) {
    const TTrackInfo &t = DiscInfo.Tracks.at(j);
    next = Gaps != TCueGaps::LeaveOut ? CutStartIndex(t) : FirstAudioIndex(t);
    // A track without a usable start still bounds the one above it.
    if (!next) next = FirstValidIndex(t);
  }
  if (next && next->FileName == startIndex.FileName) {
    end = next->Ms;
    endFrames = next->Frames;
    known = true;
    if (end <= start) report(TCueProblemKind::Empty, start, end);
    // A next track past the end of the audio is reported there; this one ends with the file.
    if (lengthKnown && end > length) {
      end = length;
      endFrames = -1;
    }
  } else if (lengthKnown) {
    end = length;
    known = true;
  }
  SetTrackTimes(track, cutStart.Ms, cutStart.Frames, known, end, endFrames);
  return true;
}

void TCUE::CalcAllTrackTimes() {
  for (TTrackInfo &t : DiscInfo.Tracks) CalcTrackTimes(t);

  // The audio before track 1's start: a track of its own when there is some.
  DiscInfo.HasHiddenTrack = false;
  DiscInfo.HiddenTrack = TTrackInfo();
  if (DiscInfo.Tracks.isEmpty()) return;
  const TTrackInfo &first = DiscInfo.Tracks.constFirst();
  if (first.Problem.Kind != TCueProblemKind::None) return;
  const TIndexInfo *startPtr = ValidStart(first);
  if (!startPtr || startPtr->Frames <= 0) return;
  const TIndexInfo &start = *startPtr;
  TTrackInfo &h = DiscInfo.HiddenTrack;
  h.No = 0;
  h.FileName = start.FileName;
  h.FileType = first.FileType;
  h.Performer = DiscInfo.Performer;
  h.Songwriter = DiscInfo.Songwriter;
  SetTrackTimes(h, 0, 0, true, start.Ms, start.Frames);
  DiscInfo.HasHiddenTrack = true;
}

void TCUE::ApplyGaps(TCueGaps gaps, bool extractHiddenTrack) {
  Gaps = gaps;
  ExtractHiddenTrack = extractHiddenTrack;
  if (DiscInfo.TrackCount > 0) CalcAllTrackTimes();
}

QStringList TCUE::ReportLines() const {
  const QString separator(53, QLatin1Char('-'));
  QStringList r;
  r << QStringLiteral("FILE: ") + DiscInfo.FileName
    << QStringLiteral("FILE TYPE: ") + DiscInfo.FileType
    << QStringLiteral("PERFORMER: ") + DiscInfo.Performer
    << QStringLiteral("TITLE: ") + DiscInfo.Title
    << QStringLiteral("SONGWRITER: ") + DiscInfo.Songwriter
    << QStringLiteral("REM DISCID: ") + DiscInfo.Rem_DiscID
    << QStringLiteral("REM GENRE: ") + DiscInfo.Rem_Genre
    << QStringLiteral("REM DATE: ") + DiscInfo.Rem_Date
    << QStringLiteral("REM COMMENT: ") + DiscInfo.Rem_Comment
    << QStringLiteral("TRACKS: ") + QString::number(DiscInfo.TrackCount) << separator;
  for (const TTrackInfo &t : DiscInfo.Tracks) {
    r << QStringLiteral("TRACK ") + PadLeft(QString::number(t.No), 2, kZero)
      << QStringLiteral("  FILE: ") + t.FileName << QStringLiteral("  FILE TYPE: ") + t.FileType
      << QStringLiteral("  PERFORMER: ") + t.Performer << QStringLiteral("  TITLE: ") + t.Title
      << QStringLiteral("  SONGWRITER: ") + t.Songwriter;
    for (const TIndexInfo &ix : t.Indexes)
      r << QStringLiteral("    INDEX ") + PadLeft(QString::number(ix.Number), 2, kZero) +
               QStringLiteral(" MSF: ") + MsfToStr(ix.MSF) + QStringLiteral(" | ") +
               MsToSecStr(ix.Ms, 4) + QStringLiteral(" s | ") + QString::number(ix.Ms) +
               QStringLiteral(" ms");
    r << QStringLiteral("    START: ") + t.TrackStartTimeStr + QStringLiteral(" | ") +
             t.TrackStartSecMs + QStringLiteral(" s | ") + QString::number(t.TrackStartMs) +
             QStringLiteral(" ms")
      << QStringLiteral("    END: ") + t.TrackEndTimeStr + QStringLiteral(" | ") + t.TrackEndSecMs +
             QStringLiteral(" s | ") + QString::number(t.TrackEndMs) + QStringLiteral(" ms")
      << QStringLiteral("    DURATION: ") + t.DurationTimeStr + QStringLiteral(" | ") +
             t.DurationSecStr + QStringLiteral(" s | ") + QString::number(t.DurationMsSec) +
             QStringLiteral(" ms")
      << separator;
  }
  return r;
}

bool TCUE::SaveToTextFile(const QString &fileName) const {
  return WriteTextLines(fileName, ReportLines());
}

void TCUE::SaveBat(const QString &bat) const { Q_UNUSED(bat); }
