// The main window's side of the file information window: F10 and the probe of the
// selected entry.

#include <QAction>
#include <QApplication>
#include <QTreeWidget>

#include "app/gui/Main.h"
#include "media/FFmpegProbe.h"
#include "media/gui/FileInfo.h"
#include "process/ConRun.h"
#include "settings/AppParams.h"

void TFormMain::actShowHideFileInfoExecute() {
  if (!FormFileInfo) return;
  FormFileInfo->setVisible(!FormFileInfo->isVisible());
  if (FormFileInfo->isVisible()) FormFileInfo->raise();
  const bool cue = IsCue();
  QTreeWidget *list = cue ? lvCue : lv;
  if (list->topLevelItemCount() > 0 && list->selectedItems().isEmpty()) {
    // The selection handlers would probe the row as well; it is reported once, below.
    fFileInfoSelecting = true;
    list->setCurrentItem(list->topLevelItem(0));
    fFileInfoSelecting = false;
  }
  if (!FormFileInfo->isVisible()) return;
  const QList<QTreeWidgetItem *> sel = list->selectedItems();
  if (sel.isEmpty()) return;
  if (GetFFmpegExe(AppParams).isEmpty()) {
    ShowFFmpegNotFound(this);
    return;
  }
  // The CUE track list's last column holds the track's audio file.
  UpdateFileInfo(cue ? sel.constFirst()->text(lvCue->columnCount() - 1)
                     : LvItemPath(sel.constFirst()));
}

void TFormMain::UpdateFileInfo(const QString &file) {
  if (!FormFileInfo) return;
  const QString ffmpeg = GetFFmpegExe(AppParams);
  if (ffmpeg.isEmpty()) return;
  // The console runner lets the window handle events while ffmpeg runs, so a new selection
  // can arrive here during a probe: only the last one asked for is probed after it.
  fFileInfoPending = file;
  if (fFileInfoProbing) return;
  // Only one console child runs at a time: none is started beside another one.
  if (ConsoleProcessHandle != 0) {
    fFileInfoPending.clear();
    return;
  }
  fFileInfoProbing = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  struct TDone {
    TFormMain *m;
    ~TDone() {
      m->fFileInfoProbing = false;
      m->fFileInfoPending.clear();
      QApplication::restoreOverrideCursor();
    }
  } done{this};
  while (!fFileInfoPending.isEmpty()) {
    const QString next = fFileInfoPending;
    fFileInfoPending.clear();
    TVideoFileInfo vfi;
    ProbeMediaFile(next, ffmpeg, vfi);
    if (FormFileInfo) FormFileInfo->UpdateList(vfi, 1, 1);
  }
}
