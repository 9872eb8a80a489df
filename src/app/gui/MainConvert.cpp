// The batch conversion of the main window: every checked row of the active list, one
// ffmpeg run per output file.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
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
#include "conversion/RunState.h"
#include "cue/CuePage.h"
#include "cue/CueUtils.h"
#include "media/FFmpegProbe.h"
#include "process/ConRun.h"
#include "process/ErrorLog.h"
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
  return c;
}

void TFormMain::GetEncodingParams(TEncodingParams &ep, bool ShowErrors) {
  TEncoderControls c = GetEncoderControls();
  if (ep.li) {
    const auto *row = static_cast<const QTreeWidgetItem *>(ep.li);
    c.CueRowCaption = row->text(0);
    for (int i = kCueSubItemOffset; i < row->columnCount(); ++i) c.CueSubItems.append(row->text(i));
  }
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
    FormErrors->AddErrorLogEntry(
        FormatLangStr(AppStrings->Main.CoverArtTooLarge, c.Name, Mp3File),
        0);
}

void TFormMain::actConvertExecute() {
  if (bConverting) return;
  bool abortSeen = false;
  bool closeProgram = false;
  LastRunExitStatus = 1;  // until the run gets through
  const bool reachedEnd = RunBatch(abortSeen, closeProgram);
  if (closeProgram) {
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
    if (!bAbortForced) FormErrors->show();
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

bool TFormMain::RunBatch(bool &abortSeen, bool &closeProgram) {
  const TMainModuleStrings &M = AppStrings->Main;
  const TRunParams &run = AppParams.RunParams;

  bAbortForced = false;
  bAbortRequested = false;
  bConverting = true;
  QStringList script;
  QStringList playlist;

  // Clean-up: runs on every way out of the run, the early ones and errors included.
  TFinally cleanUp([&] {
    FilterConsoleOutput();
    script.clear();
    playlist.clear();
    bConverting = false;
    EnableAll();
    setWindowTitle(QStringLiteral("Velmora 1.0"));
    if (FormProgress) {
      // The child has ended: a pending grace timer of an abort must not fire into the next run.
      FormProgress->tmAbort->stop();
      FormProgress->actAbort->setText(AppStrings->Main.Close);
      FormProgress->setWindowTitle(AppStrings->Progress.Caption);
      if (FormProgress->chCloseAfterConversion->isChecked()) FormProgress->hide();
    }
    bAbortRequested = false;
    cpg->scrollToTop();
  });

  FormErrors->ClearErrors();
  ClosePreview();
  EncodingParams.StartOffsetMs = 0;

  const bool cue = IsCue();
  QTreeWidget *list = cue ? lvCue : lv;
  FormErrors->setWindowTitle(AppStrings->Errors.Caption);
  // The status texts are taken once, at the start.
  const QString sError = M.Error;
  const QString sAborted = M.Aborted;
  const QString sClose = M.Close;

  EncodingParams.li = nullptr;
  GetEncodingParams(EncodingParams, false);
  DisableAll();

  if (EncodingParams.ffmpeg.isEmpty() || !QFileInfo(EncodingParams.ffmpeg).isFile()) {
    ShowFFmpegNotFound(this);
    return false;
  }
  script = ScriptHeaderLines(EncodingParams.ffmpeg);

  FormProgress->pbFile->setValue(0);
  FormProgress->actAbort->setText(M.Abort);

  FilesToConvert = GetCheckedCount(!cue);
  int counter = 0;
  if (FilesToConvert == 0) return false;
  QString lastOutput;  // the last output name worked out in the run

  if (!bSaveBatOnly && !(run.bAutoConvert && run.Silent >= 1)) {
    FormProgress->show();
    FormProgress->raise();
  }

  TOutputNaming naming;
  naming.bAutoConvert = run.bAutoConvert;
  naming.OutFile = run.OutFile;
  naming.OutDir = run.OutDir;
  naming.bOutDirIsInDir = rbOutDirIsInDir->isChecked();
  naming.edOutDir = edOutDir->text();
  const TOverwriteParams policy = EffectiveOverwritePolicy(run, cbOutputExists->currentIndex());
  const bool mp3 = cbOutputFormat->currentIndex() == enc::ofMP3;

  for (int rowIndex = 0; rowIndex < list->topLevelItemCount(); ++rowIndex) {
    QTreeWidgetItem *row = list->topLevelItem(rowIndex);
    if (row->checkState(0) != Qt::Checked) continue;
    QApplication::processEvents();
    ++counter;
    CurrentFileNo = counter;

    const QString input = cue ? CueSubItem(row, 5) : LvItemPath(row);
    auto setStatus = [&](const QString &status, const QColor &color = QColor()) {
      if (cue || bSaveBatOnly) return;
      row->setText(lvcStatus, status);
      row->setForeground(lvcStatus, color.isValid() ? QBrush(color) : QBrush());
    };

    // A CUE track whose sheet gives it unusable times, and an input that is gone, a folder or
    // a named pipe (a pipe would block the probe and ffmpeg for ever), fail before anything
    // opens them: no ffmpeg run, the reason in the log; the other rows go on.
    QString problem = cue ? CueRowProblem(row) : QString();
    if (!problem.isEmpty()) {
      problem += QStringLiteral("\r\n") + input;
    } else if (const QString inputProblem = InputFileProblem(input); !inputProblem.isEmpty()) {
      problem = FormatLangStr(M.InputProblem, PrintableFileName(input), inputProblem);
    }
    if (!problem.isEmpty()) {
      ++ErrorCount;
      FormErrors->AddErrorLogEntry(problem, ErrorCount);
      const QColor color = ToQColor(AppParams.ColorError);
      FormProgress->lblInputFile->setText(input);
      FormProgress->lblOutputFile->clear();
      FormProgress->lblStatus->setText(sError);
      FormProgress->lblStatus->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
      setStatus(sError, color);
      if (bAbortForced || bAbortRequested) {
        abortSeen = true;
        break;
      }
      continue;
    }

    ClearVideoFileInfo(CurrentFileInfo);
    ProbeMediaFile(input, EncodingParams.ffmpeg, CurrentFileInfo);
    FormProgress->lblInputFile->setText(input);
    FormProgress->lblStatus->setStyleSheet(QString());

    const QString ext = GetExt(true);
    const TOutputPlan plan = PlanOutputFile(naming, input, row->text(lvcDirectory), ext);
    QString output;
    // A chosen output folder must exist; an empty one names no folder at all (the output
    // would land in the root folder).
    const bool folderChosen = plan.Case == TOutputNameCase::OutDir ||
                              (plan.Case == TOutputNameCase::Settings && !naming.bOutDirIsInDir);
    if (folderChosen && !ForceDirectories(plan.FolderToCreate)) {
      const QString msg = FormatLangStr(M.CantCreateDirectory, plan.FolderToCreate);
      if (plan.Case == TOutputNameCase::OutDir) {
        if (run.Silent < 2) {
          ShowWarning(this, msg);
          closeProgram = true;
          return false;
        }
      } else {
        ShowWarning(this, msg);
        return false;
      }
    }
    if (cue)
      output = GetCueOutFileName(row, ext, plan.CueFolder);
    else
      output = plan.FileName;
    lastOutput = output;

    setStatus(M.Converting);
    QString status = M.Done;
    const TOutputExists exists = ApplyOverwritePolicy(output, input, policy);
    if (exists == TOutputExists::Skipped || output.isEmpty()) {
      status = M.Skipped;
      setStatus(status);
      FormProgress->lblStatus->setText(status);
      FormProgress->lblOutputFile->setText(output);
      // Abort may have been pressed while the input was probed: no further row is taken,
      // and the after-conversion choice must not follow.
      if (bAbortForced || bAbortRequested) {
        abortSeen = true;
        break;
      }
      continue;
    }
    if (exists == TOutputExists::Overwritten) status = M.OK_Overwritten;
    if (exists == TOutputExists::Renamed) status = M.OK_Renamed;

    FormProgress->pbFile->setValue(0);
    FormProgress->lblOutputFile->setText(output);
    FormProgress->SetPbColor(AppParams.ColorProgressDark);
    FormProgress->lblStatus->setText(M.PleaseWait);
    QApplication::processEvents();

    EncodingParams.fIn = input;
    EncodingParams.fOut = output;
    EncodingParams.li = cue ? row : nullptr;
    GetEncodingParams(EncodingParams, false);

    if (cue) {
      const double secs = StrToFloatAnySep(TimeStrToSecStr(CueSubItem(row, 4)), -1);
      CurrentFileSeconds = CueSubItem(row, 4).isEmpty() ? 0 : double(RoundHalfEven(secs));
    } else {
      CurrentFileSeconds =
          double(ListEntrySeconds(EncodingParams.DurationMs, EncodingParams.StartOffsetMs,
                                  EncodingParams.EndOffsetMs, CurrentFileInfo.Seconds));
    }

    script.append(ScriptRowCommentLine(counter));
    // An invalid encoder setting ends the run here; the row keeps "Converting".
    if (EncodingParams.ParamsAudio == ParamsErrorMarker()) return false;
    script.append(ScriptCommandLine(EncodingParams.Args_OnePass));

    quint32 exitCode = 0;
    if (!bSaveBatOnly) {
      ConsoleOutput.clear();
      FormProgress->lblTime->clear();
      FormProgress->lblSize->clear();
      FormProgress->lblBitrate->clear();
      if (!bAbortForced && !bAbortRequested)
        exitCode = RunConsole(EncodingParams.ffmpeg, EncodingParams.Args_OnePass, &ConsoleOutput);
      if (exitCode != 0) {
        status = sError + QStringLiteral(" (") + QString::number(exitCode) + QLatin1Char(')');
        ++ErrorCount;
        FilterConsoleOutput();
        FormErrors->AddErrorLogEntry(ErrorLogEntryText(exitCode, ConsoleOutput), ErrorCount);
      }
    }
    const bool aborted = bAbortForced || bAbortRequested;
    if (aborted) abortSeen = true;
    if (!aborted)
      FormProgress->pbFile->setValue(100);
    else
      status = sAborted;

    const bool ok = !aborted && exitCode == 0;
    const QColor color = ToQColor(ok ? AppParams.ColorOK : AppParams.ColorError);
    FormProgress->lblStatus->setText(status);
    FormProgress->lblStatus->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    setStatus(status, color);

    if (!bSaveBatOnly) {
      qint64 size = 0;
      try {
        size = FileSizeOf(output);
      } catch (const std::exception &) {
        size = -1;
      }
      // An empty output, and the unfinished output of a failed or aborted run, would only
      // look like a converted file: remove it.
      if (size == 0 || (!ok && QFileInfo::exists(output) && !IsSameFile(output, input)))
        ForceDeleteFile(output);
      if (mp3 && QFileInfo::exists(output)) {
        if (cue) {
          AddTag_CUE(output, row);
          playlist.append(output);
        } else
          AddTag(input, output, row);
      }
    }
    if (bAbortForced || bAbortRequested) break;
  }

  // After the last row or the abort. The playlist goes beside the last output; it is
  // empty when nothing was made (WAV output, every row failed or skipped).
  if (cue && !bSaveBatOnly && chCueSaveM3u->isChecked() && !lastOutput.isEmpty())
    SaveCuePlaylist(QFileInfo(lastOutput).path(), playlist);
  script.append(ScriptFooterLines());
  if (bSaveBatOnly && !BatFileName.isEmpty()) WriteScriptFile(BatFileName, script);
  FormProgress->actAbort->setText(sClose);
  LastRunExitStatus = (ErrorCount > 0 || abortSeen) ? 1 : 0;
  return true;
}
