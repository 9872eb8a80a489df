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
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTreeWidget>
#include <algorithm>
#include <stdexcept>

#include "app/gui/CategoryPanel.h"
#include "app/gui/Main.h"
#include "app/gui/RowStatus.h"
#include "app/gui/RunSummaryBar.h"
#include "conversion/ConversionRun.h"
#include "conversion/RunReport.h"
#include "conversion/gui/RunWindows.h"
#include "cue/CueTrackModel.h"
#include "cue/gui/CueTracks.h"
#include "process/ConRun.h"
#include "process/gui/Errors.h"
#include "process/gui/Progress.h"
#include "settings/FileList.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"
#include "ui/gui/Dialogs.h"
#include "ui/gui/WindowPlacement.h"
#include "util/KW_FileSystem.h"

namespace {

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

TPlanSettings TFormMain::PlanSettingsFor(bool cue) const {
  TPlanSettings s = MakePlanSettings(GetEncoderControls(), rbOutDirIsInDir->isChecked(),
                                     AppParams.RunParams, cbCueFileMask->currentText(),
                                     QDir::currentPath());
  s.Controls.IsCue = cue;
  return s;
}

namespace {

// What the tooltip of a row says about its output that exists already; empty when none does.
QString OutputMarkTip(const TOutputMark &c) {
  if (c.Exists == TOutputExists::NotExisting) return {};
  const TMainModuleStrings &M = AppStrings->Main;
  QString what;
  switch (c.Exists) {
    case TOutputExists::Renamed:
      what = FormatLangStr(M.OutputExistsRename, QFileInfo(c.Final).fileName());
      break;
    case TOutputExists::Overwritten:
      what = M.OutputExistsOverwrite;
      break;
    case TOutputExists::Skipped:
      what = M.OutputExistsSkip;
      break;
    case TOutputExists::NotExisting:
      break;
  }
  return FormatLangStr(M.OutputExists, c.Planned) + QLatin1Char('\n') + what;
}

}  // namespace

void TFormMain::RefreshOutputMarks() {
  if (Converting()) return;
  QList<TJobRow> rows;
  rows.reserve(lv->topLevelItemCount());
  for (int i = 0; i < lv->topLevelItemCount(); ++i) {
    const QTreeWidgetItem *item = lv->topLevelItem(i);
    rows.append(FileJobRow(i, LvItemPath(item), item->text(lvcDirectory)));
  }
  QList<TOutputMark> checks = MarkOutputs(rows, PlanSettingsFor(false));
  for (int i = 0; i < checks.size() && i < lv->topLevelItemCount(); ++i)
    SetRowOutputMark(lv->topLevelItem(i), lvcStatus, OutputMarkTip(checks.at(i)));
  checks = MarkOutputs(CueJobRows(*CueTracks, false), PlanSettingsFor(true));
  for (int i = 0; i < checks.size() && i < lvCue->topLevelItemCount(); ++i)
    SetRowOutputMark(lvCue->topLevelItem(i), kCueStatusColumn, OutputMarkTip(checks.at(i)));
}

void TFormMain::actSaveBATExecute() {
  const QString file =
      Dialogs().SaveFileName(this, StripMnemonic(AppStrings->Main.actSaveBAT), dlgSaveBATInitialDir,
                             QtFilter(dlgSaveBATFilter), QStringLiteral("sh"));
  if (file.isEmpty()) return;
  dlgSaveBATInitialDir = QFileInfo(file).absolutePath();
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
  // The track editor's unsaved edits go into the run or are given up, and it closes: the
  // tracks are read for the run now.
  CloseCueTrackEditor();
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

  // The rows show their status (not in script mode), in the status colours; a failed row
  // keeps its reason until it runs again.
  QTreeWidget *list = cue ? lvCue : lv;
  const int column = cue ? kCueStatusColumn : int(lvcStatus);
  auto setStatus = [&](int rowIndex, const TRowStatus &status) {
    if (!options.ScriptOnly) SetRowStatus(list->topLevelItem(rowIndex), column, status);
  };
  TRowStatus converting;
  converting.State = TRowStatus::TState::Converting;
  connect(&run, &TConversionRun::jobStarted, this,
          [&](const TConversionJob &job) { setStatus(job.RowIndex, converting); });
  // Where the outputs went: the folder of the last one made (else of the last one planned).
  QString outputFolder, plannedFolder;
  connect(&run, &TConversionRun::jobFinished, this,
          [&](const TConversionJob &job, const TJobResult &r) {
            if (r.OutputMade) outputFolder = QFileInfo(r.Output).absolutePath();
            if (!job.PlannedOutput.isEmpty())
              plannedFolder = QFileInfo(job.PlannedOutput).absolutePath();
            TRowStatus finished;
            finished.State = TRowStatus::TState::Finished;
            finished.Result = r;
            setStatus(job.RowIndex, finished);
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
          [&](int rowIndex) { setStatus(rowIndex, converting); });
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
  pnRunSummary->hide();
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
  if (!options.ScriptOnly) {
    // The end says what happened without a click: the bar above the lists, and a desktop
    // notification when no window of Velmora is active.
    if (outputFolder.isEmpty() && DirExists(plannedFolder)) outputFolder = plannedFolder;
    pnRunSummary->ShowRun(r.Converted, r.Failed, r.Skipped, r.AbortSeen, outputFolder);
    if (!QApplication::activeWindow() && OnDesktopNotify)
      OnDesktopNotify(AppStrings->Main.RunNotificationTitle, pnRunSummary->SummaryText());
  }
  if (r.ErrorCount > 0) {
    FormErrors->setWindowTitle(errorsCaption);
    if (!r.AbortForced) {
      if (!FormErrors->isVisible()) MoveBesideOwner(FormErrors);
      FormErrors->show();
      FormErrors->raise();
      FormErrors->ScrollToNewestEntry();
    }
  }
  if (r.PowerOff) ShutdownWindows();
  if (r.CloseProgram) {
    bProgramEndRequested = true;
    close();
  }
}
