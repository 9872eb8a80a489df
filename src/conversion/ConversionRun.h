#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "conversion/ConversionEngine.h"
#include "conversion/EncodingParams.h"
#include "conversion/JobPlanner.h"
#include "conversion/SplitProof.h"
#include "cue/AccurateRip.h"
#include "settings/AppParams.h"

class TCueTrackModel;
class TFetcher;

// One conversion run, from its checks to its exit status: whether ffmpeg is there and the
// output folder can be made, the plan, the engine run (or, in script mode, the script), the
// error log, the counters, the playlist of a CUE run and what the program does afterwards.
// Windows and the command-line program only observe it through its signals; what it has to
// tell the user goes through a TRunUser. Core code: no window.

// Whoever started a run hears its messages: the main window shows a message box, the
// command-line program prints them to standard error.
class TRunUser {
 public:
  virtual ~TRunUser() = default;
  virtual void Warn(const QString &text) = 0;
};

// What a CUE split proves besides converting: every track against the image (and the image
// against its rip log), the image against the AccurateRip database, and whether a difference
// from the rip log stops the split.
struct TVerifyOptions {
  bool Proof = false;
  bool AccurateRip = false;
  bool StopOnLogMismatch = false;
  TFetcher *Fetcher = nullptr;  // the network; none: AccurateRip is not looked up
  QString ArBase = QString::fromLatin1(kArDatabaseBase);
  int ArTimeoutMs = kArLookupTimeoutMs;
};

struct TRunOptions {
  // Script mode: the decisions of a run written as a shell script into ScriptFile; nothing
  // runs.
  bool ScriptOnly = false;
  // Only the plan is asked for (-PLAN): it names what a run makes when nothing fails.
  bool PlanOnly = false;
  QString ScriptFile;
  TRunParams Run;             // the command line's run parameters (-AUTOCLOSE, -SILENT ...)
  TPlanSettings Settings;     // encoder snapshot, naming, overwrite policy, file-name mask
  QString FFmpeg;             // the ffmpeg to run; empty when none was found
  int Parallel = 1;           // conversions at the same time
  bool SavePlaylist = false;  // a CUE run writes its M3U playlist ("Save M3U list")
  int AfterConversion = enc::acDoNothing;
  int AbortGraceMs = 1000;  // between "q" and the kill
  TVerifyOptions Verify;    // CUE runs
  // The progress window is shown: not in script mode, not in a command-line run with -SILENT.
  bool ShowsProgress() const { return !ScriptOnly && !(Run.bAutoConvert && Run.Silent >= 1); }
};

struct TRunResult {
  bool ReachedEnd = false;  // the rows were gone through (to the end or to an abort)
  // 0: every row converted, skipped or renamed; 1: a row failed, the run was aborted or
  // could not go on.
  int ExitStatus = 1;
  bool AbortSeen = false;    // an abort was asked for during the run
  bool AbortForced = false;  // a child had to be killed after the grace period
  int Signal = 0;            // SIGTERM, SIGINT or SIGHUP stopped the run; 0: none
  // ffmpeg could not be started: the run ended with this system error.
  QString StartError;
  int StartErrorCode = 0;
  // An error (out of memory, an exception out of an observer) ended the run: its text. The
  // children were stopped and every unfinished temporary output removed.
  QString Error;
  int Converted = 0, Failed = 0, Skipped = 0;
  int ErrorCount = 0;
  // Jobs of this run (of its slice) and those that were reported (the others never started:
  // the run was aborted or stopped first).
  int Jobs = 0;
  int Reported = 0;
  // An invalid encoder setting ended the run: why.
  QString Stopped;
  // The program ends after the run: an output folder of the command line that cannot be
  // made, -AUTOCLOSE, or the after-conversion choice; PowerOff: and the computer goes off.
  bool CloseProgram = false;
  bool PowerOff = false;
};

class TConversionRun : public QObject {
  Q_OBJECT
 public:
  explicit TConversionRun(TRunUser &user, QObject *parent = nullptr);
  ~TConversionRun() override;

