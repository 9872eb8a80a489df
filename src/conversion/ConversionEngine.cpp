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
          [this, i](const QByteArray &bytes) { Guarded([&] { ReadChild(i, bytes); }); });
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
  if (fCheck && !fAborting && exitCode == 0) fCheck->OutputWritten(i, fJobs.at(i).TempOutput);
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
    const TJobResult r = Finalize(i);
    const qint64 planned = fJobs.at(i).ProgressSeconds;
    const qint64 secs = fSlots[i]->Progress.TotalSeconds;
    fReportedPlanned.Add(+1, TWeights::Of(planned));
    fReportedActual.Add(+1, TWeights::Of(secs > 0 ? secs : planned));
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

  // A step that fails says which step and the cause the system gave.
  const QString folder = QFileInfo(job.TempOutput).path();
  TJobReason reason;
  switch (verdict) {
    case TJobVerdict::ExitCode:
      reason = FailureFromConsole(s.Console.Lines(), s.ExitCode, job.Input, job.TempOutput);
      break;
    case TJobVerdict::WriteError:
      // ffmpeg ended with 0: its lines may still tell that the disk is full.
      reason = FailureFromConsole(s.Console.Lines(), 0, job.Input, job.TempOutput);
      if (reason.Code != TReasonCode::DiskFull && reason.Code != TReasonCode::OutputNotWritable) {
        const QString detail = reason.Detail;
        reason = FileStepReason(TReasonCode::WriteError, s.Console.WriteErrorCause(), folder);
        reason.Detail = detail;
      }
      break;
    case TJobVerdict::NoAudio:
      reason = TJobReason(TReasonCode::NoAudio);
      break;
    case TJobVerdict::NoProgress:
      reason = TJobReason(TReasonCode::NoProgress);
      break;
    case TJobVerdict::DecodeErrors:
      reason = TJobReason(TReasonCode::DecodeErrors);
      break;
    case TJobVerdict::ShortOutput:
      reason = TJobReason(TReasonCode::ShortOutput,
                          {MsToTimeStr(f.DecodedMs), MsToTimeStr(f.ExpectedMs)});
      break;
    default:
      break;
  }
  // ffmpeg's line names the file the user knows, not the hidden temporary one.
  if (!reason.Detail.isEmpty()) reason.Detail.replace(job.TempOutput, job.Output);

  bool keep = VerdictKeepsOutput(verdict);
  bool abortedWaiting = false;
  if (keep && fAborting) {
    // Finished, but reported after the user asked to stop: nothing more is put in place.
    keep = false;
    abortedWaiting = true;
    reason = TJobReason();
  }
  QByteArray codePage;  // of APE tag texts that were not UTF-8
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
    // The tag goes into the temporary file, so a failure leaves no untagged final file. Only
    // a complete output carries the settings fingerprint: a later "Update" run makes a
    // partial one again.
    const QString fingerprint = verdict == TJobVerdict::Ok ? job.Fingerprint : QString();
    int error = 0;
    const int rc = job.Tag == TConversionJob::TTag::Ape
                       ? TagFromApe(job.Input, job.TempOutput, job.ParamsAudio, &r.LeftOutCovers,
                                    {}, fingerprint, &error, &codePage)
                       : TagFromCue(job.TempOutput, job.CueTags, job.ParamsAudio, job.CoverFile,
                                    &r.LeftOutCovers, {}, fingerprint, &error);
    if (rc != 0) {
      keep = false;
      reason = FileStepReason(TReasonCode::TagNotWritten, error, folder);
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
      if (!codePage.isEmpty())
        r.Notes.append(FormatLangStr(M.ApeTagNotUtf8, job.Input, QString::fromLatin1(codePage)));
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
    QStringList lines = s.Console.Lines();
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
  const int total =
      whole > 0 ? std::clamp(static_cast<int>(done * 100.0 / whole), 0, 100) : 0;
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
