#include "conversion/ConversionEngine.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "conversion/JobConsole.h"
#include "conversion/OutputFiles.h"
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
};

TConversionEngine::TConversionEngine(QObject *parent) : QObject(parent) {
  fGraceTimer = new QTimer(this);
  fGraceTimer->setSingleShot(true);
  connect(fGraceTimer, &QTimer::timeout, this, [this] {
    fForced = true;
    Q_EMIT abortForced();
    KillAll();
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
  platform::TTerminationSignals signalWatch([this](int sig) { OnSignal(sig); });
  Start();
  if (!fRunning) return;
  QEventLoop loop;
  connect(this, &TConversionEngine::runFinished, &loop, &QEventLoop::quit);
  loop.exec();
}

void TConversionEngine::Start() {
  fRunning = true;
  fAborting = fForced = false;
  fNextToStart = fNextToReport = fRunningCount = 0;
  fPlaylist.clear();
  fOutputsMade = fFailures = 0;
  fLastTotal = -1;
  StartMore();
}

void TConversionEngine::StartMore() {
  while (!fAborting && fNextToStart < fJobs.size() && fRunningCount < fParallel) {
    const int i = fNextToStart++;
    fSlots[i] = std::make_unique<TSlot>();
    const TConversionJob &job = fJobs.at(i);
    if (job.Skipped() || !job.FailReason.isEmpty()) {
      fSlots[i]->Ended = true;  // nothing to run: reported before the next row starts
      ReportReady();
    } else {
      StartJob(i);
    }
  }
  ReportReady();
}

void TConversionEngine::StartJob(int i) {
  TSlot &s = *fSlots[i];
  const TConversionJob &job = fJobs.at(i);
  s.Started = true;
  ++fRunningCount;
  // Reported started before anything else can be reported of it: a child that cannot be
  // started is reported finished afterwards.
  Q_EMIT jobStarted(i);
  if (fAborting) {
    // A handler stopped the run: this row never runs.
    s.Aborted = s.Ended = true;
    --fRunningCount;
    return;
  }
  s.Clock.start();
  s.Job = std::make_unique<TProcessJob>();
  TProcessJob *p = s.Job.get();
  p->SetProgram(fFFmpeg);
  p->SetArguments(job.Args);
  p->SetWorkDir(fWorkDir);
  connect(p, &TProcessJob::output, this,
          [this, i](const QByteArray &bytes) { ReadChild(i, bytes); });
  connect(p, &TProcessJob::finished, this,
          [this, i](quint32 exitCode) { ChildEnded(i, exitCode); });
  connect(p, &TProcessJob::failedToStart, this, [this, i](int code, const QString &message) {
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
  });
  p->Start();
}

void TConversionEngine::ReadChild(int i, const QByteArray &bytes) {
  if (!fSlots[i]) return;
  TSlot &s = *fSlots[i];
  if (!s.Console.Feed(bytes)) return;
  const TConversionJob &job = fJobs.at(i);
  s.Progress.Values = s.Console.Progress();
  s.Progress.TotalSeconds = TotalSeconds(job, s.Console.InputDurationMs());
  s.Progress.Percent = ProgressPercent(s.Progress.Values.ElapsedSeconds, s.Progress.TotalSeconds);
  Q_EMIT jobProgress(i, s.Progress);
  EmitTotal();
}

void TConversionEngine::ChildEnded(int i, quint32 exitCode) {
  if (!fSlots[i] || fSlots[i]->Ended) return;
  TSlot &s = *fSlots[i];
  s.Console.Finish();
  s.WallMs = s.Clock.elapsed();
  s.ExitCode = exitCode;
  s.Aborted = fAborting;
  s.Ended = true;
  --fRunningCount;
  // The job has ended; it goes once its signal has returned.
  s.Job.release()->deleteLater();
  if (fRunningCount == 0) fGraceTimer->stop();
  // The finished rows are reported before the next one starts: with one child at a time the
  // events come in the order of a run of one file after the other.
  ReportReady();
  StartMore();
}

void TConversionEngine::ReportReady() {
  // A handler of jobFinished may call back (Abort); the outer call goes on reporting.
  if (fReporting) return;
  fReporting = true;
  while (fNextToReport < fNextToStart && fSlots[fNextToReport]->Ended) {
    const int i = fNextToReport;
    const TJobResult r = Finalize(i);
    ++fNextToReport;
    fSlots[i].reset();
    Q_EMIT jobFinished(i, r);
    EmitTotal();
  }
  fReporting = false;
  if (fRunning && fRunningCount == 0 && fNextToReport == fNextToStart &&
      (fAborting || fNextToStart == fJobs.size()))
    FinishRun();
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
    r.Reason = s.StartFailed ? fStartError : job.FailReason;
    entry.Ran = false;
    entry.Reason = r.Reason;
    r.LogText = ErrorLogEntryText(entry);
    ++fFailures;
    return r;
  }

  r.Ran = true;
  r.ExitCode = s.ExitCode;
  r.WallMs = s.WallMs;
  r.AudioMs = s.Console.DecodedMs();
  TJobFacts f;
  f.ExitCode = s.ExitCode;
  f.Aborted = s.Aborted;
  f.WriteError = s.Console.WriteError();
  f.EmptyOutput = s.Console.EmptyOutput();
  f.DecodeErrors = s.Console.DecodeErrors();
  f.DecodedMs = s.Console.DecodedMs();
  f.ExpectedMs = ExpectedMs(job, s.Console.InputDurationMs());
  const QFileInfo temp(job.TempOutput);
  f.TempSize = temp.exists() ? temp.size() : -1;
  const TJobVerdict verdict = JudgeConversion(f);

  QString reason;
  switch (verdict) {
    case TJobVerdict::WriteError:
      reason = CurrentAppStrings().Main.ReasonWriteError;
      break;
    case TJobVerdict::NoAudio:
      reason = CurrentAppStrings().Main.ReasonNoAudio;
      break;
    case TJobVerdict::DecodeErrors:
      reason = CurrentAppStrings().Main.ReasonDecodeErrors;
      break;
    case TJobVerdict::ShortOutput:
      reason = FormatLangStr(CurrentAppStrings().Main.ReasonShortOutput, MsToTimeStr(f.DecodedMs),
                             MsToTimeStr(f.ExpectedMs));
      break;
    default:
      break;
  }

  bool keep = VerdictKeepsOutput(verdict);
  bool abortedWaiting = false;
  if (keep && fAborting) {
    // Finished, but reported after the user asked to stop: nothing more is put in place.
    keep = false;
    abortedWaiting = true;
    reason.clear();
  }
  if (keep && job.Tag != TConversionJob::TTag::None) {
    // The tag goes into the temporary file, so a failure leaves no untagged final file. Only
    // a complete output carries the settings fingerprint: a later "Update" run makes a
    // partial one again.
    const QString fingerprint = verdict == TJobVerdict::Ok ? job.Fingerprint : QString();
    const int rc = job.Tag == TConversionJob::TTag::Ape
                       ? TagFromApe(job.Input, job.TempOutput, job.ParamsAudio, &r.LeftOutCovers,
                                    {}, fingerprint)
                       : TagFromCue(job.TempOutput, job.CueTags, job.ParamsAudio, job.CoverFile,
                                    &r.LeftOutCovers, {}, fingerprint);
    if (rc != 0) {
      keep = false;
      reason = CurrentAppStrings().Main.ReasonTagNotWritten;
    }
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
      reason = FormatLangStr(CurrentAppStrings().Main.ReasonPartialKeptAs, reason,
                             QFileInfo(placed.Output).fileName());
    if (!placed.Ok) {
      keep = false;
      reason = CurrentAppStrings().Main.ReasonCannotPlaceOutput + QStringLiteral(": ") +
               platform::SystemErrorText(placed.Error);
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
  r.Reason = reason;

  // An aborted row is logged only when ffmpeg itself reported a failure.
  if (r.Kind == TJobResult::TKind::Failed ||
      (r.Kind == TJobResult::TKind::Aborted && s.ExitCode != 0)) {
    QStringList lines = s.Console.Lines();
    FilterConsoleOutput(lines, {job.Input, job.TempOutput});
    entry.ExitCode = s.ExitCode;
    entry.Output = r.Output;
    entry.Reason = reason;
    entry.Console = lines;
    r.LogText = ErrorLogEntryText(entry);
    ++fFailures;
  }
  return r;
}

void TConversionEngine::FinishRun() {
  fRunning = false;
  fGraceTimer->stop();
  Q_EMIT runFinished();
}

void TConversionEngine::EmitTotal() {
  if (fJobs.isEmpty()) return;
  // Reported jobs count whole, jobs not reached yet not at all; only the ones between are
  // looked at.
  qint64 sum = 100LL * fNextToReport;
  for (int i = fNextToReport; i < fNextToStart; ++i) {
    const TSlot &s = *fSlots[i];
    if (s.Ended)
      sum += 100;
    else if (s.Started)
      sum += s.Progress.Percent;
  }
  const int total = static_cast<int>(sum / fJobs.size());
  if (total == fLastTotal) return;
  fLastTotal = total;
  Q_EMIT totalProgress(total);
}

void TConversionEngine::Abort() {
  if (!fRunning || fAborting) return;
  fAborting = true;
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

QString JobStatusText(const TJobResult &r) {
  switch (r.Kind) {
    case TJobResult::TKind::Done:
      if (r.Exists == TOutputExists::Overwritten) return CurrentAppStrings().Main.OK_Overwritten;
      if (r.Exists == TOutputExists::Renamed) return CurrentAppStrings().Main.OK_Renamed;
      return CurrentAppStrings().Main.Done;
    case TJobResult::TKind::Skipped:
      return CurrentAppStrings().Main.Skipped;
    case TJobResult::TKind::Aborted:
      return CurrentAppStrings().Main.Aborted;
    case TJobResult::TKind::Failed:
      break;
  }
  const QString what =
      r.Ran && (r.ExitCode != 0 || r.Reason.isEmpty()) ? QString::number(r.ExitCode) : r.Reason;
  return CurrentAppStrings().Main.Error + QStringLiteral(" (") + what + QLatin1Char(')');
}

int EffectiveParallelConversions(int setting) {
  if (setting <= 0) return std::min(platform::UsableCpuCount(), MaxRunParallel);
  return std::min(setting, MaxRunParallel);
}
