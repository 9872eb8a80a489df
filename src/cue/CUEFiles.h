#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "cue/CueUtils.h"

// The CUE sheet model and parser. A sheet names one or more audio files and a list of
// tracks with their start positions; TCUE reads it, learns the length of each audio file
// through a probe and works out every track's start, end and duration.

// A CUE time as written in the sheet; a frame is 1/75 second. Minutes are not limited to
// a byte: audio books run for many hours.
struct TMSF {
  int M = 0;
  int S = 0;
  int F = 0;
};

// One INDEX line of a track.
struct TIndexInfo {
  quint8 Number = 0;
  TMSF MSF;
  qint32 Ms = 0;      // 0 when the time is not valid
  qint64 Frames = 0;  // the same time in 1/75-s frames, exact; 0 when not valid
  // The audio file the time refers to: the file of the FILE line in effect at this INDEX,
  // and that line's type word when it stands among the tracks.
  QString FileName;
  QString FileType;
  // The rest of the line as written ("01 03:25:37") and whether it holds a valid time.
  QString Text;
  bool Valid = false;
};

// Why a track cannot be cut from its audio file as the sheet describes it.
enum class TCueProblemKind {
  None,
  NoIndex,     // no INDEX line: no position at all
  BadTime,     // an INDEX time that is not mm:ss:ff with seconds < 60 and frames < 75
  IndexOrder,  // an INDEX time before the one above it in the same track
  StartOrder,  // the track starts before the track above it
  PastEnd,     // the track starts at or after the end of its audio file
  Empty,       // the next track starts where this one starts, or before
};

struct TCueTrackProblem {
  TCueProblemKind Kind = TCueProblemKind::None;
  QString IndexText;   // BadTime, IndexOrder: the INDEX line concerned, as written
  qint64 Ms = 0;       // StartOrder, PastEnd, Empty: the track's start
  qint64 OtherMs = 0;  // the start above it, the audio file's length, the next start
};

// One track. Times are positions in the track's own audio file, in milliseconds; the
// texts are empty where a time is unknown. A track starts at its INDEX 01 (INDEX 02 to 99
// mark places inside it); INDEX 00 marks where its pregap begins. A track without INDEX 01
// starts at its first INDEX above 00, and one with nothing but INDEX 00 there.
struct TTrackInfo {
  QString FileName;
  // Type word of the FILE line that gave the track its file when that line stands among
  // the tracks; empty when the track plays from the file named before the first track.
  QString FileType;
  QString Performer;
  QString Title;
  QString Songwriter;
  QString Text;
  qint32 DurationMsSec = 0;
  QString DurationSecStr;
  QString DurationTimeStr;
  qint32 TrackStartMs = 0;
  QString TrackStartSecMs;
  QString TrackStartTimeStr;
  qint32 TrackEndMs = 0;
  QString TrackEndSecMs;
  QString TrackEndTimeStr;
  QList<TIndexInfo> Indexes;
  // Ordinal among the TRACK lines, from 1; the number written on the line is not used. The
  // audio before track 1 (DiscInfo.HiddenTrack) is number 0.
  int No = 0;
  // The cut to the frame: start and end in 1/75-s frames of the audio file; EndFrames is -1
  // when the track runs to the end of its file (or its end is unknown). -1 start: no times.
  // The millisecond fields above are these rounded.
  qint64 StartFrames = -1;
  qint64 EndFrames = -1;
  // Set when the track's times are unusable: such a track is marked on the CUE page and
  // fails with this reason when converted, while the other tracks convert.
  TCueTrackProblem Problem;
};

struct TDiscInfo {
  // The last FILE line before the first TRACK line.
  QString FileName;
  QString FileType;
  QString Performer;
  QString Title;
  QString Songwriter;
  // Every line before the first TRACK line, trimmed, joined with CR LF.
  QString Text;
  QString Rem_Genre;
  QString Rem_Date;
  QString Rem_DiscID;
  QString Rem_Comment;
  // The disc's place in a set of discs, as EAC and other rippers write it.
  QString Rem_DiscNumber;
  QString Rem_TotalDiscs;
  // Length of the audio in milliseconds (0 when unknown) and as the probe printed it. For
  // a sheet whose tracks play from several files, the total of those files.
  qint32 DurationMs = 0;
  QString DurationSecStr;
  QList<TTrackInfo> Tracks;
  int TrackCount = 0;
  // The audio before track 1 starts (hidden track one audio) as track number 0: set when
  // the first track starts after 00:00:00 of its file; it is not one of Tracks.
  bool HasHiddenTrack = false;
  TTrackInfo HiddenTrack;
};