  void SetOptions(const TRunOptions &options) { fOptions = options; }
  const TRunOptions &Options() const { return fOptions; }
  // The rows to convert: checked rows of a file list ...
  void SetRows(const QList<TJobRow> &rows);
  // ... or the checked tracks of a CUE sheet (read now: later edits do not reach the run) ...
  void SetCueTracks(const TCueTrackModel &tracks);
  // ... or several parts, in list order (a run without windows: every sheet named, and the
  // files).
  void SetParts(const QList<TRunPart> &parts);
  int FilesToConvert() const;
  // The run is one CUE sheet's.
  bool IsCue() const { return fParts.size() == 1 && fParts.first().Cue; }

  // The whole plan of the run (every row's job, names and rename numbers decided), without
  // running anything.
  TPlan Plan() const;

  // The run; returns when it has ended (the event loop runs meanwhile).
  TRunResult Run();
  // Asks every running conversion to stop; nothing more is started or put in place.
  void Abort();

  bool IsRunning() const { return fRunning; }
  bool AbortRequested() const { return fAbortRequested; }
  int ErrorCount() const { return fErrorCount; }
  // The error log of the run as the error window shows it.
  const QStringList &LogLines() const { return fLogLines; }

 Q_SIGNALS:
  // The run goes past its checks: `files` rows are to be converted.
  void runStarted(int files);
  void jobStarted(const TConversionJob &job);
  void jobProgress(const TConversionJob &job, const TJobProgress &progress);
  // In list order.
  void jobFinished(const TConversionJob &job, const TJobResult &result);
  // The share of the run done, 0..100.
  void totalProgress(int percent);
  // An entry of the error log; `number` 0 is a note (no "Error #").
  void logEntry(const QString &text, int number);
  // What the rip log and AccurateRip say of the track of a CUE row (its index in the list,
  // checked or not): "matches the rip log; AccurateRip: accurate, confidence 5".
  void cueTrackNote(int rowIndex, const QString &text);
  void abortForced();
  // An invalid encoder setting ended the run at the row `rowIndex`.
  void stoppedAtRow(int rowIndex);
  // Always the last signal of a run, also after an early end.
  void runFinished(const TRunResult &result);

 private:
  void AddLogEntry(const QString &text, int number);
  bool MakeOutputFolder(TRunResult &result);
  void RunScript(const TPlan &plan, TRunResult &result);
  void RunEngine(const TPlan &plan, TRunResult &result);
  // Waits until the proof has done its work (the rest of the image's decode, the AccurateRip
  // answer); a termination signal or Abort() ends it.
  void WaitForProof(TSplitProof &proof, TRunResult &result);
  void DecideEnd(TRunResult &result) const;

  TRunUser &fUser;
  TRunOptions fOptions;
  QList<TRunPart> fParts;
  TSplitProof *fProof = nullptr;
  bool fRunning = false;
  bool fAbortRequested = false;
  int fErrorCount = 0;
  QStringList fLogLines;
  TConversionEngine *fEngine = nullptr;
};

// The plan settings of a run: the encoder snapshot `c` (with its output folder and overwrite
// box), the output-folder choice, the command line's run parameters (with its slice), the CUE
// file-name mask and the folder the program was started from.
TPlanSettings MakePlanSettings(const TEncoderControls &c, bool outDirIsInDir, const TRunParams &run,
                               const QString &cueMask, const QString &startDir);

// What a CUE split proves: the settings (proof, AccurateRip, stop on a rip-log mismatch) with
// the command line's -VERIFY over them. AccurateRip and the stop need the proof (they use its
// decode of the image).
TVerifyOptions EffectiveVerifyOptions(bool proof, bool accurateRip, bool stopOnLogMismatch,
                                      const TRunParams &run);

// The checked tracks of a CUE sheet as a part of a run.
TRunPart CueRunPart(const TCueTrackModel &tracks);

// The warning shown when no ffmpeg can be found.
QString FFmpegNotFoundText();

// The playlist of a CUE run: `outputs` (one full path a line) into "<disc title>.m3u" in
// `folder` ("playlist.m3u" when the title gives no name), written under the overwrite policy
// like the tracks ("Update" replaces it). False when it cannot be written.
bool SaveCuePlaylist(const QString &folder, const QString &discTitle, const QStringList &outputs,
                     TOverwriteParams policy);
