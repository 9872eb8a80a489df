// The batch conversion of the main window: every checked row of the active list, one
// ffmpeg run per output file.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

#include "app/PROCS.h"
#include "app/gui/CategoryPanel.h"
#include "app/gui/Main.h"
#include "conversion/Batch.h"
#include "conversion/ConversionEngine.h"
#include "conversion/JobPlanner.h"
#include "conversion/RunState.h"
#include "cue/CuePage.h"
#include "cue/CueUtils.h"
#include "platform/Platform.h"
#include "process/ConRun.h"
#include "process/ErrorLog.h"
#include "process/ProgressInfo.h"
#include "process/gui/Errors.h"
#include "process/gui/Progress.h"
#include "settings/FileList.h"
#include "tags/TagTransfer.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"
#include "ui/gui/Dialogs.h"
#include "util/KW_FileSystem.h"
#include "util/KW_Strings.h"
#include "util/TextFiles.h"

namespace {

// Runs a function when the scope ends, also when an exception leaves it.
template <typename F>
class TFinally {
 public:
  explicit TFinally(F f) : fF(std::move(f)) {}
  ~TFinally() { fF(); }
  TFinally(const TFinally &) = delete;
  TFinally &operator=(const TFinally &) = delete;

 private:
  F fF;
};

QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The CUE track list's columns: 0 title, 1 performer, 2 start, 3 end, 4 duration, 5 audio
// file; the track number is the row caption, shown in front of them.
constexpr int kCueSubItemOffset = 1;
QString CueSubItem(const QTreeWidgetItem *row, int subItem) {
  return row->text(subItem + kCueSubItemOffset);
}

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
  if (ep.li) {
    const auto *row = static_cast<const QTreeWidgetItem *>(ep.li);
    c.CueRowCaption = row->text(0);
    for (int i = kCueSubItemOffset; i < row->columnCount(); ++i) c.CueSubItems.append(row->text(i));
    CueRowExactTimes(row, c.CueExactStart, c.CueExactDuration);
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

bool TFormMain::AddTag(const QString &ApeFile, const QString &Mp3File, QTreeWidgetItem *) {
  QList<TLeftOutCover> leftOut;
  TagFromApe(ApeFile, Mp3File, EncodingParams.ParamsAudio, &leftOut);
  NoteLeftOutCovers(leftOut, Mp3File);
  return true;
}

void TFormMain::NoteLeftOutCovers(const QList<TLeftOutCover> &leftOut, const QString &Mp3File) {
  if (!FormErrors) return;
  // A note, not an error: the file itself was converted and tagged.
  for (const TLeftOutCover &c : leftOut)
    FormErrors->AddErrorLogEntry(FormatLangStr(AppStrings->Main.CoverArtTooLarge, c.Name, Mp3File),
                                 0);
}

void TFormMain::actConvertExecute() {
  if (bConverting) return;
  bool abortSeen = false;
  bool closeProgram = false;
  LastRunExitStatus = 1;  // until the run gets through
  const bool reachedEnd = RunBatch(abortSeen, closeProgram);
  if (RunSignal != 0) {
    // Velmora was asked to end while it converted: the children are stopped and their
    // temporary files gone; the program ends with status 1.
    LastRunExitStatus = 1;
    bProgramEndRequested = true;
    hide();
    FormProgress->hide();
    close();
    QCoreApplication::exit(1);
    return;
  }
  if (closeProgram || bQuitAfterRun) {
    // Also when the user chose to quit during the run: it has ended now.
    bQuitAfterRun = false;
    bProgramEndRequested = true;
    close();
    return;
  }
  if (!reachedEnd) return;

  const TRunParams &run = AppParams.RunParams;
  const QString errorsCaption = AppStrings->Main.Errors + QStringLiteral(" (") +
                                QString::number(ErrorCount) + QLatin1Char(')');
  if (run.bAutoClose) {
    if (ErrorCount > 0 && run.Silent != 2) {
      FormErrors->setWindowTitle(errorsCaption);
      if (!bAbortForced) Dialogs().ExecModal(FormErrors);
    }
    hide();
    FormProgress->hide();
    bProgramEndRequested = true;
    close();
    return;
  }
  if (ErrorCount > 0) {
    if (!bAbortForced) FormErrors->ShowBeside(FormProgress);
    FormErrors->setWindowTitle(errorsCaption);
  }
  if (!bSaveBatOnly && !abortSeen && ErrorCount == 0) {
    const int choice = cbAfterConversion->currentIndex();
    if (choice == enc::acCloseApp) {
      bProgramEndRequested = true;
      close();
    } else if (choice == enc::acShutdown) {
      ShutdownWindows();
      bProgramEndRequested = true;
      close();
    }
  }
  bAbortForced = false;
}

void TFormMain::actSaveBATExecute() {
  const QString file =
      Dialogs().SaveFileName(this, StripMnemonic(AppStrings->Main.actSaveBAT), dlgSaveBATInitialDir,
                             QtFilter(dlgSaveBATFilter), QStringLiteral("sh"));
  if (file.isEmpty()) return;
  BatFileName = file;
  bSaveBatOnly = true;
  TFinally back([] { bSaveBatOnly = false; });
  actConvert->trigger();
}

bool TFormMain::RunBatch(bool &abortSeen, bool &closeProgram) {
  const TMainModuleStrings &M = AppStrings->Main;
  const TRunParams &run = AppParams.RunParams;

  bAbortForced = false;
  bAbortRequested = false;
  bConverting = true;
  RunSignal = 0;
  TConversionEngine engine;

  // Clean-up: runs on every way out of the run, the early ones and errors included.
  TFinally cleanUp([&] {
    FilterConsoleOutput();
    bConverting = false;
    EnableAll();
    setWindowTitle(QStringLiteral("Velmora 1.0"));
    if (FormProgress) {
      // The children have ended: a pending grace timer of an abort must not fire into the
      // next run.
      FormProgress->tmAbort->stop();
      FormProgress->OnAbortRun = {};
      FormProgress->ShowRunningJobs({});
      FormProgress->actAbort->setText(AppStrings->Main.Close);
      FormProgress->EndRun();
      if (FormProgress->chCloseAfterConversion->isChecked()) FormProgress->hide();
    }
    bAbortRequested = false;
    cpg->scrollToTop();
  });

  FormErrors->ClearErrors();
  ClosePreview();
  PreviewStartPercent = 0;
  bPreviewFromPercent = false;
  EncodingParams.StartOffsetMs = 0;

  const bool cue = IsCue();
  QTreeWidget *list = cue ? lvCue : lv;
  FormErrors->setWindowTitle(AppStrings->Errors.Caption);
  // The status texts are taken once, at the start.
  const QString sClose = M.Close;

  EncodingParams.li = nullptr;
  GetEncodingParams(EncodingParams, false);
  DisableAll();

  if (EncodingParams.ffmpeg.isEmpty() || !QFileInfo(EncodingParams.ffmpeg).isFile()) {
    ShowFFmpegNotFound(this);
    return false;
  }

  FormProgress->pbFile->setValue(0);
  FormProgress->ShowTotalProgress(0);
  FormProgress->actAbort->setText(M.Abort);

  FilesToConvert = GetCheckedCount(!cue);
  if (FilesToConvert == 0) return false;
  FormProgress->ShowFilesFinished(0, FilesToConvert);

  if (!bSaveBatOnly && !(run.bAutoConvert && run.Silent >= 1)) {
    FormProgress->show();
    FormProgress->raise();
  }

  TPlanSettings settings;
  settings.Controls = GetEncoderControls();
  settings.Naming.bAutoConvert = run.bAutoConvert;
  settings.Naming.OutFile = run.OutFile;
  settings.Naming.OutDir = run.OutDir;
  settings.Naming.bOutDirIsInDir = rbOutDirIsInDir->isChecked();
  settings.Naming.edOutDir = edOutDir->text();
  settings.Policy = EffectiveOverwritePolicy(run, cbOutputExists->currentIndex());
  settings.CueMask = cbCueFileMask->currentText();
  settings.StartDir = QDir::currentPath();
  settings.RunId = platform::ProcessId();
  if (cue) settings.CueCover = CueFolderCover();

  // A chosen output folder must exist; an empty one names no folder at all (the output
  // would land in the root folder).
  bool fromCommandLine = false;
  QString folder;
  if (OutputFolderNeeded(AbsoluteNaming(settings.Naming, settings.StartDir), folder,
                         &fromCommandLine) &&
      !ForceDirectories(folder)) {
    const QString msg = FormatLangStr(M.CantCreateDirectory, folder);
    if (!fromCommandLine) {
      ShowWarning(this, msg);
      return false;
    }
    if (run.Silent < 2) {
      ShowWarning(this, msg);
      closeProgram = true;
      return false;
    }
  }

  QList<TJobRow> rows;
  for (int rowIndex = 0; rowIndex < list->topLevelItemCount(); ++rowIndex) {
    const QTreeWidgetItem *item = list->topLevelItem(rowIndex);
    if (item->checkState(0) != Qt::Checked) continue;
    TJobRow r;
    r.RowIndex = rowIndex;
    if (cue) {
      r.Input = CueSubItem(item, 5);
      r.CueCaption = item->text(0);
      for (int c = 0; c <= 5; ++c) r.CueSubItems.append(CueSubItem(item, c));
      r.CueName = CueRowNameInfo(item);
      r.CueTags = CueRowTagTexts(item);
      CueRowExactTimes(item, r.CueExactStart, r.CueExactDuration);
    } else {
      r.Input = LvItemPath(item);
      r.InputDir = item->text(lvcDirectory);
    }
    // A CUE track whose sheet gives it unusable times, and an input that is gone, a folder or
    // a named pipe (which would block ffmpeg for ever), fail with the reason and no ffmpeg run.
    if (cue) r.FailReason = CueRowProblem(item);
    if (r.FailReason.isEmpty()) r.FailReason = InputFileProblem(r.Input);
    rows.append(r);
  }
  const TPlan plan = PlanConversionJobs(rows, settings);

  auto rowOf = [&](int job) { return list->topLevelItem(plan.Jobs.at(job).RowIndex); };
  auto setStatus = [&](QTreeWidgetItem *row, const QString &status,
                       const QColor &color = QColor()) {
    if (bSaveBatOnly || !row) return;
    // The status is the last column of either list.
    const int column = cue ? kCueStatusColumn : int(lvcStatus);
    row->setText(column, status);
    row->setToolTip(column, status);
    row->setForeground(column, color.isValid() ? QBrush(color) : QBrush());
  };

  if (bSaveBatOnly) {
    // Script mode: the decisions of a run, written as a script; nothing runs.
    for (const TConversionJob &job : plan.Jobs)
      if (job.Skipped()) FormProgress->lblStatus->setText(M.Skipped);
    if (plan.SettingsError) {
      // No script is written; the user who asked for one learns why.
      GetEncodingParams(EncodingParams, true);
      return false;
    }
    QString error;
    if (!BatFileName.isEmpty() &&
        !WriteScriptFile(BatFileName, ScriptLines(plan, EncodingParams.ffmpeg), &error)) {
      ShowWarning(this, FormatLangStr(M.CannotWriteFile, BatFileName) + QLatin1Char('\n') + error);
      return false;
    }
    FormProgress->actAbort->setText(sClose);
    LastRunExitStatus = 0;
    return true;
  }

  // The engine's reports become row statuses, progress, log entries.
  QList<int> running;  // started, not yet reported; the first one fills the file labels
  int shown = -1;
  int converted = 0, failed = 0, skipped = 0, finished = 0;
  // A file taking the labels clears everything the previous one left in them.
  auto showFile = [&](int job) {
    shown = job;
    if (job < 0) return;
    const TConversionJob &j = plan.Jobs.at(job);
    CurrentFileNo = j.No;
    FormProgress->BeginFile(j.Input, j.Output, j.No, FilesToConvert, AppParams.ColorProgressDark);
  };
  QHash<int, int> percents;
  auto showRunning = [&] {
    QStringList lines;
    if (running.size() > 1 || engine.Parallel() > 1)
      for (const int j : running)
        lines.append(ProgressStatusText(plan.Jobs.at(j).No, FilesToConvert, percents.value(j)) +
                     QStringLiteral("  ::::  ") + QFileInfo(plan.Jobs.at(j).Input).fileName());
    FormProgress->ShowRunningJobs(lines);
  };
  connect(&engine, &TConversionEngine::jobStarted, this, [&](int job) {
    running.append(job);
    setStatus(rowOf(job), M.Converting);
    if (shown < 0 || !running.contains(shown)) showFile(job);
    showRunning();
  });
  connect(&engine, &TConversionEngine::jobProgress, this, [&](int job, const TJobProgress &p) {
    percents[job] = p.Percent;
    // The labels show a finished file's result until another running file moves on.
    if (job != shown && (shown < 0 || !running.contains(shown))) showFile(job);
    if (job == shown)
      FormProgress->ShowProgress(p.Values, p.TotalSeconds, plan.Jobs.at(job).No, FilesToConvert);
    showRunning();
  });
  connect(&engine, &TConversionEngine::totalProgress, FormProgress,
          &TFormProgress::ShowTotalProgress);
  connect(&engine, &TConversionEngine::abortForced, this, [] { bAbortForced = true; });
  connect(&engine, &TConversionEngine::jobFinished, this, [&](int job, const TJobResult &r) {
    running.removeOne(job);
    const TConversionJob &j = plan.Jobs.at(job);
    CurrentFileNo = j.No;
    const QString status = JobStatusText(r);
    if (!r.LogText.isEmpty()) {
      ++ErrorCount;
      FormErrors->AddErrorLogEntry(r.LogText, ErrorCount);
    }
    if (r.OutputMade) NoteLeftOutCovers(r.LeftOutCovers, r.Output);
    using TOutcome = TFormProgress::TFileOutcome;
    TOutcome outcome = TOutcome::Done;
    TColor color = AppParams.ColorOK;
    switch (r.Kind) {
      case TJobResult::TKind::Done:
        ++converted;
        break;
      case TJobResult::TKind::Skipped:
        ++skipped;
        outcome = TOutcome::Skipped;
        break;
      case TJobResult::TKind::Failed:
        ++failed;
        outcome = TOutcome::Failed;
        color = AppParams.ColorError;
        break;
      case TJobResult::TKind::Aborted:
        abortSeen = true;
        outcome = TOutcome::Aborted;
        color = AppParams.ColorError;
        break;
    }
    if (r.Kind != TJobResult::TKind::Aborted) ++finished;
    if (job != shown) showFile(job);
    FormProgress->ShowFileResult(r.Output, status, outcome, color);
    FormProgress->ShowFilesFinished(finished, FilesToConvert);
    if (outcome == TOutcome::Skipped)
      setStatus(rowOf(job), status);
    else
      setStatus(rowOf(job), status, ToQColor(color));
    // The next running file takes the labels once it reports progress.
    shown = job;
    showRunning();
  });

  engine.SetJobs(plan.Jobs);
  engine.SetFFmpeg(EncodingParams.ffmpeg);
  engine.SetParallel(EffectiveParallelConversions(AppParams.ParallelConversions));
  FormProgress->OnAbortRun = [&engine] { engine.Abort(); };
  engine.Run();
  FormProgress->OnAbortRun = {};
  RunSignal = engine.TerminatedBySignal();
  if (engine.AbortRequested() || bAbortRequested) abortSeen = true;
  // ffmpeg could not be started: the run ended; the program's error handler tells why.
  if (!engine.StartError().isEmpty()) throw EOSError(engine.StartErrorCode(), engine.StartError());

  if (plan.SettingsError) {
    // An invalid encoder setting ends the run at its row, which keeps "Converting".
    if (!RunSignal && !abortSeen) {
      CurrentFileNo = plan.ErrorNo;
      setStatus(list->topLevelItem(plan.ErrorRowIndex), M.Converting);
    }
    return false;
  }

  // After the last row or the abort. The playlist goes beside the last output, only when the
  // run made a track; it is empty with WAV output.
  if (cue && chCueSaveM3u->isChecked() && !plan.LastOutput.isEmpty() && engine.OutputsMade() > 0)
    SaveCuePlaylist(QFileInfo(plan.LastOutput).path(), engine.PlaylistEntries(), settings.Policy);
  FormProgress->ShowRunSummary(converted, failed, skipped);
  FormProgress->actAbort->setText(sClose);
  LastRunExitStatus = (ErrorCount > 0 || abortSeen || RunSignal != 0) ? 1 : 0;
  return true;
}
