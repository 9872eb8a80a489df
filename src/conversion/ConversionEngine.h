#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "conversion/ConversionJob.h"
#include "process/ProgressInfo.h"

class QTimer;
class TJobConsole;
class TOutputCheck;

// Progress of one running job, as the progress window shows it.
struct TJobProgress {
  TProgressValues Values;   // time, size, bit rate of the latest progress line
  qint64 TotalSeconds = 0;  // whole seconds of the part converted; 0 while unknown
  int Percent = 0;          // 0..100
};

// Runs the jobs of a run: up to N ffmpeg children at the same time, each writing its output
// under a temporary name. When a child ends, its result is judged (exit code, write and
// decoding errors, missing, empty or short output); in list order the output is then tagged,
// given its final name under the overwrite policy, and reported, so statuses, error numbers
// and the playlist read as in a run of one conversion after the other. Core code: no window.
//
// ReplayGain: a job that measures (TConversionJob::Measure) keeps ffmpeg's standard output
// apart and measures the WAV stream on it as it comes; its tag gets the track values. The
// outputs of an album wait under their temporary names until every job of the album has
// ended; then the album's loudness is computed over the meters of the tracks that were made
// (exactly as one meter over all their audio), and they are tagged and placed in list order.
//
// Abort: "q" to every running child, then after the grace period the kill; from then on nothing
// is put in place any more (a row that had finished but waited for an earlier one to report
// is given up: its temporary file goes, it is reported "Aborted"). SIGTERM, SIGINT and SIGHUP
// during Run() abort the same way; TerminatedBySignal() then tells the caller to end the
// program. Deleting the engine ends its children quietly: no signal comes from the destructor.
// Every job is reported started before it is reported finished, also when its child cannot
// be started.
class TConversionEngine : public QObject {
  Q_OBJECT
 public:
  explicit TConversionEngine(QObject *parent = nullptr);
  ~TConversionEngine() override;

  void SetJobs(const QList<TConversionJob> &jobs);
  const QList<TConversionJob> &Jobs() const { return fJobs; }
  void SetFFmpeg(const QString &path) { fFFmpeg = path; }
  // Children at the same time (at least 1).
  void SetParallel(int n) { fParallel = n < 1 ? 1 : n; }
  int Parallel() const { return fParallel; }
  // Working folder of the children (the program's folder when empty).
  void SetWorkDir(const QString &dir) { fWorkDir = dir; }
  // Grace period between "q" and the kill, in ms.
  void SetAbortGraceMs(int ms) { fGraceMs = ms; }
  // Every output that ran well goes through `check` before it is tagged and placed; its
  // own children count toward the parallel ones. Null: no check.
  void SetOutputCheck(TOutputCheck *check) { fCheck = check; }

  // Starts the run and returns when it has ended; the event loop runs meanwhile.
  void Run();
  // Starts the run; runFinished() follows.
  void Start();
  bool IsRunning() const { return fRunning; }

  void Abort();
  bool AbortRequested() const { return fAborting; }
  bool AbortForced() const { return fForced; }
  // A termination signal arrived during Run() (0: none).
  int TerminatedBySignal() const { return fSignal; }
  // A child could not be started: the run ended; the system error text (empty: none).
  QString StartError() const { return fStartError; }
  // An exception (out of memory, one thrown by a handler of the signals) ended the run: its
  // text; empty when none did. The children were killed and every unfinished temporary
  // output removed; rows not yet reported are not reported.
  QString Error() const { return fError; }
  int StartErrorCode() const { return fStartErrorCode; }

  // Outputs for the playlist, in list order: MP3 outputs of CUE rows that were made.
  const QStringList &PlaylistEntries() const { return fPlaylist; }
  // Reported jobs that made an output (done or kept).
  int OutputsMade() const { return fOutputsMade; }
  int Failures() const { return fFailures; }

 Q_SIGNALS:
  void jobStarted(int job);
  void jobProgress(int job, const TJobProgress &progress);
  // In list order; failed jobs carry their error-log entry.
  void jobFinished(int job, const TJobResult &result);
  // The share of the run's audio converted, 0..100 (finished jobs whole, the running ones'
  // progress, each weighed by its length).
  void totalProgress(int percent);
  void abortForced();
  void runFinished();

 private:
  struct TSlot;
  void StartMore();
  void StartJob(int index);
  void ReadChild(int index, const QByteArray &bytes);
  void ChildEnded(int index, quint32 exitCode);
  void ChildFailedToStart(int index, int code, const QString &message);
  void ReportReady();
  void Judge(int index);
  int LastOfGroup(int index) const;
  const TJobConsole &ConsoleOf(int index) const;
  bool AlbumReady(int index);
  void ComputeAlbum(int album);
  TJobResult Finalize(int index);
  void FinishRun();
  void EmitTotal();
  void OnSignal(int sig);
  void KillAll();
  // Runs `f`; an exception it throws ends the run (Fail) instead of leaving the event loop.
  template <typename F>
  void Guarded(F &&f);
  void Fail(const QString &error);
  int CheckChildren() const;
  // The job has ended well and its output waits for the check's verdict.
  bool WaitsForCheck(int index) const;

  QList<TConversionJob> fJobs;
  std::vector<std::unique_ptr<TSlot>> fSlots;  // per job
  QString fFFmpeg;
  QString fWorkDir;
  int fParallel = 1;
  int fGraceMs = 1000;
  int fNextToStart = 0;
  int fNextToReport = 0;
  int fRunningCount = 0;
  bool fRunning = false;
  bool fReporting = false;
  bool fAborting = false;
  bool fForced = false;
  int fSignal = 0;
  QString fStartError;
  int fStartErrorCode = 0;
  QString fError;
  QTimer *fGraceTimer = nullptr;
  TOutputCheck *fCheck = nullptr;
  QStringList fPlaylist;
  struct TAlbum {
    bool Computed = false;
    std::optional<TLoudnessValue> Value;
    QStringList Notes;  // for the log, with the album's last job
  };
  QHash<int, TAlbum> fAlbums;
  int fOutputsMade = 0;
  int fFailures = 0;
  int fLastTotal = -1;
  // Lengths of audio in seconds that weigh the jobs in the overall progress.
  struct TWeights {
    double Known = 0;    // the sum of the lengths that are known
    int KnownCount = 0;  // how many jobs have one
    static TWeights Of(qint64 secs) {
      return secs > 0 ? TWeights{static_cast<double>(secs), 1} : TWeights{};
    }
    void Add(int sign, const TWeights &w) {
      Known += sign * w.Known;
      KnownCount += sign * w.KnownCount;
    }
  };
  TWeights fPlannedWeights;   // every job, as planned
  TWeights fReportedPlanned;  // the reported jobs, as planned
  TWeights fReportedActual;   // the reported jobs, as they turned out
};

// The error-log note about a cover picture left out of the tag of `mp3File`.
QString LeftOutCoverNote(const TLeftOutCover &cover, const QString &mp3File);

// Status text of a reported job for the list and the progress window ("Done",
// "Error: not a valid APE file", "Error: the disk is full", ...), in `texts` or in the texts
// in force now. The whole reason of a failure is ReasonFullText(result.Reason).
struct TMainModuleStrings;
QString JobStatusText(const TJobResult &result, const TMainModuleStrings &texts);
QString JobStatusText(const TJobResult &result);

// The number of children the "Parallel conversions" setting (ParallelConversions in section
// MAIN of the settings file, or -PARALLEL=) gives: for 0 or less one per processor this
// process may use (its affinity mask and cgroup CPU quota, not the machine's count), else the
// value; at most MaxRunParallel.
int EffectiveParallelConversions(int setting);
