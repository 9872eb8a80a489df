#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "conversion/ConversionJob.h"
#include "conversion/OutputCheck.h"
#include "cue/AccurateRip.h"
#include "cue/CUEFiles.h"
#include "cue/RipLog.h"
#include "media/AudioFileFacts.h"
#include "media/PcmChecksumJob.h"

class TFetcher;

// The proof of a CUE split: each track the run writes is compared with the image it was
// cut from before it is placed, and the image itself with the rip log beside its sheet and,
// when allowed, with the AccurateRip database.
//
// The image is decoded once, by one ffmpeg that runs beside the track conversions (it is one
// of the run's children), and the checksums of every track's stretch are computed from that
// one stream: as the tracks were cut (for the proof), as the disc's table of contents lays
// them out (AccurateRip) and as the rip log's gap handling does (its CRCs). A track is judged
// as soon as the stream has passed its end. The outputs are not decoded where they carry the
// proof themselves: a WAV file's data chunk is read (its length and CRC), a FLAC file keeps
// its sample count and the MD5 of its samples, an MP3 file's LAME header its length; other
// outputs, and a FLAC file without MD5, are decoded.
//
// Lossless outputs must hold the image's very samples (same length and CRC or MD5) when
// nothing changed them on the way (same rate, 16-bit stereo, no volume change); otherwise,
// and for lossy outputs, the length is compared at the output's own rate. Length is exact
// at the image's rate and allowed two samples of rounding where the rate was converted.
//
// The rip-log and AccurateRip verdicts are notes: per track (trackNote, for the CUE list)
// and as entries of the log (note); they fail nothing. With StopOnLogMismatch every track
// waits until the whole image is decoded, and a difference from the log asks the run to
// stop (stopRequested) before any track is placed.
class TSplitProof : public TOutputCheck {
  Q_OBJECT
 public:
  struct TOptions {
    QString FFmpeg;
    bool RipLog = true;  // compare with the rip log beside the sheet
    bool StopOnLogMismatch = false;
    // AccurateRip: looked up through Fetcher (none: nothing is tried).
    bool AccurateRip = false;
    TFetcher *Fetcher = nullptr;
    QString ArBase = QString::fromLatin1(kArDatabaseBase);
    int ArTimeoutMs = kArLookupTimeoutMs;
  };
  // A row of the CUE list: its index, and the track of the sheet it shows (0: the audio
  // before track 1).
  struct TRow {
    int RowIndex = -1;
    int SheetNo = 0;
  };

  // `jobs`: the run's jobs (indexes as the engine's); `sheet`: the sheet they come from and
  // its file; `rows`: every row of the CUE list, for the per-track notes.
  TSplitProof(const TOptions &options, const QList<TConversionJob> &jobs, const TCUE &sheet,
              const QString &sheetFile, const QList<TRow> &rows, QObject *parent = nullptr);
  ~TSplitProof() override;

  // Starts the decode of the image (with the first track conversions).
  void Start();
  // Its work is done: every decode has ended and the AccurateRip answer (if asked) is in.
  bool Finished() const;

  int RunningChildren() const override;
  void OutputWritten(int job, const QString &file) override;
  bool CanJudge(int job) const override;
  TOutputVerdict Judge(int job, const QString &file) override;
  void Abort() override;

 Q_SIGNALS:
  // An entry for the log (a note: it fails nothing).
  void note(const QString &text);
  // The notes of a row of the CUE list changed: "matches the rip log; AccurateRip: ...".
  void trackNote(int rowIndex, const QString &text);
  // StopOnLogMismatch: the image differs from its rip log; `reason` says so.
  void stopRequested(const QString &reason);
  // Finished() became true.
  void finished();

 private:
  struct TDecode;
  struct TOutput;
  void PlanDecodes();
  void StartNextDecode();
  void DecodeEnded(TDecode &d);
  void StartNextOutputDecode();
  void CheckDisc(const TDecode &d);
  void ArAnswered(const TArLookupResult &answer);
  void ShowRowNotes();
  void EndIfDone();
  TOutputVerdict Verdict(int job) const;
  const TDecode *DecodeOf(int job) const;
  // The running decode `d` has passed the end of its stretch `range`.
  bool PassedWhileRunning(const TDecode &d, int range) const;

  TOptions fOptions;
  QList<TConversionJob> fJobs;
  TCUE fSheet;
  QString fSheetFile;
  QList<TRow> fRows;
  std::vector<std::unique_ptr<TDecode>> fDecodes;
  int fNextDecode = 0;
  std::unique_ptr<TPcmChecksumJob> fRunning;  // the decode that runs now
  TDecode *fRunningDecode = nullptr;
  std::vector<std::unique_ptr<TOutput>> fOutputs;  // per job
  std::unique_ptr<TPcmChecksumJob> fOutputDecode;  // a decode of an output
  int fOutputDecodeJob = -1;
  // The rip log and what it and AccurateRip say of the disc's tracks (by sheet number - 1).
  QString fLogFile;
  std::optional<TRipLog> fLog;
  bool fDiscChecked = false;  // the image's decode has ended and the disc checks are done
  QList<TLogTrackVerdict> fLogVerdicts;
  QList<TArTrackVerdict> fArVerdicts;
  bool fArPending = false;
  bool fAborted = false;
  bool fFinishedSent = false;
};

// The expected length of an output at its own rate `outputRate` from a stretch of
// `samples` at the rate `decodedRate`, and how far off it may be (rounding where the rate
// was converted).
qint64 ExpectedSamplesAt(qint64 samples, int decodedRate, int outputRate, int *tolerance = nullptr);
