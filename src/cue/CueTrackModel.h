#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "cue/CUEFiles.h"
#include "cue/CuePage.h"
#include "tags/TagTransfer.h"

// The tracks of an opened CUE sheet as the user sees and edits them: the parsed sheet, the
// choices of what becomes of the gaps and of the audio before track 1, the disc fields and
// every track's texts with the user's edits and check marks. The CUE page's track list and
// the track editor show it; planning and converting read it.

// The disc fields of the page (all may be edited).
struct TCueDiscFields {
  QString AudioFile;
  QString Performer;
  QString Title;
  QString Songwriter;
  QString Genre;
  QString Date;
  QString DiscID;
  QString Comment;
  bool operator==(const TCueDiscFields &) const = default;
};

// The texts of a track the track editor changes.
struct TCueTrackTexts {
  QString No;
  QString Title;
  QString Performer;
  QString AudioFile;
  QString Start;
  QString Duration;
  bool operator==(const TCueTrackTexts &) const = default;
};

// One track of the list.
struct TCueTrack {
  int SheetNo = 0;  // the track's number in the sheet (0: the audio before track 1)
  QString No;       // the number names and tags use; the editor may change it
  QString Title;
  QString Performer;
  QString Start;     // "hh:mm:ss.zzz", as ffmpeg gets it unless exact times are known
  QString End;       // shown only
  QString Duration;  // empty: to the end of the audio file
  QString AudioFile;
  // The cut to the 1/75-s frame (FramesToTimeStrUs) and the texts Start and Duration were
  // filled with: while they still show those texts, ffmpeg gets the exact times.
  bool HasExactTimes = false;
  QString ExactStartText;
  QString ExactDurationText;
  QString FilledStart;
  QString FilledDuration;
  // The cut in CD frames (1/75 s) of its audio file; CutEndFrames -1: to the end of the file.
  qint64 CutStartFrames = -1;
  qint64 CutEndFrames = -1;
  // Why the sheet's times of this track are unusable (Kind None when they are fine), and
  // that in the texts in force now.
  TCueTrackProblem Problem;
  QString ProblemText() const;
  bool Checked = true;

  std::optional<QString> ExactStart() const;
  std::optional<QString> ExactDuration() const;
  // ffmpeg gets the exact cut (no time typed by hand): the track's samples are those of its
  // audio file between CutStartFrames and CutEndFrames.
  bool CutIsExact() const { return ExactStart().has_value() && ExactDuration().has_value(); }
  TCueTrackTexts Texts() const;
};

class TCueTrackModel : public QObject {
  Q_OBJECT
 public:
  explicit TCueTrackModel(QObject *parent = nullptr);
  ~TCueTrackModel() override;

  // Opens a sheet: a .cue file, or an audio file that carries its sheet. A bare file name
  // is taken from the program's folder. `codePage` reads a sheet without byte-order mark
  // (empty: detected); `probe` learns the lengths of the audio files. Every track is checked.
  void Open(const QString &fileName, const QByteArray &codePage, TCueGaps gaps, bool hiddenTrack,
            const TCueProbeFunction &probe);
  // The same sheet read again in another code page; the tracks keep their check marks.
  void Reread(const QByteArray &codePage, const TCueProbeFunction &probe);
  // No sheet, no tracks, empty disc fields.
  void Clear();
  // New choices for the gaps and the hidden track: the times are worked out again. The
  // tracks keep their check marks and edited texts; the track 0 row comes or goes.
  void ApplyGaps(TCueGaps gaps, bool hiddenTrack);

  const TCUE &Sheet() const { return *fCue; }
  // The sheet's path ("" when none was opened).
  QString SheetFile() const { return fSheetFile; }
  // The file named was an audio file and holds no sheet.
  bool NoEmbeddedSheet() const;
  // The sheet lists more tracks than Velmora reads (MaxCueTracks): it was refused.
  bool TooManyTracks() const { return fCue && fCue->TooManyTracks; }
  // Where the sheet came from and which audio files were taken for missing ones.
  QStringList Notes() const;
  // The track count and the audio length as the page shows them.
  QString TrackCountText() const;
  QString DurationText() const;

  const TCueDiscFields &Disc() const { return fDisc; }
  void SetDisc(const TCueDiscFields &disc);

  int Count() const { return static_cast<int>(fTracks.size()); }
  const QList<TCueTrack> &Tracks() const { return fTracks; }
  const TCueTrack &Track(int i) const { return fTracks.at(i); }
  // Replaces the tracks as they are given.
  void SetTracks(const QList<TCueTrack> &tracks);
  // The track editor's texts, used as typed: times typed by hand take the place of the
  // sheet's, so the track's problem mark goes when they change.
  void SetTrackTexts(int i, const TCueTrackTexts &texts);
  void SetChecked(int i, bool checked);
  int CheckedCount() const;

  // What a track's output name and tag are made of, from its texts and the disc fields.
  TCueOutNameInfo NameInfo(int i) const;
  TCueTagTexts TagTexts(int i) const;
  // The cover image beside the sheet (cover/folder/front .jpg/.png); empty when none.
  QString CoverFile() const;

 Q_SIGNALS:
  // A sheet was opened or cleared, or the rows came or went: everything anew.
  void reset();
  // The texts, times or check mark of one track changed.
  void trackChanged(int i);
  void discChanged();

 private:
  TCueTrack MakeTrack(const TTrackInfo &t) const;
  static void SetTimes(TCueTrack &track, const TTrackInfo &t);
  std::unique_ptr<TCUE> fCue;
  QString fSheetFile;
  TCueDiscFields fDisc;
  QList<TCueTrack> fTracks;
};

// Why a sheet of more than MaxCueTracks tracks is refused, in the current language.
QString CueTooManyTracksText();
