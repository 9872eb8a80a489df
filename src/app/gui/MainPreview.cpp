// The main window's command-line view and its preview of the selected entry with ffplay.

#include <QAction>
#include <QScopeGuard>
#include <QTreeWidget>

#include "app/gui/Main.h"
#include "conversion/CommandLineText.h"
#include "conversion/RunState.h"
#include "conversion/gui/CmdLine.h"
#include "media/FFmpegProbe.h"
#include "process/ConRun.h"

namespace {

// The audio file of a CUE track row: the column before the status.
QString CueRowAudioFile(const QTreeWidgetItem *row) { return row->text(kCueStatusColumn - 1); }

}  // namespace

void TFormMain::actShowCmdLineExecute(QObject *Sender) {
  if (!FormCmdLine) return;
  if (Sender != lv) {
    FormCmdLine->setVisible(!FormCmdLine->isVisible());
    if (!FormCmdLine->isVisible()) return;
  }
  // The probe below lets the window handle events; a refresh asked for meanwhile follows
  // this one instead of running inside it.
  if (fCmdLineRefreshing) {
    fCmdLineAgain = true;
    return;
  }
  fCmdLineRefreshing = true;
  const auto done = qScopeGuard([this] {
    fCmdLineRefreshing = false;
    EncodingParams.li = nullptr;
  });
  do {
    fCmdLineAgain = false;
    bPreviewFromPercent = false;
    EncodingParams.li = nullptr;
    EncodingParams.fIn = QStringLiteral("<input_file>");
    EncodingParams.fOut = QStringLiteral("<output_file>");
    GetEncodingParams(EncodingParams, false);
    ClearVideoFileInfo(CurrentFileInfo);

    const bool cue = IsCue();
    const QList<QTreeWidgetItem *> sel = (cue ? lvCue : lv)->selectedItems();
    // The row's texts are read before the probe: the row may be gone after it.
    TEncoderControls c = GetEncoderControls();
    if (!sel.isEmpty()) {
      QTreeWidgetItem *row = sel.constFirst();
      EncodingParams.fIn = cue ? CueRowAudioFile(row) : LvItemPath(row);
      EncodingParams.li = cue ? row : nullptr;
      c = EncoderControlsFor(EncodingParams);
      ProbeMediaFile(EncodingParams.fIn, EncodingParams.ffmpeg, CurrentFileInfo);
      ::GetEncodingParams(c, EncodingParams);
    }
    const QString text = CommandLineText(c, EncodingParams);
    if (!fCmdLineAgain && FormCmdLine->isVisible()) FormCmdLine->ShowCommandLine(text);
  } while (fCmdLineAgain && FormCmdLine && FormCmdLine->isVisible());
}

void TFormMain::actPlayExecute() {
  ClosePreview();
  const quint64 request = ++fPreviewRequest;
  if (!bPreviewFromPercent) PreviewStartPercent = 0;
  const bool cue = IsCue();
  QTreeWidget *list = cue ? lvCue : lv;
  if (list->topLevelItemCount() > 0 && list->selectedItems().isEmpty())
    list->setCurrentItem(list->topLevelItem(0));
  const QList<QTreeWidgetItem *> sel = list->selectedItems();
  if (sel.isEmpty()) return;
  QTreeWidgetItem *row = sel.constFirst();
  const QString input = cue ? CueRowAudioFile(row) : LvItemPath(row);

  // The row's texts are read before the probe: the row may be gone after it. Of ep.li the
  // builder only asks whether a CUE row is given.
  EncodingParams.li = cue ? row : nullptr;
  const TEncoderControls c = EncoderControlsFor(EncodingParams);
  const auto clearRow = qScopeGuard([] { EncodingParams.li = nullptr; });
  ::GetEncodingParams(c, EncodingParams);
  ClearVideoFileInfo(CurrentFileInfo);
  ProbeMediaFile(input, EncodingParams.ffmpeg, CurrentFileInfo);
  // Another preview or a stop was asked for while the file was probed.
  if (request != fPreviewRequest) return;
  EncodingParams.fIn = input;
  EncodingParams.StartOffsetMs =
      PreviewStartPercent < 1
          ? 0
          : static_cast<int>(qRound64(PreviewStartPercent * CurrentFileInfo.Duration / 100.0));
  if (bPreviewFromPercent) {
    // From the chosen point to the end of the file.
    EncodingParams.DurationMs = -1;
    EncodingParams.EndOffsetMs = -1;
  }
  // Outside the percentage menu the start comes from the time range again.
  ::GetEncodingParams(c, EncodingParams);

  fPreviewPlayer = EncodingParams.ffplay;
  fPreviewArgs = EncodingParams.ArgsFFplay;
  fPreviewAsked = true;
  // Called while a player runs (the runner lets the window handle events): that player was
  // stopped above, and the call that runs it starts this one when it has ended.
  if (fPreviewPlaying) return;
  fPreviewPlaying = true;
  const auto done = qScopeGuard([this] {
    fPreviewPlaying = false;
    fPreviewAsked = false;
    fPreviewPid = 0;
  });
  while (fPreviewAsked) {
    fPreviewAsked = false;
    RunConsole(fPreviewPlayer, fPreviewArgs, &ConsoleOutput, QString(),
               [this](qint64 pid) { fPreviewPid = pid; });
    fPreviewPid = 0;
  }
}

void TFormMain::btnPlayClick() {
  bPreviewFromPercent = false;
  actPlay->trigger();
}

void TFormMain::StartFromPercent_Filters(QObject *Sender) {
  const auto *mi = qobject_cast<QAction *>(Sender);
  if (!mi) return;
  const int percent = mi->data().toInt();
  PreviewStartPercent = percent < 0 || percent > 100 ? 0 : percent;
  bPreviewFromPercent = true;
  actPlay->trigger();
}

void TFormMain::ClosePreview() {
  ++fPreviewRequest;
  fPreviewAsked = false;
  if (fPreviewPid == 0) return;
  WriteToConsole(QStringLiteral("q"), fPreviewPid);
  // Debian's ffplay does not read the "q"; ending the process stops it.
  TerminateConsoleProcess(fPreviewPid);
}
