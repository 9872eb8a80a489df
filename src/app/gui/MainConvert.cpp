// The main window's side of a conversion run: it reads its controls into the run's options,
// shows the run (row statuses, progress window, error log) and carries out what the run
// decided for its end. The run itself is TConversionRun's.

// The batch conversion of the main window: every checked row of the active list, one
// ffmpeg run per output file.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTreeWidget>
#include <algorithm>
#include <stdexcept>

#include "app/gui/CategoryPanel.h"
#include "app/gui/Main.h"
#include "conversion/ConversionRun.h"
#include "conversion/RunReport.h"
#include "conversion/gui/RunWindows.h"
#include "cue/CueTrackModel.h"
#include "process/ConRun.h"
#include "process/gui/Errors.h"
#include "process/gui/Progress.h"
#include "settings/FileList.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"
#include "ui/gui/Dialogs.h"

namespace {

QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The run's messages become message boxes of the window.
class TWindowRunUser : public TRunUser {
 public:
  explicit TWindowRunUser(QWidget *owner) : fOwner(owner) {}
  void Warn(const QString &text) override { ShowWarning(fOwner, text); }

 private:
  QWidget *fOwner;
};

}  // namespace

TEncoderControls TFormMain::GetEncoderControls() const {
  TEncoderControls c;
  c.OutputFormat = cbOutputFormat->currentIndex();
  c.BitrateMode = cbBitrateMode->currentIndex();
  c.Preset = cbPresets->currentIndex();
  c.AudioBitrate = cbAudioBitrate->currentText();
  c.AudioSampling = cbAudioSampling->currentText();
  c.AudioChannels = cbAudioChannels->currentText();
  c.AudioVolume = tbAudioVolume->value();
  c.FlacCompression = udFlacCompression->value();
  c.OpusBitrate = udOpusBitrate->value();
  c.AacBitrate = udAacBitrate->value();
  c.ReplayGain = std::max(0, cbReplayGain->currentIndex());
  c.TimeStart = chTimeStart->isChecked();
  c.TimeStartH = udTimeStartH->value();
  c.TimeStartM = udTimeStartM->value();
  c.TimeStartS = udTimeStartS->value();
  c.TimeStartMs = udTimeStartMs->value();
  c.TimeEnd = chTimeEnd->isChecked();
  c.TimeEndH = udTimeEndH->value();
  c.TimeEndM = udTimeEndM->value();
  c.TimeEndS = udTimeEndS->value();
  c.TimeEndMs = udTimeEndMs->value();
  c.OutputExists = cbOutputExists->currentIndex();
  c.AfterConversion = cbAfterConversion->currentIndex();
  c.OutDir = edOutDir->text();
  c.IsCue = IsCue();
  c.bPreviewFromPercent = bPreviewFromPercent;
  return c;
}

TEncoderControls TFormMain::EncoderControlsFor(const TEncodingParams &ep) const {
  TEncoderControls c = GetEncoderControls();
  if (const TCueTrack *t = CueTrackOf(static_cast<const QTreeWidgetItem *>(ep.li))) {
    c.CueRowCaption = t->No;
    c.CueSubItems = {t->Title, t->Performer, t->Start, t->End, t->Duration, t->AudioFile};
    c.CueExactStart = t->ExactStart();
    c.CueExactDuration = t->ExactDuration();
  }
  return c;
}

void TFormMain::GetEncodingParams(TEncodingParams &ep, bool ShowErrors) {
  const TEncoderControls c = EncoderControlsFor(ep);
  QStringList errors;
  ::GetEncodingParams(c, ep, ShowErrors ? &errors : nullptr);
  for (const QString &e : errors) ShowWarning(this, e);
}

QString TFormMain::GetExt(bool bIncludeDot) const {
  return ::GetExt(GetEncoderControls(), bIncludeDot);
}

void TFormMain::actConvertExecute() { RunConversion(QString()); }

void TFormMain::actSaveBATExecute() {
  const QString file =
      Dialogs().SaveFileName(this, StripMnemonic(AppStrings->Main.actSaveBAT), dlgSaveBATInitialDir,
                             QtFilter(dlgSaveBATFilter), QStringLiteral("sh"));
  if (file.isEmpty()) return;
  RunConversion(file);
}