// What becomes of a track's pregap, the audio between its INDEX 00 and its start (INDEX 01).
enum class TCueGaps {
  LeaveOut = 0,          // in no file (the tracks end where the next one's pregap begins)
  AppendToPrevious = 1,  // at the end of the track before: the tracks joined give the image
  StartOfTrack = 2,      // at the start of the track itself
};

// What the probe learned about one audio file.
struct TCueAudioLength {
  double DurationMs = 0;  // 0 or less: unknown
  QString DurationStr;    // as the probe printed it, "hh:mm:ss.xx"
};

// Learns the length of an existing audio file; false when it cannot.
using TCueProbeFunction = std::function<bool(const QString &audioFile, TCueAudioLength &length)>;

// An audio file the sheet names that does not exist, and the file taken in its place.
struct TCueFileChoice {
  QString Named;
  QString Taken;
};

// A parsed CUE sheet.
class TCUE {
 public:
  TCUE();
  ~TCUE();

  // The whole text of the sheet as read (lines joined with CR LF, a CR LF after each).
  QString Src;
  // Path of the sheet; set it before GetInfo. Relative audio file names are taken from
  // its folder.
  QString CueFileName;
  // The sheet's lines, each trimmed.
  QStringList slText;
  TDiscInfo DiscInfo;
  QString Prefix;
  // Probes the audio files; unset means every length is unknown. Each file is probed once
  // per GetInfo.
  TCueProbeFunction Probe;
  // Lengths learned by the last GetInfo, by audio file name (only files the probe knew).
  QHash<QString, qint64> AudioFileLengths;
  // The code page to read a sheet without byte-order mark in (an iconv name); empty: the
  // detected one. UsedCodePage tells which one the last read used.
  QByteArray CodePage;
  QByteArray UsedCodePage;
  // The sheet is the one stored inside the audio file CueFileName (an APE or WavPack
  // "Cuesheet" item, a FLAC "CUESHEET" comment); every FILE line then means that file.
  // GetInfo sets it from the file's extension; GetInfoFromBytes/Text take it as it is.
  bool Embedded = false;
  // The sheet lists more than MaxCueTracks tracks: it was not read (no tracks).
  bool TooManyTracks = false;
  // Files named by the sheet that do not exist and the files taken in their place.
  QList<TCueFileChoice> FileChoices;
  // Where the pregaps go, and whether the audio before track 1 is a track of its own (then
  // track 1 never takes it as its pregap). Read by GetInfo; ApplyGaps changes them.
  TCueGaps Gaps = TCueGaps::LeaveOut;
  bool ExtractHiddenTrack = false;

  // Empties everything the sheet filled; CueFileName, CodePage, Embedded, Prefix and Probe
  // stay.
  void ClearAll();
  // Reads the sheet at CueFileName (a .cue file, or an audio file that carries a sheet).
  // True when it was read and has at least one track.
  bool GetInfo();
  // The same for the sheet's bytes (decoded like a file) or its text.
  bool GetInfoFromBytes(const QByteArray &bytes);
  bool GetInfoFromText(const QString &text);

  // Sets Gaps and ExtractHiddenTrack and works the track times out again (no new read).
  void ApplyGaps(TCueGaps gaps, bool extractHiddenTrack);

  // The text report of the current contents, one entry per line.
  QStringList ReportLines() const;
  // Writes the report (UTF-8, CR LF); false when the file cannot be written.
  bool SaveToTextFile(const QString &fileName) const;
  // Writes nothing: the sheet has no script form.
  void SaveBat(const QString &bat) const;

