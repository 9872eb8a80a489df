#include "conversion/ConversionEngine.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <exception>

#include "conversion/JobConsole.h"
#include "conversion/OutputCheck.h"
#include "conversion/OutputFiles.h"
#include "media/LosslessLength.h"
#include "media/WavLoudnessStream.h"
#include "platform/Platform.h"
#include "process/ErrorLog.h"
#include "process/ProcessJob.h"
#include "tags/TagTransfer.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"
#include "util/KW_FileSystem.h"
#include "util/KW_Strings.h"
#include "util/TimeStrings.h"

namespace {

// What the source promises for the converted part; -1 when unknown.
qint64 ExpectedMs(const TConversionJob &job, qint64 inputMs) {
  const qint64 available = inputMs >= 0 ? std::max<qint64>(0, inputMs - job.StartMs) : -1;
  if (job.DurationMs >= 0)
    return available >= 0 ? std::min(job.DurationMs, available) : job.DurationMs;
  return available;
}

qint64 TotalSeconds(const TConversionJob &job, qint64 inputMs) {
  if (job.ProgressSeconds >= 0) return job.ProgressSeconds;
  if (inputMs < 0) return 0;
  return RoundHalfEven(static_cast<double>(std::max<qint64>(0, inputMs - job.StartMs)) / 1000.0);
}

// The reason as an entry of the error log starts: "Error: not a valid APE file" and what else
// is known of it (the exit code has a line of its own there).
QString LogReason(const TJobReason &reason) {
  if (reason.isEmpty()) return {};
  const TMainModuleStrings &M = CurrentAppStrings().Main;
  return FormatLangStr(M.StatusError, ReasonFullText(reason, M, false));
}

}  // namespace

struct TConversionEngine::TSlot {
  std::unique_ptr<TProcessJob> Job;  // the child, while it runs
  TJobConsole Console;
  bool Started = false;
  bool Ended = false;
  bool Aborted = false;  // still running when the run was aborted
  bool StartFailed = false;
  quint32 ExitCode = 0;
  TJobProgress Progress;
  QElapsedTimer Clock;  // since the child was started
  qint64 WallMs = -1;
  // Measuring jobs: the stream on the child's standard output, then its result.
  std::unique_ptr<TWavLoudnessStream> Loudness;
  std::unique_ptr<TLoudnessMeter> Meter;
  std::optional<TLoudnessValue> TrackValue;
  QString MeasureError;  // why the stream could not be measured
  // A job of a lossless split: the slot of the group's first job, which owns the child and
  // its console (-1: the job's own).
  int Lead = -1;
  // The judgement of the finished child (Judge).
  bool Judged = false;
  TJobVerdict Verdict = TJobVerdict::Ok;
  TJobReason Reason;
  qint64 DecodedMs = -1, ExpectedMs = -1;
};

TConversionEngine::TConversionEngine(QObject *parent) : QObject(parent) {
  fGraceTimer = new QTimer(this);
  fGraceTimer->setSingleShot(true);
  connect(fGraceTimer, &QTimer::timeout, this, [this] {
    Guarded([this] {
      fForced = true;
      Q_EMIT abortForced();
      KillAll();
    });
  });
}

TConversionEngine::~TConversionEngine() {
  // Children that still run die with the engine, quietly: no report reaches an observer from
  // here. Nothing unfinished stays behind: the temporary files of rows not yet reported go.
  fGraceTimer->stop();
  for (std::size_t i = 0; i < fSlots.size(); ++i) {
    if (!fSlots[i]) continue;
    TSlot &s = *fSlots[i];
    s.Job.reset();
    if (s.Started && static_cast<int>(i) >= fNextToReport)
      QFile::remove(fJobs.at(static_cast<int>(i)).TempOutput);
  }
}

