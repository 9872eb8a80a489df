// The main window's side of the file information window: F10 and the probe of the
// selected entry.

#include <QAction>
#include <QTreeWidget>

#include "app/gui/Main.h"
#include "cue/CueTrackModel.h"
#include "media/gui/FileInfo.h"
#include "media/gui/WindowProbe.h"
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
  // A CUE row stands for its track's audio file.
  if (!cue) {
    UpdateFileInfo(LvItemPath(sel.constFirst()));
  } else if (const TCueTrack *track = CueTrackOf(sel.constFirst())) {
    UpdateFileInfo(track->AudioFile);
  }
}

void TFormMain::UpdateFileInfo(const QString &file) {
  if (!FormFileInfo) return;
  const QString ffmpeg = GetFFmpegExe(AppParams);
  if (ffmpeg.isEmpty()) return;
  // The window keeps handling events while a file on a slow disk is probed; a newer
  // selection replaces the probe.
  fInfoProbe->Start(file, ffmpeg, [](const TVideoFileInfo &vfi) {
    if (FormFileInfo) FormFileInfo->UpdateList(vfi, 1, 1);
  });
}
