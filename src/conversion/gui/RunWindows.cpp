#include "conversion/gui/RunWindows.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <memory>

#include "conversion/ConversionRun.h"
#include "conversion/JobReason.h"
#include "process/ProgressInfo.h"
#include "process/gui/Errors.h"
#include "process/gui/Progress.h"
#include "ui/gui/ElidedLabel.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"
#include "util/KW_Strings.h"

namespace {

// What the progress window shows of a run: which row each running conversion has, and the
// one figure of the whole run.
struct TRunView {
  int Files = 0;
  int Finished = 0;
  int Percent = 0;
  QList<int> RowJob;     // per row of the window: the No of the conversion running in it, or -1
  QHash<int, int> RowOf;  // No of a conversion -> its row
};

}  // namespace

QString ProgressJobName(const TConversionJob &job, bool cue) {
  if (cue && !job.CueTags.Title.trimmed().isEmpty()) {
    const QString no = job.CueTags.TrackNo.trimmed();
    return no.isEmpty() ? job.CueTags.Title
                        : PadLeft(no, 2, QLatin1Char('0')) + QStringLiteral(". ") +
                              job.CueTags.Title;
  }
  const QString out = job.Output.isEmpty() ? job.PlannedOutput : job.Output;
  return QFileInfo(out.isEmpty() ? job.Input : out).fileName();
}

void ShowRunInWindows(TConversionRun &run, TFormProgress &progress, TFormErrors &errors) {
  // The log keeps the entries of earlier runs; this run's come under a heading of their own.
  errors.BeginRun();
  QObject::connect(&run, &TConversionRun::logEntry, &errors, &TFormErrors::AddErrorLogEntry);

  progress.SetRunControl([&run] { run.Abort(); }, [&run] { return run.AbortRequested(); });
  const auto view = std::make_shared<TRunView>();
  const int parallel = std::max(1, run.Options().Parallel);
  const bool shows = run.Options().ShowsProgress();
  const bool cue = run.IsCue();
  TFormProgress *p = &progress;

  QObject::connect(&run, &TConversionRun::runStarted, p, [p, view, parallel, shows](int files) {
    view->Files = files;
    view->RowJob = QList<int>(std::max(1, std::min(parallel, files)), -1);
    p->BeginRun(files, static_cast<int>(view->RowJob.size()));
    p->SetPbColor(AppParams.ColorProgressDark);
    p->actAbort->setText(AppStrings ? AppStrings->Main.Abort : QStringLiteral("Abort"));
    p->ShowOverall(0, files, 0);
    if (!shows) return;
    p->show();
    p->raise();
  });
  QObject::connect(&run, &TConversionRun::jobStarted, p, [p, view, cue](const TConversionJob &job) {
    int row = static_cast<int>(view->RowJob.indexOf(-1));
    if (row < 0) row = 0;  // more running than rows cannot happen; the first row takes it
    view->RowJob[row] = job.No;
    view->RowOf.insert(job.No, row);
    const QString out = job.Output.isEmpty() ? job.PlannedOutput : job.Output;
    p->BeginJob(row, ProgressJobName(job, cue), job.Input + QStringLiteral("\n-> ") + out);
  });
  QObject::connect(&run, &TConversionRun::jobProgress, p,
                   [p, view](const TConversionJob &job, const TJobProgress &pr) {
                     const int row = view->RowOf.value(job.No, -1);
                     if (row >= 0) p->ShowJobProgress(row, pr.Values, pr.TotalSeconds);
                   });
  QObject::connect(&run, &TConversionRun::totalProgress, p, [p, view](int percent) {
    view->Percent = percent;
    p->ShowOverall(view->Finished, view->Files, view->Percent);
  });
  QObject::connect(
      &run, &TConversionRun::jobFinished, p, [p, view](const TConversionJob &job, const TJobResult &r) {
        using TOutcome = TFormProgress::TFileOutcome;
        TOutcome outcome = TOutcome::Done;
        TColor color = AppParams.ColorOK;
        QString tip;
        switch (r.Kind) {
          case TJobResult::TKind::Done:
            break;
          case TJobResult::TKind::Skipped:
            outcome = TOutcome::Skipped;
            break;
          case TJobResult::TKind::Failed:
            outcome = TOutcome::Failed;
            color = AppParams.ColorError;
            if (AppStrings)
              tip = FormatLangStr(AppStrings->Main.StatusError, ReasonFullText(r.Reason));
            break;
          case TJobResult::TKind::Aborted:
            outcome = TOutcome::Aborted;
            color = AppParams.ColorError;
            break;
        }
        if (r.Kind != TJobResult::TKind::Aborted) ++view->Finished;
        // The row keeps the result until another conversion takes it.
        const int row = view->RowOf.take(job.No);
        if (row >= 0 && row < view->RowJob.size() && view->RowJob.at(row) == job.No) {
          view->RowJob[row] = -1;
          p->ShowJobResult(row, JobStatusText(r), outcome, color, tip);
        }
        p->ShowOverall(view->Finished, view->Files, view->Percent);
      });
  QObject::connect(&run, &TConversionRun::runFinished, p, [p, &run, &errors](const TRunResult &r) {
    QObject::disconnect(&run, nullptr, p, nullptr);
    QObject::disconnect(&run, nullptr, &errors, nullptr);
    p->SetRunControl({}, {});
    if (r.ReachedEnd && !run.Options().ScriptOnly)
      p->ShowRunSummary(r.Converted, r.Failed, r.Skipped);
    p->actAbort->setText(AppStrings ? AppStrings->Main.Close : QStringLiteral("Close"));
    p->EndRun();
    if (p->chCloseAfterConversion->isChecked()) p->hide();
  });
}