 private:
  const TIndexInfo *CutStartIndex(const TTrackInfo &track) const;
  bool CalcTrackTimes(TTrackInfo &track);
  void CalcAllTrackTimes();
  void ProbeAudioFiles();
  void ChooseAudioFiles();
  QString CompleteFileName(const QString &name) const;
};

// The INDEX a track starts at: its INDEX 01; without one its first INDEX above 00; without
// that its first INDEX (a track with nothing but INDEX 00). Null when it has no INDEX line.
const TIndexInfo *StartIndexOf(const TTrackInfo &track);
// The INDEX 00 where the track's pregap begins: one with a valid time that lies before the
// start in the same file, or in the file before (a gap kept at the end of the previous
// track's file). Null when the track has none.
const TIndexInfo *PregapIndexOf(const TTrackInfo &track);

// Sheets larger than this are not read: no real sheet comes near it, and a wrongly
// chosen disc image must not be loaded into memory as text.
constexpr qint64 MaxCueFileSize = 16 * 1024 * 1024;

// A disc holds at most 99 tracks; a sheet of several discs or files may list more, but one
// of thousands is no sheet Velmora can show or split track by track: it is refused.
constexpr qsizetype MaxCueTracks = 999;

// Removes leading and trailing characters with codes up to 32.
QString CueTrim(const QString &s);

// "mm:ss:ff", each part padded with "0" to 2 characters.
QString MsfToStr(const TMSF &msf);
// The largest minutes of a CUE time whose milliseconds still fit a signed 32-bit integer.
constexpr int MaxCueMinutes = 35790;

// F / 75 seconds in milliseconds, rounded to the nearest.
qint64 FramesToMs(qint64 f);
qint64 MinutesToMs(qint64 m);
qint64 MsfToMs(const TMSF &msf);
// The frames of a CUE time: (M * 60 + S) * 75 + F.
qint64 MsfToFrames(const TMSF &msf);
// A frame count as ffmpeg takes a time to the microsecond (frames / 75 s, rounded to the
// nearest microsecond, which lands on the frame's sample at every usual sampling rate):
// "hh:mm:ss.uuuuuu", "00:03:25.493333" for 03:25:37.
QString FramesToTimeStrUs(qint64 frames);
// The start and the length ffmpeg gets for a track, exact to the frame (FramesToTimeStrUs of
// its cut). The length is empty when the track runs to the end of its file (a probed file
// length is rounded); both are empty when the track has no times.
QString TrackExactStart(const TTrackInfo &t);
QString TrackExactDuration(const TTrackInfo &t);
// "03:25:37" gives 3, 25, 37; parts that are not integers are 0.
TMSF StrToMsf(const QString &s);
// Strict form: exactly three ":"-separated parts of digits, seconds below 60, frames below
// 75, minutes up to MaxCueMinutes. False (msf unchanged) otherwise.
bool ReadCueTime(const QString &s, TMSF &msf);
// Drops one double quote at the start, then one at the end.
QString RemoveQuotes(const QString &s);
// 1-based position of the last `c` in `s`; -1 when there is none.
int LastCharPos(const QString &s, QChar c);
// The value of a command from the rest of its line: quotes removed; an unquoted value
// ends at its first ";", a quoted one keeps the ";" inside its quotes.
QString GetCueValue(const QString &s);
// The file name and type word of a FILE line from the rest of the line.
void GetCueFileValue(const QString &s, QString &fileName, QString &fileType);

// True for a file name with the extension ".cue" (any case): a sheet of its own; any other
// file is an audio file that may carry its sheet inside.
bool IsCueSheetFileName(const QString &fileName);

// Extensions (upper case, without dot) of audio files a disc image comes in.
const QStringList &CueImageExtensions();

// The one regular file in `folder` named `fileName`, letter case aside; empty when there is
// none or more than one.
QString FindFileIgnoringCase(const QString &folder, const QString &fileName);

// The one regular file in `folder` whose base name is `baseName` (letter case aside) and
// whose extension is one of CueImageExtensions(); empty when there is none or more than one.
QString FindCueImageFile(const QString &folder, const QString &baseName);
