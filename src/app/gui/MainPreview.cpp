// The main window's command-line view and its preview of the selected entry with ffplay.

#include <QAction>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>

#include "app/gui/Application.h"
#include "app/gui/Main.h"
#include "conversion/CommandLineText.h"
#include "conversion/gui/CmdLine.h"
#include "cue/CueTrackModel.h"
#include "media/gui/WindowProbe.h"
#include "process/ConRun.h"
#include "process/ProcessJob.h"

void TFormMain::actShowCmdLineExecute(QObject *Sender) {
  if (!FormCmdLine) return;
  if (Sender != lv) {
    FormCmdLine->setVisible(!FormCmdLine->isVisible());
    if (!FormCmdLine->isVisible()) return;
  }
  bPreviewFromPercent = false;
  const auto done = qScopeGuard([] { EncodingParams.li = nullptr; });
  EncodingParams.li = nullptr;
  EncodingParams.fIn = QStringLiteral("<input_file>");
  EncodingParams.fOut = QStringLiteral("<output_file>");
  EncodingParams.InputSeconds = 0;
  GetEncodingParams(EncodingParams, false);

  const bool cue = IsCue();
  const QList<QTreeWidgetItem *> sel = (cue ? lvCue : lv)->selectedItems();
  TEncoderControls c = GetEncoderControls();
  if (sel.isEmpty()) {
    FormCmdLine->ShowCommandLine(CommandLineText(c, EncodingParams));
    return;
  }
  QTreeWidgetItem *row = sel.constFirst();
  const TCueTrack *track = cue ? CueTrackOf(row) : nullptr;
  EncodingParams.fIn = track ? track->AudioFile : LvItemPath(row);
  EncodingParams.li = track ? row : nullptr;
  c = EncoderControlsFor(EncodingParams);
  // The input's length comes from a probe beside the event loop; the text follows it.
  const TEncodingParams ep = EncodingParams;
  fPreviewProbe->Start(ep.fIn, ep.ffmpeg, [this, c, ep](const TVideoFileInfo &probed) {
    if (!FormCmdLine) return;
    // ep.li only tells the builder that a CUE row is given; it is never read through.
    TEncodingParams params = ep;
    params.InputSeconds = probed.Seconds;
    ::GetEncodingParams(c, params);
    FormCmdLine->ShowCommandLine(CommandLineText(c, params));
  });
}

void TFormMain::actPlayExecute() {
  ClosePreview();
  if (!bPreviewFromPercent) PreviewStartPercent = 0;
  const bool cue = IsCue();
  QTreeWidget *list = cue ? lvCue : lv;
  if (list->topLevelItemCount() > 0 && list->selectedItems().isEmpty())
    list->setCurrentItem(list->topLevelItem(0));
  const QList<QTreeWidgetItem *> sel = list->selectedItems();
  if (sel.isEmpty()) return;
  QTreeWidgetItem *row = sel.constFirst();
  const TCueTrack *track = cue ? CueTrackOf(row) : nullptr;
  if (cue && !track) return;
  const QString input = track ? track->AudioFile : LvItemPath(row);

  // Of ep.li the builder only asks whether a CUE row is given.
  TEncodingParams ep = EncodingParams;
  ep.li = track ? row : nullptr;
  const TEncoderControls c = EncoderControlsFor(ep);
  ::GetEncodingParams(c, ep);
  const int percent = PreviewStartPercent;
  const bool fromPercent = bPreviewFromPercent;
  // The player starts once the probe has told the input's length; the window stays
  // responsive meanwhile.
  fPreviewProbe->Start(input, ep.ffmpeg, [this, c, ep, input, percent,
                                          fromPercent](const TVideoFileInfo &probed) {
    // ep.li only tells the builder that a CUE row is given; it is never read through.
    TEncodingParams params = ep;
    params.fIn = input;
    params.InputSeconds = probed.Seconds;
    params.StartOffsetMs =
        percent < 1 ? 0 : static_cast<int>(qRound64(percent * probed.Duration / 100.0));
    if (fromPercent) {
      // From the chosen point to the end of the file.
      params.DurationMs = -1;
      params.EndOffsetMs = -1;
    }
    // Outside the percentage menu the start comes from the time range again.
    ::GetEncodingParams(c, params);
    params.li = nullptr;
    EncodingParams = params;
    try {
      StartPreview(params);
    } catch (const std::exception &e) {
      // A player that cannot be started: the program's error handler tells why.
      ShowUnhandledError(QString::fromUtf8(e.what()));
    }
  });
}

void TFormMain::StartPreview(const TEncodingParams &ep) {
  // A player that cannot be started is said at once (the program's error handler shows it).
  const QFileInfo player(ep.ffplay);
  if (ep.ffplay.isEmpty() || !player.isFile() || !player.isExecutable()) {
    const int code = ConsoleStartErrorCode(ep.ffplay);
    throw EOSError(code, ConsoleStartErrorMessage(code));
  }
  fPreview = new TProcessJob(this);
  fPreview->SetProgram(ep.ffplay);
  fPreview->SetArguments(ep.ArgsFFplay);
  TProcessJob *job = fPreview;
  auto ended = [this, job] {
    if (fPreview == job) fPreview = nullptr;
    job->deleteLater();
  };
  connect(job, &TProcessJob::finished, this, ended);
  connect(job, &TProcessJob::failedToStart, this, [this, ended](int, const QString &message) {
    ended();
    ShowUnhandledError(message);
  });
  fPreview->Start();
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

qint64 TFormMain::PreviewPid() const { return fPreview ? fPreview->Pid() : 0; }

void TFormMain::ClosePreview() {
  // A preview whose input is still being probed never starts.
  if (fPreviewProbe) fPreviewProbe->Cancel();
  if (!fPreview) return;
  TProcessJob *job = fPreview;
  fPreview = nullptr;
  job->Write("q");
  // Debian's ffplay does not read the "q"; ending the process stops it.
  job->KillQuietly();
  job->deleteLater();
}
