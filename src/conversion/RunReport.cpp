/*
 * Turns planned jobs and their results into JSON Lines and writes them to a file or standard
 * output. The plan side builds all its bytes first and hands them to WritePlan() in one go, while
 * TRunReport keeps its file open and adds a line for each finished job. AddJob() counts by the
 * same status word that goes into the line, and Finish() builds the summary from those counters,
 * so it has to come after the last AddJob(). Lines reach the file only after a successful Open().
 */
#include "conversion/RunReport.h"

#include <QSaveFile>
#include <algorithm>
#include <cstdio>

#include "conversion/JobReason.h"
#include "ui/AppStrings.h"
#include "util/JsonLine.h"

namespace {

// Looked up at each call, so reason texts follow the language in force when the line is built. The
// action and status words are literals and stay the same in every language.
const TMainModuleStrings &Texts() { return CurrentAppStrings().Main; }

// Why a job is skipped, in the user's language.
QString SkipReason(const TConversionJob &job) {
  // The last return also serves a job that was planned to run but whose result is Skipped, because
  // ReportJsonLine() comes here by the result's kind and not by the plan.
  if (job.UpToDate) return Texts().ReasonUpToDate;
  if (job.Skipped() && job.Output.isEmpty()) return Texts().ReasonNoFreeName;
  return Texts().ReasonOutputExists;
}

void AddTrack(TJsonLine &line, const TConversionJob &job) {
  // Track 0 is a track number like any other; only a negative value means that the job is no CUE
  // track.
  if (job.Track >= 0)
    line.Add("track", job.Track);
  else
    line.AddNull("track");
}

void AddSeconds(TJsonLine &line, const char *key, qint64 ms) {
  // A negative time means unknown and becomes null, while 0 stays a number. Dividing by 1000.0
  // keeps the fraction: 1500 ms gives 1.5 seconds.
  if (ms >= 0)
    line.AddFixed(key, static_cast<double>(ms) / 1000.0, 3);
  else
    line.AddNull(key);
}

}  // namespace

QString PlanAction(const TConversionJob &job) {
  // The order of the tests matters: a skipped job may have an empty Output, which differs from
  // PlannedOutput and would pass for a rename if the skip were not tested first.
  if (!job.FailReason.isEmpty()) return QStringLiteral("fail");
  if (job.Skipped()) return QStringLiteral("skip");
  if (job.Output != job.PlannedOutput) return QStringLiteral("rename");
  return QStringLiteral("convert");
}

QString ReportStatus(const TConversionJob &job, const TJobResult &r) {
  switch (r.Kind) {
    case TJobResult::TKind::Done:
      // Compares the name the file really got, so a job planned as "convert" is reported as
      // "renamed" when its name was taken before the output was placed.
      return r.Output != job.PlannedOutput ? QStringLiteral("renamed") : QStringLiteral("done");
    case TJobResult::TKind::Skipped:
      return QStringLiteral("skipped");
    case TJobResult::TKind::Failed:
      return QStringLiteral("failed");
    case TJobResult::TKind::Aborted:
      break;
  }
  return QStringLiteral("aborted");
}

QByteArray PlanJsonLine(const TConversionJob &job, const TPlan &plan) {
  const TPlanPart *part =
      job.Part >= 0 && job.Part < plan.Parts.size() ? &plan.Parts.at(job.Part) : nullptr;
  const bool track = job.Track >= 0;
  TJsonLine line;
  line.Add("job", job.Index).Add("unit", job.Unit).Add("input", job.Input);
  line.AddTextOrNull("sheet", part && part->Cue ? part->SheetFile : QString());
  AddTrack(line, job);
  // A job that will not run gets null times, empty args and a null fingerprint, but its line still
  // has every key.
  const bool runs = job.FailReason.isEmpty() && !job.Args.isEmpty();
  line.AddTextOrNull("start", track && runs ? job.CutStart : QString());
  line.AddTextOrNull("length", track && runs ? job.CutLength : QString());
  const QString action = PlanAction(job);
  line.Add("output", job.Output.isEmpty() ? job.PlannedOutput : job.Output)
      .Add("action", action)
      .Add("replaces", !job.Skipped() && job.FailReason.isEmpty() &&
                           job.Exists == TOutputExists::Overwritten &&
                           job.Output == job.PlannedOutput);
  if (!job.FailReason.isEmpty())
    line.Add("reason", ReasonShortText(job.FailReason, Texts()));
  else if (job.Skipped())
    line.Add("reason", SkipReason(job));
  else
    line.AddNull("reason");
  line.Add("args", runs ? job.ScriptArgs() : QStringList());
  line.AddTextOrNull("fingerprint", runs ? job.Fingerprint : QString());
  return line.Line();
}

QByteArray PlanJson(const TPlan &plan) {
  QByteArray out;
  for (const TConversionJob &job : plan.Jobs) out += PlanJsonLine(job, plan);
  // This row has no TConversionJob to build from, so it is written out by hand. Its keys and their
  // order must match PlanJsonLine(); a key added there is needed here too.
  if (plan.SettingsError) {
    TJsonLine line;
    line.Add("job", plan.ErrorJobIndex)
        .AddNull("unit")
        .Add("input", plan.ErrorInput)
        .AddNull("sheet")
        .AddNull("track")
        .AddNull("start")
        .AddNull("length")
        .AddNull("output")
        .Add("action", "fail")
        .Add("replaces", false)
        .Add("reason", plan.SettingsErrorText)
        .Add("args", QStringList())
        .AddNull("fingerprint");
    out += line.Line();
  }
  return out;
}