template <typename F>
void TConversionEngine::Guarded(F &&f) {
  try {
    f();
  } catch (const std::exception &e) {
    Fail(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    Fail(QStringLiteral("Unknown error."));
  }
}

void TConversionEngine::Fail(const QString &error) {
  if (!fRunning) return;
  fError = error.isEmpty() ? QStringLiteral("Unknown error.") : error;
  fAborting = true;
  fReporting = false;
  // No grace period: the run cannot go on. The children are gone before their temporary
  // files are removed, so none can write one again; their ends are not reported.
  for (std::size_t i = 0; i < fSlots.size(); ++i) {
    if (!fSlots[i]) continue;  // not reached yet, or reported and gone
    TSlot &s = *fSlots[i];
    s.Job.reset();
    if (s.Started && static_cast<int>(i) >= fNextToReport)
      QFile::remove(fJobs.at(static_cast<int>(i)).TempOutput);
  }
  FinishRun();
}

void TConversionEngine::SetJobs(const QList<TConversionJob> &jobs) {
  fJobs = jobs;
  // A job's slot is made when the job is reached and goes once it has been reported, so a
  // long list costs no more than the jobs in flight.
  fSlots.clear();
  fSlots.resize(static_cast<std::size_t>(fJobs.size()));
}

void TConversionEngine::Run() {
  // A termination signal must not end the program while children write: they are stopped
  // and their temporary files removed first.
  platform::TTerminationSignals signalWatch([this](int sig) { Guarded([&] { OnSignal(sig); }); });
  Guarded([this] { Start(); });
  if (!fRunning) return;
  QEventLoop loop;
  connect(this, &TConversionEngine::runFinished, &loop, &QEventLoop::quit);
  loop.exec();
}

void TConversionEngine::Start() {
  fRunning = true;
  fError.clear();
  fAborting = fForced = false;
  fNextToStart = fNextToReport = fRunningCount = 0;
  fPlaylist.clear();
  fOutputsMade = fFailures = 0;
  fLastTotal = -1;
  fAlbums.clear();
  fPlannedWeights = fReportedPlanned = fReportedActual = TWeights();
  for (const TConversionJob &job : fJobs)
    fPlannedWeights.Add(+1, TWeights::Of(job.ProgressSeconds));
  if (fCheck)
    connect(fCheck, &TOutputCheck::changed, this, [this] {
      if (!fRunning) return;
      ReportReady();
      StartMore();
    });
  StartMore();
}

int TConversionEngine::CheckChildren() const { return fCheck ? fCheck->RunningChildren() : 0; }

bool TConversionEngine::WaitsForCheck(int i) const {
  const TSlot &s = *fSlots[i];
  const TConversionJob &job = fJobs.at(i);
  return fCheck && !fAborting && s.Started && !s.StartFailed && !s.Aborted && s.ExitCode == 0 &&
         !job.Skipped() && job.FailReason.isEmpty() && !fCheck->CanJudge(i);
}

void TConversionEngine::StartMore() {
  // The check's own children (the decode of the image) take places of their own.
  while (!fAborting && fNextToStart < fJobs.size() && fRunningCount + CheckChildren() < fParallel) {
    const int i = fNextToStart++;
    fSlots[i] = std::make_unique<TSlot>();
    const TConversionJob &job = fJobs.at(i);
    if (job.Skipped() || !job.FailReason.isEmpty()) {
      fSlots[i]->Ended = true;  // nothing to run: reported before the next row starts
      ReportReady();
    } else {
      // A lossless split's jobs start together, with one child.
      while (job.Group >= 0 && fNextToStart < fJobs.size() &&
             fJobs.at(fNextToStart).Group == job.Group)
        fSlots[fNextToStart++] = std::make_unique<TSlot>();
      StartJob(i);
    }
  }
  ReportReady();
}

int TConversionEngine::LastOfGroup(int i) const {
  int last = i;
  if (fJobs.at(i).Group >= 0)
    while (last + 1 < fJobs.size() && fJobs.at(last + 1).Group == fJobs.at(i).Group) ++last;
  return last;
}

void TConversionEngine::StartJob(int i) {
  TSlot &s = *fSlots[i];
  const TConversionJob &job = fJobs.at(i);
  const int last = LastOfGroup(i);
  ++fRunningCount;
  // Reported started before anything else can be reported of it: a child that cannot be
  // started is reported finished afterwards.
  for (int k = i; k <= last; ++k) {
    fSlots[k]->Started = true;
    if (k > i) fSlots[k]->Lead = i;
    Q_EMIT jobStarted(k);
  }
  if (fAborting) {
    // A handler stopped the run: these rows never run.
    for (int k = i; k <= last; ++k) fSlots[k]->Aborted = fSlots[k]->Ended = true;
    --fRunningCount;
    return;
  }
  s.Clock.start();
  s.Job = std::make_unique<TProcessJob>();
  TProcessJob *p = s.Job.get();
  p->SetProgram(fFFmpeg);
  p->SetArguments(job.Group >= 0 ? job.GroupArgs : job.Args + job.MeasureArgs);
  p->SetWorkDir(fWorkDir);
  connect(p, &TProcessJob::output, this,
          [this, i](const QByteArray &bytes) { Guarded([&] { ReadChild(i, bytes); }); });
  if (job.Measure) {
    // The bytes are read as they come, also after the stream turned out unusable, so the
    // child never waits on a full pipe.
    p->SetSeparateStdout(true);
    s.Loudness = std::make_unique<TWavLoudnessStream>(TLoudnessMeter::TPeak::True);
    connect(p, &TProcessJob::standardOutput, this, [this, i](const QByteArray &bytes) {
      Guarded([&] {
        if (!fSlots[i]) return;
        if (TWavLoudnessStream *l = fSlots[i]->Loudness.get()) l->Feed(bytes);
      });
    });
  }
  connect(p, &TProcessJob::finished, this,
          [this, i](quint32 exitCode) { Guarded([&] { ChildEnded(i, exitCode); }); });
  connect(p, &TProcessJob::failedToStart, this, [this, i](int code, const QString &message) {
    Guarded([&] { ChildFailedToStart(i, code, message); });
  });
  p->Start();
}

void TConversionEngine::ChildFailedToStart(int i, int code, const QString &message) {
  if (!fSlots[i] || fSlots[i]->Ended) return;
  TSlot &slot = *fSlots[i];
  fStartErrorCode = code;
  fStartError = message;
  slot.StartFailed = true;
  slot.Ended = true;
  --fRunningCount;
  slot.Job.release()->deleteLater();
  // The run cannot go on without ffmpeg.
  Abort();
  ReportReady();
}

void TConversionEngine::ReadChild(int i, const QByteArray &bytes) {
  if (!fSlots[i]) return;
  TSlot &s = *fSlots[i];
  if (!s.Console.Feed(bytes)) return;
  const TConversionJob &job = fJobs.at(i);
  if (job.Group < 0) {
    s.Progress.Values = s.Console.Progress();
    s.Progress.TotalSeconds = TotalSeconds(job, s.Console.InputDurationMs());
    s.Progress.Percent = ProgressPercent(s.Progress.Values.ElapsedSeconds, s.Progress.TotalSeconds);
    Q_EMIT jobProgress(i, s.Progress);
  } else {
    // Each track of the share is as far as the child has come past its start.
    const qint64 at = s.Console.DecodedMs();
    for (int k = i; k <= LastOfGroup(i); ++k) {
      const TConversionJob &t = fJobs.at(k);
      TSlot &ts = *fSlots[k];
      const qint64 length = t.DurationMs >= 0 ? t.DurationMs : 0;
      const qint64 done = std::clamp<qint64>(at - t.GroupOffsetMs, 0, length > 0 ? length : at);
      ts.Progress.Values = s.Console.Progress();
      ts.Progress.Values.ElapsedSeconds = done / 1000;
      ts.Progress.TotalSeconds = TotalSeconds(t, s.Console.InputDurationMs());
      ts.Progress.Percent = length > 0 ? static_cast<int>(done * 100 / length) : 0;
      Q_EMIT jobProgress(k, ts.Progress);
    }
  }
  EmitTotal();
}

void TConversionEngine::ChildEnded(int i, quint32 exitCode) {
  if (!fSlots[i] || fSlots[i]->Ended) return;
  TSlot &s = *fSlots[i];
  s.Console.Finish();
  s.WallMs = s.Clock.elapsed();
  for (int k = i; k <= LastOfGroup(i); ++k) {
    TSlot &ts = *fSlots[k];
    ts.WallMs = s.WallMs;
    ts.ExitCode = exitCode;
    ts.Aborted = fAborting;
    ts.Ended = true;
  }
  --fRunningCount;
  // The job has ended; it goes once its signal has returned.
  s.Job.release()->deleteLater();
  if (fRunningCount == 0) fGraceTimer->stop();
  if (fCheck && !fAborting && exitCode == 0)
    for (int k = i; k <= LastOfGroup(i); ++k) fCheck->OutputWritten(k, fJobs.at(k).TempOutput);
  // The finished rows are reported before the next one starts: with one child at a time the
  // events come in the order of a run of one file after the other.
  ReportReady();
  StartMore();
}

void TConversionEngine::ReportReady() {
  // A handler of jobFinished may call back (Abort); the outer call goes on reporting.
  if (fReporting || !fError.isEmpty()) return;
  fReporting = true;
  while (fNextToReport < fNextToStart && fSlots[fNextToReport]->Ended &&
         !WaitsForCheck(fNextToReport)) {
    const int i = fNextToReport;
    // An album's outputs wait for its last job.
    if (!AlbumReady(i)) break;
    const TJobResult r = Finalize(i);
    const qint64 planned = fJobs.at(i).ProgressSeconds;
    const qint64 secs = fSlots[i]->Progress.TotalSeconds;
    fReportedPlanned.Add(+1, TWeights::Of(planned));
    fReportedActual.Add(+1, TWeights::Of(secs > 0 ? secs : planned));
    ++fNextToReport;
    // The tracks of a lossless split read the console of the group's first job: the group's
    // slots go with its last.
    if (fJobs.at(i).Group < 0 || LastOfGroup(i) == i)
      for (int k = fSlots[i]->Lead >= 0 ? fSlots[i]->Lead : i; k <= i; ++k) fSlots[k].reset();
    Q_EMIT jobFinished(i, r);
    EmitTotal();
  }
  fReporting = false;
  if (fRunning && fRunningCount == 0 && fNextToReport == fNextToStart &&
      (fAborting || fNextToStart == fJobs.size()))
    FinishRun();
}

const TJobConsole &TConversionEngine::ConsoleOf(int i) const {
  const int lead = fSlots[i]->Lead;
  return fSlots[lead >= 0 ? lead : i]->Console;
}

void TConversionEngine::Judge(int i) {
  TSlot &s = *fSlots[i];
  if (s.Judged || !s.Ended) return;
  s.Judged = true;
  const TConversionJob &job = fJobs.at(i);
  const TJobConsole &console = ConsoleOf(i);
  TJobFacts f;
  f.ExitCode = s.ExitCode;
  f.Aborted = s.Aborted;
  f.WriteError = console.WriteError();
  f.EmptyOutput = console.EmptyOutput();
  f.DecodeErrors = console.DecodeErrors();
  f.DecodedMs = console.DecodedMs();
  f.ExpectedMs = ExpectedMs(job, console.InputDurationMs());
  const QFileInfo temp(job.TempOutput);
  f.TempSize = temp.exists() ? temp.size() : -1;
  if (job.Group >= 0 && !s.StartFailed) {
    // The child's progress is the share's; the output's own length is in its header.
    const qint64 samples = f.TempSize > 0 ? LosslessFileSamples(job.TempOutput) : -1;
    f.DecodedMs = samples <= 0 || job.GroupRate <= 0 ? 0 : samples * 1000 / job.GroupRate;
    f.EmptyOutput = samples <= 0;
    // The tracks are cut by timestamps: a frame the decoder could not decode leaves a hole
    // in the track it belongs to, which is then short; the other tracks are whole.
    f.DecodeErrors = false;
    if (job.ExpectedSamples >= 0) f.ExpectedMs = job.DurationMs;
  }
  s.Verdict =
      s.StartFailed || !job.FailReason.isEmpty() ? TJobVerdict::ExitCode : JudgeConversion(f);
  qint64 missing = 0;  // samples a track of a lossless split lacks
  if (job.Group >= 0 && s.Verdict == TJobVerdict::Ok && job.ExpectedSamples >= 0) {
    missing = job.ExpectedSamples - LosslessFileSamples(job.TempOutput);
    if (missing > 0)
      s.Verdict = console.DecodeErrors() ? TJobVerdict::DecodeErrors : TJobVerdict::ShortOutput;
  }
  s.DecodedMs = f.DecodedMs;
  s.ExpectedMs = f.ExpectedMs;
  const QString folder = QFileInfo(job.TempOutput).path();
  switch (s.Verdict) {
    case TJobVerdict::ExitCode:
      s.Reason = FailureFromConsole(console.Lines(), s.ExitCode, job.Input, job.TempOutput);
      break;
    case TJobVerdict::WriteError:
      // ffmpeg ended with 0: its lines may still tell that the disk is full.
      s.Reason = FailureFromConsole(console.Lines(), 0, job.Input, job.TempOutput);
      if (s.Reason.Code != TReasonCode::DiskFull &&
          s.Reason.Code != TReasonCode::OutputNotWritable) {
        const QString detail = s.Reason.Detail;
        s.Reason = FileStepReason(TReasonCode::WriteError, console.WriteErrorCause(), folder);
        s.Reason.Detail = detail;
      }
      break;
    case TJobVerdict::NoAudio:
      s.Reason = TJobReason(TReasonCode::NoAudio);
      break;
    case TJobVerdict::NoProgress:
      s.Reason = TJobReason(TReasonCode::NoProgress);
      break;
    case TJobVerdict::DecodeErrors:
      s.Reason = TJobReason(TReasonCode::DecodeErrors);
      break;
    case TJobVerdict::ShortOutput:
      // A track of a lossless split knows its length to the sample.
      s.Reason = missing > 0
                     ? TJobReason::Free(FormatLangStr(CurrentAppStrings().Main.ProofLengthDiffers,
                                                      QString::number(missing)))
                     : TJobReason(TReasonCode::ShortOutput,
                                  {MsToTimeStr(f.DecodedMs), MsToTimeStr(f.ExpectedMs)});
      break;
    default:
      break;
  }
  // ffmpeg's line names the file the user knows, not the hidden temporary one.
  if (!s.Reason.Detail.isEmpty()) s.Reason.Detail.replace(job.TempOutput, job.Output);
  if (s.Loudness) {
    // The values of a complete output only: a damaged or short one is not what the tag
    // would describe.
    const bool complete = s.Loudness->Finish();
    if (!complete)
      s.MeasureError = s.Loudness->Error();
    else if (s.Verdict == TJobVerdict::Ok)
      s.Meter = s.Loudness->TakeMeter();
    if (s.Meter) {
      if (const std::optional<double> lufs = s.Meter->Loudness())
        s.TrackValue = TLoudnessValue{*lufs, s.Meter->Peak()};
    }
    s.Loudness.reset();
  }
}

bool TConversionEngine::AlbumReady(int i) {
  const int album = fJobs.at(i).Album;
  if (album < 0 || fAborting) return true;
  if (fAlbums.value(album).Computed) return true;
  for (int j = i; j < fJobs.size(); ++j)
    if (fJobs.at(j).Album == album && (j >= fNextToStart || !fSlots[j]->Ended)) return false;
  ComputeAlbum(album);
  return true;
}

void TConversionEngine::ComputeAlbum(int album) {
  TAlbum &a = fAlbums[album];
  a.Computed = true;
  std::vector<const TLoudnessMeter *> meters;
  double peak = 0;
  int tracks = 0;
  QString name;
  // Every job of the album waits unreported until now, so their slots are all there.
  for (int j = fNextToReport; j < fJobs.size(); ++j) {
    if (fJobs.at(j).Album != album || !fSlots[j]) continue;
    ++tracks;
    name = fJobs.at(j).AlbumName;
    Judge(j);
    TSlot &s = *fSlots[j];
    if (s.Meter && s.Meter->IsValid()) {
      meters.push_back(s.Meter.get());
      peak = std::max(peak, s.Meter->Peak());
    }
  }
  // One meter over all of the album's audio: the gating runs over the blocks of every track
  // together (not an average of the tracks' figures).
  if (const std::optional<double> lufs = TLoudnessMeter::CombinedLoudness(meters))
    a.Value = TLoudnessValue{*lufs, peak};
  if (!a.Value)
    a.Notes << FormatLangStr(CurrentAppStrings().Main.AlbumGainNone, name);
  else if (static_cast<int>(meters.size()) < tracks)
    a.Notes << FormatLangStr(CurrentAppStrings().Main.AlbumGainPartial, name,
                             QStringLiteral("%1/%2").arg(meters.size()).arg(tracks));
  // The meters are done with; the values stay.
  for (int j = fNextToReport; j < fJobs.size(); ++j)
    if (fJobs.at(j).Album == album && fSlots[j]) fSlots[j]->Meter.reset();
}

TJobResult TConversionEngine::Finalize(int i) {
  const TConversionJob &job = fJobs.at(i);
  TSlot &s = *fSlots[i];
  TJobResult r;
  r.Output = job.Output;
  if (job.Skipped()) {
    r.Kind = TJobResult::TKind::Skipped;
    r.Exists = TOutputExists::Skipped;
    return r;
  }
  TErrorLogEntry entry;
  entry.Input = job.Input;
  entry.Output = job.Output;
  if (!job.FailReason.isEmpty() || s.StartFailed) {
    r.Kind = TJobResult::TKind::Failed;
    r.Reason = s.StartFailed ? TJobReason(TReasonCode::StartFailed, {fStartError}) : job.FailReason;
    entry.Ran = false;
    entry.Reason = LogReason(r.Reason);
    r.LogText = ErrorLogEntryText(entry);
    ++fFailures;
    return r;
  }

  r.Ran = true;
  r.ExitCode = s.ExitCode;
  r.WallMs = s.WallMs;
  r.AudioMs = job.Group >= 0 ? job.DurationMs : s.Console.DecodedMs();
  Judge(i);
  const TJobVerdict verdict = s.Verdict;
  TJobReason reason = s.Reason;
  const QString folder = QFileInfo(job.TempOutput).path();

  // A track of a lossless split that is not whole is not kept: the split cannot tell which
  // of its samples are right.
  bool keep = job.Group >= 0 ? verdict == TJobVerdict::Ok : VerdictKeepsOutput(verdict);
  bool abortedWaiting = false;
  if (keep && fAborting) {
    // Finished, but reported after the user asked to stop: nothing more is put in place.
    keep = false;
    abortedWaiting = true;
    reason = TJobReason();
  }
  TTagOutcome tagged;  // the cause of a failure, the code page of APE texts that were not UTF-8
  if (keep && fCheck && verdict == TJobVerdict::Ok) {
    // The proof is decided on the temporary output, before the tag changes its bytes: an
    // output that fails it is never placed.
    r.Proof = fCheck->Judge(i, job.TempOutput);
    if (r.Proof.Kind == TOutputVerdict::TKind::Failed) {
      keep = false;
      reason = TJobReason::Free(r.Proof.Reason);
    }
  }
  if (keep && job.Tag != TConversionJob::TTag::None) {
    if (job.Measure) {
      r.Gain.Track = s.TrackValue;
      if (job.Album >= 0) r.Gain.Album = fAlbums.value(job.Album).Value;
      if (!s.MeasureError.isEmpty())
        r.Notes << FormatLangStr(CurrentAppStrings().Main.LoudnessNotMeasured, job.Output,
                                 s.MeasureError);
    }
    // The tag goes into the temporary file, so a failure leaves no untagged final file. Only
    // a complete output carries the settings fingerprint: a later "Update" run makes a
    // partial one again.
    TTagSource source;
    source.Kind =
        job.Tag == TConversionJob::TTag::Ape ? TTagSource::TKind::Ape : TTagSource::TKind::Cue;
    source.ApeFile = job.Input;
    source.Cue = job.CueTags;
    source.CoverFile = job.CoverFile;
    const QString fingerprint = verdict == TJobVerdict::Ok ? job.Fingerprint : QString();
    if (!TagOutputFile(job.TagFormat, source, job.TempOutput, job.ParamsAudio, r.Gain,
                       &r.LeftOutCovers, fingerprint, &tagged)) {
      keep = false;
      reason =
          tagged.Error.isEmpty()
              ? FileStepReason(TReasonCode::TagNotWritten, tagged.SystemError, folder)
              : TJobReason(TReasonCode::TagNotWritten,
                           {QString::number(static_cast<int>(TFileCause::Other)), tagged.Error});
    }
  }
  // The album's notes come with its last job.
  if (job.Album >= 0 && !fAborting) {
    bool last = true;
    for (int j = i + 1; j < fJobs.size() && last; ++j) last = fJobs.at(j).Album != job.Album;
    if (last) r.Notes += fAlbums.value(job.Album).Notes;
  }
  bool placedOk = false;
  if (keep) {
    // What could be decoded from a damaged source never replaces a file: under "Overwrite
    // it" a complete older output stays, and the partial result takes the next free number.
    const bool partial = verdict != TJobVerdict::Ok;
    const TOverwriteParams policy = partial && job.Policy == TOverwriteParams::opOverwrite
                                        ? TOverwriteParams::opRename
                                        : job.Policy;
    const TPlaceResult placed =
        PlaceOutput(job.TempOutput, job.Output, job.PlannedOutput, job.Input, policy);
    if (placed.Ok && !placed.Skipped && partial && placed.Output != job.Output)
      reason.KeptAs = QFileInfo(placed.Output).fileName();
    if (!placed.Ok) {
      keep = false;
      reason = FileStepReason(TReasonCode::CannotPlaceOutput, placed.Error, folder);
    } else if (placed.Skipped) {
      // "Skip": a file of that name appeared while this row converted.
      r.Kind = TJobResult::TKind::Skipped;
      r.Exists = TOutputExists::Skipped;
      return r;
    } else {
      placedOk = true;
      r.Output = placed.Output;
      r.Exists = placed.Exists;
      r.OutputMade = true;
      r.OutputBytes = QFileInfo(placed.Output).size();
      ++fOutputsMade;
      const TMainModuleStrings &M = CurrentAppStrings().Main;
      for (const TLeftOutCover &c : r.LeftOutCovers)
        r.Notes.append(LeftOutCoverNote(c, placed.Output));
      if (!tagged.CodePage.isEmpty())
        r.Notes.append(
            FormatLangStr(M.ApeTagNotUtf8, job.Input, QString::fromLatin1(tagged.CodePage)));
      if (job.AddToPlaylist) fPlaylist.append(placed.Output);
    }
  }
  if (!keep) QFile::remove(job.TempOutput);

  if (verdict == TJobVerdict::Aborted || abortedWaiting)
    r.Kind = TJobResult::TKind::Aborted;
  else if (verdict == TJobVerdict::Ok && placedOk)
    r.Kind = TJobResult::TKind::Done;
  else
    r.Kind = TJobResult::TKind::Failed;
  if (r.Kind == TJobResult::TKind::Failed) {
    // A failure that ffmpeg's exit code alone tells.
    if (reason.isEmpty()) reason = TJobReason(TReasonCode::FFmpegFailed);
    reason.ExitCode = s.ExitCode;
  }
  r.Reason = reason;

  // An aborted row is logged only when ffmpeg itself reported a failure.
  if (r.Kind == TJobResult::TKind::Failed ||
      (r.Kind == TJobResult::TKind::Aborted && s.ExitCode != 0)) {
    QStringList lines = ConsoleOf(i).Lines();
    FilterConsoleOutput(lines, {job.Input, job.TempOutput});
    // The hidden temporary name means nothing to the user: the lines name the output.
    // ffmpeg's hint at -ss and -t is no help to a user who set neither.
    for (QString &l : lines) {
      l.replace(job.TempOutput, r.Output);
      l.remove(QStringLiteral(" (check -ss / -t / -frames parameters if used)"));
    }
    entry.ExitCode = s.ExitCode;
    entry.Output = r.Output;
    entry.Reason = LogReason(r.Reason);
    entry.Console = lines;
    r.LogText = ErrorLogEntryText(entry);
    ++fFailures;
  }
  return r;
}

void TConversionEngine::FinishRun() {
  fRunning = false;
  fGraceTimer->stop();
  if (fCheck) disconnect(fCheck, nullptr, this, nullptr);
  Q_EMIT runFinished();
}

void TConversionEngine::EmitTotal() {
  if (fJobs.isEmpty()) return;
  // Each file weighs its length of audio: known before the run (a range, a CUE track) or from
  // ffmpeg's "Duration:" line once it runs; a length not known yet counts as the mean of the
  // known ones. Jobs already reported are summed as they go (their slots are gone) and jobs
  // not reached yet keep their planned length, so only the jobs in flight are looked at.
  TWeights all = fPlannedWeights;
  all.Add(-1, fReportedPlanned);
  all.Add(+1, fReportedActual);
  double doneKnown = fReportedActual.Known;
  int doneUnknown = fNextToReport - fReportedActual.KnownCount;
  struct TPart {
    double Secs;  // <= 0: not known
    double Share;
  };
  QVarLengthArray<TPart, 16> inFlight;
  for (int i = fNextToReport; i < fNextToStart; ++i) {
    const TSlot &s = *fSlots[i];
    const qint64 planned = fJobs.at(i).ProgressSeconds;
    const qint64 secs = s.Progress.TotalSeconds > 0 ? s.Progress.TotalSeconds : planned;
    all.Add(-1, TWeights::Of(planned));
    all.Add(+1, TWeights::Of(secs));
    const double share = s.Ended ? 1.0 : s.Started ? s.Progress.Percent / 100.0 : 0.0;
    inFlight.append({static_cast<double>(secs), share});
  }
  const double mean = all.KnownCount > 0 ? all.Known / all.KnownCount : 1.0;
  const double whole = all.Known + (fJobs.size() - all.KnownCount) * mean;
  double done = doneKnown + doneUnknown * mean;
  for (const TPart &p : inFlight) done += (p.Secs > 0 ? p.Secs : mean) * p.Share;
  const int total = whole > 0 ? std::clamp(static_cast<int>(done * 100.0 / whole), 0, 100) : 0;
  if (total == fLastTotal) return;
  fLastTotal = total;
  Q_EMIT totalProgress(total);
}

void TConversionEngine::Abort() {
  if (!fRunning || fAborting) return;
  fAborting = true;
  if (fCheck) fCheck->Abort();
  for (const auto &s : fSlots)
    if (s && s->Job) s->Job->Write("q");
  if (fRunningCount > 0) fGraceTimer->start(fGraceMs);
  ReportReady();
}

void TConversionEngine::KillAll() {
  for (const auto &s : fSlots)
    if (s && s->Job) s->Job->Kill();
}

void TConversionEngine::OnSignal(int sig) {
  if (!fRunning) return;
  if (fSignal != 0 || fAborting) {
    // Asked again: no more waiting.
    if (fSignal == 0) fSignal = sig;
    KillAll();
    return;
  }
  fSignal = sig;
  Abort();
}

QString LeftOutCoverNote(const TLeftOutCover &cover, const QString &mp3File) {
  const TMainModuleStrings &M = CurrentAppStrings().Main;
  return FormatLangStr(cover.NotAFile ? M.CoverNotAFile : M.CoverArtTooLarge, cover.Name, mp3File);
}

QString JobStatusText(const TJobResult &r, const TMainModuleStrings &M) {
  switch (r.Kind) {
    case TJobResult::TKind::Done: {
      const QString done = r.Exists == TOutputExists::Overwritten ? M.OK_Overwritten
                           : r.Exists == TOutputExists::Renamed   ? M.OK_Renamed
                                                                  : M.Done;
      return r.Proof.Kind == TOutputVerdict::TKind::Passed
                 ? done + QStringLiteral(", ") + M.Verified
                 : done;
    }
    case TJobResult::TKind::Skipped:
      return M.Skipped;
    case TJobResult::TKind::Aborted:
      return M.Aborted;
    case TJobResult::TKind::Failed:
      break;
  }
  // A failed proof says how the output differs from the image.
  if (r.Proof.Kind == TOutputVerdict::TKind::Failed)
    return FormatLangStr(M.StatusError, r.Proof.Reason);
  TJobReason reason = r.Reason;
  if (reason.isEmpty()) reason = TJobReason(TReasonCode::FFmpegFailed);
  return FormatLangStr(M.StatusError, ReasonShortText(reason, M));
}

QString JobStatusText(const TJobResult &r) { return JobStatusText(r, CurrentAppStrings().Main); }

int EffectiveParallelConversions(int setting) {
  if (setting <= 0) return std::min(platform::UsableCpuCount(), MaxRunParallel);
  return std::min(setting, MaxRunParallel);
}