void TFormMain::RunConversion(const QString &scriptFile) {
  if (Converting()) return;
  ClosePreview();
  PreviewStartPercent = 0;
  bPreviewFromPercent = false;
  LastRunExitStatus = 1;  // until the run gets through
  RunSignal = 0;

  const bool cue = IsCue();
  const TRunParams &runParams = AppParams.RunParams;
  TRunOptions options;
  options.ScriptOnly = !scriptFile.isEmpty();
  options.ScriptFile = scriptFile;
  options.Run = runParams;
  options.Settings = MakePlanSettings(GetEncoderControls(), rbOutDirIsInDir->isChecked(), runParams,
                                      cbCueFileMask->currentText(), QDir::currentPath());
  options.FFmpeg = GetFFmpegExe(AppParams);
  options.Parallel = EffectiveParallelConversions(
      runParams.Parallel > 0 ? runParams.Parallel : AppParams.ParallelConversions);
  options.SavePlaylist = chCueSaveM3u->isChecked();
  options.AfterConversion = cbAfterConversion->currentIndex();
  options.Verify = EffectiveVerifyOptions(chCueVerify->isChecked(), chCueAccurateRip->isChecked(),
                                          chCueStopOnMismatch->isChecked(), runParams);
  options.Verify.Fetcher = Fetcher;

  TWindowRunUser user(this);
  TConversionRun run(user);
  run.SetOptions(options);
  if (cue) {
    run.SetCueTracks(*CueTracks);
  } else {
    QList<TJobRow> rows;
    for (int i = 0; i < lv->topLevelItemCount(); ++i) {
      const QTreeWidgetItem *item = lv->topLevelItem(i);
      if (item->checkState(0) == Qt::Checked)
        rows.append(FileJobRow(i, LvItemPath(item), item->text(lvcDirectory)));
    }
    run.SetRows(rows);
  }

  // The rows show their status (not in script mode), in the status colours.
  QTreeWidget *list = cue ? lvCue : lv;
  const int column = cue ? kCueStatusColumn : int(lvcStatus);
  auto setStatus = [&](int rowIndex, const QString &status, const QColor &color = QColor()) {
    QTreeWidgetItem *row = list->topLevelItem(rowIndex);
    if (options.ScriptOnly || !row) return;
    row->setText(column, status);
    row->setToolTip(column, status);
    row->setForeground(column, color.isValid() ? QBrush(color) : QBrush());
  };
  connect(&run, &TConversionRun::jobStarted, this,
          [&](const TConversionJob &job) { setStatus(job.RowIndex, AppStrings->Main.Converting); });
  connect(&run, &TConversionRun::jobFinished, this,
          [&](const TConversionJob &job, const TJobResult &r) {
            const QString status = JobStatusText(r);
            if (r.Kind == TJobResult::TKind::Skipped)
              setStatus(job.RowIndex, status);
            else
              setStatus(job.RowIndex, status,
                        ToQColor(r.Kind == TJobResult::TKind::Done ? AppParams.ColorOK
                                                                   : AppParams.ColorError));
          });
  // What the rip log and AccurateRip say of each track: a run says it anew (or not at all).
  if (cue && !options.ScriptOnly)
    for (int i = 0; i < lvCue->topLevelItemCount(); ++i) {
      lvCue->topLevelItem(i)->setText(kCueCheckColumn, QString());
      lvCue->topLevelItem(i)->setToolTip(kCueCheckColumn, QString());
    }
  connect(&run, &TConversionRun::cueTrackNote, this, [this](int rowIndex, const QString &text) {
    if (QTreeWidgetItem *row = lvCue->topLevelItem(rowIndex)) {
      row->setText(kCueCheckColumn, text);
      row->setToolTip(kCueCheckColumn, text);
    }
  });
  // An invalid encoder setting ended the run at this row: it keeps "Converting".
  connect(&run, &TConversionRun::stoppedAtRow, this,
          [&](int rowIndex) { setStatus(rowIndex, AppStrings->Main.Converting); });
  ShowRunInWindows(run, *FormProgress, *FormErrors);
  // -REPORT=: one line per finished row, the summary after the run.
  TRunReport report;
  if (!runParams.ReportFile.isEmpty() && !options.ScriptOnly) {
    QString error;
    if (report.Open(runParams.ReportFile, &error))
      connect(&run, &TConversionRun::jobFinished, this,
              [&report](const TConversionJob &job, const TJobResult &r) { report.AddJob(job, r); });
    else
      ShowWarning(this, FormatLangStr(AppStrings->Main.CannotWriteFile, runParams.ReportFile) +
                            QLatin1Char('\n') + error);
  }

  fRun = &run;
  DisableAll();
  const TRunResult r = run.Run();
  fRun = nullptr;
  EnableAll();
  setWindowTitle(QStringLiteral("Velmora 1.0"));
  cpg->scrollToTop();

  LastRunExitStatus = r.ExitStatus;
  RunSignal = r.Signal;
  if (report.IsOpen()) {
    const int status = RunSignal != 0 ? 128 + RunSignal
                       : r.ExitStatus == 0 && InputProblemCount == 0 && !report.WriteFailed() ? 0
                                                                                              : 1;
    const QString slice =
        runParams.SliceCount > 0
            ? QStringLiteral("%1/%2").arg(runParams.SliceIndex).arg(runParams.SliceCount)
            : QString();
    report.Finish(r.Jobs, InputProblemCount, slice, r.Signal, r.Stopped, status);
  }
  if (RunSignal != 0) {
    // Velmora was asked to end while it converted: the children are stopped and their
    // temporary files gone; the program ends with the shell's status for the signal.
    bProgramEndRequested = true;
    hide();
    FormProgress->hide();
    close();
    QCoreApplication::exit(128 + RunSignal);
    return;
  }
  // ffmpeg could not be started: the run ended; the program's error handler tells why.
  if (!r.StartError.isEmpty()) throw EOSError(r.StartErrorCode, r.StartError);
  // An error ended the run (its temporary files are gone): the same handler tells what it was.
  if (!r.Error.isEmpty()) throw std::runtime_error(r.Error.toStdString());
  if ((!r.ReachedEnd && r.CloseProgram) || bQuitAfterRun) {
    // Also when the user chose to quit during the run: it has ended now.
    bQuitAfterRun = false;
    bProgramEndRequested = true;
    close();
    return;
  }
  if (!r.ReachedEnd) return;

  const QString errorsCaption = AppStrings->Main.Errors + QStringLiteral(" (") +
                                QString::number(r.ErrorCount) + QLatin1Char(')');
  if (runParams.bAutoClose) {
    if (r.ErrorCount > 0 && runParams.Silent != 2) {
      FormErrors->setWindowTitle(errorsCaption);
      if (!r.AbortForced) Dialogs().ExecModal(FormErrors);
    }
    hide();
    FormProgress->hide();
    bProgramEndRequested = true;
    close();
    return;
  }
  if (r.ErrorCount > 0) {
    if (!r.AbortForced) FormErrors->ShowBeside(FormProgress);
    FormErrors->setWindowTitle(errorsCaption);
  }
  if (r.PowerOff) ShutdownWindows();
  if (r.CloseProgram) {
    bProgramEndRequested = true;
    close();
  }
}