QByteArray ReportJsonLine(const TConversionJob &job, const TJobResult &r) {
  TJsonLine line;
  line.Add("job", job.Index).Add("unit", job.Unit).Add("input", job.Input);
  AddTrack(line, job);
  const QString status = ReportStatus(job, r);
  // PlaceOutput() also sets Overwritten when the input kept its own name and the output took a
  // number. With a.mp3 planned and a_001.mp3 written, the name comparison makes "replaced" false.
  line.Add("output", r.Output.isEmpty() ? job.PlannedOutput : r.Output)
      .Add("status", status)
      .Add("replaced", r.Kind == TJobResult::TKind::Done &&
                           r.Exists == TOutputExists::Overwritten && r.Output == job.PlannedOutput);
  if (r.Kind == TJobResult::TKind::Skipped)
    line.Add("reason", SkipReason(job));
  else
    line.AddTextOrNull("reason",
                       r.Reason.isEmpty() ? QString() : ReasonShortText(r.Reason, Texts()));
  // Exit code 0 is a real result, so Ran decides between a number and null.
  if (r.Ran)
    line.Add("exit_code", static_cast<qint64>(r.ExitCode));
  else
    line.AddNull("exit_code");
  if (r.OutputMade && r.OutputBytes >= 0)
    line.Add("output_bytes", r.OutputBytes);
  else
    line.AddNull("output_bytes");
  AddSeconds(line, "audio_seconds", r.AudioMs);
  AddSeconds(line, "wall_seconds", r.WallMs);
  // The proof of a split track: "verified", "failed", or "unproved" with the reason; null
  // when no proof was asked for.
  switch (r.Proof.Kind) {
    case TOutputVerdict::TKind::Passed:
      line.Add("proof", QStringLiteral("verified")).AddNull("proof_reason");
      break;
    case TOutputVerdict::TKind::Failed:
      line.Add("proof", QStringLiteral("failed")).Add("proof_reason", r.Proof.Reason);
      break;
    case TOutputVerdict::TKind::NotChecked:
      if (r.Proof.Reason.isEmpty())
        line.AddNull("proof").AddNull("proof_reason");
      else
        line.Add("proof", QStringLiteral("unproved")).Add("proof_reason", r.Proof.Reason);
      break;
  }
  return line.Line();
}

bool TRunReport::Open(const QString &path, QString *error) {
  fToStandardOutput = path == QLatin1String("-");
  if (fToStandardOutput) {
    // Qt does not close a FILE handle it was given, so stdout stays usable after fFile is closed.
    fOpen = fFile.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
  } else {
    fFile.setFileName(path);
    fOpen = fFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
  }
  if (!fOpen && error) *error = fFile.errorString();
  return fOpen;
}

bool TRunReport::Write(const QByteArray &line) {
  // Without an open report this returns false but leaves fWriteFailed alone, so WriteFailed()
  // speaks only of lines that an open report could not take.
  if (!fOpen) return false;
  // The place to return to if the write fails. When 30 bytes of an 80-byte line reach a file of
  // 200 bytes, it is cut back to 200 and the next line starts there. Standard output cannot be cut
  // back, so no position is taken for it.
  const qint64 before = fToStandardOutput ? 0 : fFile.pos();
  if (fFile.write(line) == line.size() && fFile.flush()) return true;
  // Half a line is no line: the file ends where it ended before.
  if (!fToStandardOutput) {
    fFile.resize(before);
    fFile.seek(before);
  }
  fWriteFailed = true;
  return false;
}

void TRunReport::AddJob(const TConversionJob &job, const TJobResult &r) {
  // The job is counted whether or not its line can be written, so the summary's counts can exceed
  // the lines in the file.
  const QString status = ReportStatus(job, r);
  if (status == QLatin1String("done"))
    ++fDone;
  else if (status == QLatin1String("renamed"))
    ++fRenamed;
  else if (status == QLatin1String("skipped"))
    ++fSkipped;
  else if (status == QLatin1String("failed"))
    ++fFailed;
  else
    ++fAborted;
  Write(ReportJsonLine(job, r));
}

void TRunReport::Finish(int jobs, int unusableInputs, const QString &slice, int signal,
                        const QString &stopped, int exitStatus) {
  // Jobs that never came to AddJob() are the ones not run: of 10 jobs with 6 done, 1 failed and 1
  // aborted, 2 remain.
  const int reported = fDone + fRenamed + fSkipped + fFailed + fAborted;
  TJsonLine line;
  line.Add("summary", true)
      .AddTextOrNull("slice", slice)
      .Add("jobs", jobs)
      .Add("done", fDone)
      .Add("renamed", fRenamed)
      .Add("skipped", fSkipped)
      .Add("failed", fFailed)
      .Add("aborted", fAborted)
      .Add("not_run", std::max(0, jobs - reported))
      .Add("unusable_inputs", unusableInputs)
      .Add("signal", signal)
      .AddTextOrNull("stopped", stopped)
      .Add("exit_status", exitStatus);
  Write(line.Line());
}

bool WritePlan(const QString &path, const QByteArray &json, QString *error) {
  if (path.isEmpty() || path == QLatin1String("-")) {
    // The flush is part of the test because fwrite() may only have filled the buffer, and a write
    // error can first show when it is emptied.
    const bool ok = std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout) ==
                        static_cast<size_t>(json.size()) &&
                    std::fflush(stdout) == 0;
    if (!ok && error) *error = QStringLiteral("standard output");
    return ok;
  }
  QSaveFile f(path);
  // The tests stop at the first failure, so commit() is not reached after a short write and a file
  // already at `path` keeps its content.
  if (!f.open(QIODevice::WriteOnly) || f.write(json) != json.size() || !f.commit()) {
    if (error) *error = f.errorString();
    f.cancelWriting();
    return false;
  }
  return true;
}
