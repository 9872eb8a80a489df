// The file list of the main window: adding, dropping, checking, removing, list files.

#include <QAction>
#include <QApplication>
#include <QCollator>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QScrollBar>
#include <QMimeData>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "app/gui/CategoryPanel.h"
#include "app/gui/Main.h"
#include "app/gui/RowStatus.h"
#include "conversion/Unattended.h"
#include "conversion/gui/CmdLine.h"
#include "cue/CUEFiles.h"
#include "cue/CueTrackModel.h"
#include "cue/EmbeddedCue.h"
#include "media/gui/FileInfo.h"
#include "settings/FileList.h"
#include "settings/PROCS.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"
#include "ui/gui/Dialogs.h"
#include "util/KW_FileSystem.h"

namespace {

QFont BoldOf(const QFont &f) {
  QFont b = f;
  b.setBold(true);
  return b;
}

}  // namespace

void TFormMain::AddToList(const QString &fileName) { AddFilesToList({fileName}); }

void TFormMain::AddFilesToList(const QStringList &fileNames, const QString &listFile) {
  // The rows are made off the list and inserted in one go, with one InitControls at the
  // end: row by row, every insertion and every count of the checked rows would walk the
  // whole list, and a long list would fill in quadratic time.
  const QFont bold = BoldOf(lv->font());
  const QString ready = AppStrings->Main.Ready;
  QList<QTreeWidgetItem *> items;
  QString lastDirectory;
  int number = lv->topLevelItemCount();
  for (const QString &fileName : fileNames) {
    if (fileName.isEmpty() || !IsAcceptedFile(fileName, AppParams.AcceptAllMediaFiles)) continue;
    // A name that is gone, a folder or a named pipe: opening a pipe would block.
    const QString problem = InputFileProblem(fileName);
    if (!problem.isEmpty()) {
      ReportInputProblem(fileName, problem, listFile);
      continue;
    }
    const TLiRec rec = MakeLiRec(fileName, ready);
    auto *item = new QTreeWidgetItem();
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setText(lvcNo, QString::number(++number));
    item->setText(lvcFile, rec.FileName);
    item->setFont(lvcFile, bold);
    item->setText(lvcDirectory, rec.Directory);
    item->setToolTip(lvcDirectory, rec.Directory);
    item->setText(lvcSize, rec.Size);
    item->setTextAlignment(lvcSize, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(lvcStatus, rec.Status);
    item->setTextAlignment(lvcStatus, Qt::AlignCenter);
    item->setCheckState(0, Qt::Checked);
    items.append(item);
    lastDirectory = rec.Directory;
  }
  if (items.isEmpty()) return;
  const bool oldFilling = fFillingList;
  fFillingList = true;
  lv->addTopLevelItems(items);
  fFillingList = oldFilling;
  dlgOpenInitialDir = lastDirectory;
  dlgSaveBATInitialDir = lastDirectory;
  InitControls();
}

void TFormMain::ReportInputProblem(const QString &file, const QString &reason,
                                   const QString &listFile) {
  const TMainModuleStrings &M = AppStrings->Main;
  ++InputProblemCount;
  if (fReportToStdErr) {
    const QString full = InputProblemLine(file, reason, listFile);
    std::fprintf(stderr, "Velmora: %s\n", full.toLocal8Bit().constData());
  } else {
    const QString line = FormatLangStr(M.InputProblem, PrintableFileName(file), reason);
    const QString listedIn =
        listFile.isEmpty() ? QString() : FormatLangStr(M.ListedIn, PrintableFileName(listFile));
    fInputProblems.append({line, listedIn});
  }
}

void TFormMain::ShowInputProblems() {
  if (fInputProblems.isEmpty()) return;
  // Thousands of missing files must not make a box taller than the screen.
  constexpr int kShown = 10;
  const TMainModuleStrings &M = AppStrings->Main;
  // Entries of one file list name it once, under the heading.
  const QString listedIn = fInputProblems.constFirst().second;
  bool oneList = true;
  for (const auto &p : std::as_const(fInputProblems)) oneList = oneList && p.second == listedIn;
  QStringList lines{M.InputsNotAdded};
  if (oneList && !listedIn.isEmpty()) lines.append(listedIn);
  lines.append(QString());
  for (qsizetype i = 0; i < fInputProblems.size() && i < kShown; ++i) {
    const auto &p = fInputProblems.at(i);
    lines.append(oneList || p.second.isEmpty() ? p.first : p.first + QLatin1Char(' ') + p.second);
  }
  if (fInputProblems.size() > kShown)
    lines.append(FormatLangStr(M.AndMore, QString::number(fInputProblems.size() - kShown)));
  fInputProblems.clear();
  ShowWarning(this, lines.join(QLatin1Char('\n')));
}

void TFormMain::OpenCueChecked(const QString &fileName) {
  // A disc image that carries its sheet is audio, not text.
  const bool image =
      QFileInfo(fileName).suffix().compare(QLatin1String("cue"), Qt::CaseInsensitive) != 0;
  const QString problem =
      image ? InputFileProblem(fileName) : TextInputProblem(fileName, MaxCueFileSize);
  if (!problem.isEmpty()) {
    ReportInputProblem(fileName, problem);
    return;
  }
  QWidget *page = pcMain->currentWidget();
  OpenCue(fileName);
  if (CueTracks->TooManyTracks()) {
    // Already reported by the CUE page.
    pcMain->setCurrentWidget(page);
  } else if (lvCue->topLevelItemCount() == 0) {
    ReportInputProblem(fileName, AppStrings->Main.CueSheetNoTracks);
    pcMain->setCurrentWidget(page);
  }
}

QString TFormMain::LvItemPath(const QTreeWidgetItem *item) const {
  return LiFullPath(item->text(lvcDirectory), item->text(lvcFile));
}

void TFormMain::RenumLv() {
  const bool old = fFillingList;
  fFillingList = true;
  for (int i = 0; i < lv->topLevelItemCount(); ++i)
    lv->topLevelItem(i)->setText(lvcNo, QString::number(i + 1));
  fFillingList = old;
}

void TFormMain::ReplaceLvItems(int a, int b) {
  const int n = lv->topLevelItemCount();
  if (a < 0 || b < 0 || a >= n || b >= n || a == b) return;
  QTreeWidgetItem *ia = lv->topLevelItem(a);
  QTreeWidgetItem *ib = lv->topLevelItem(b);
  const bool old = fFillingList;
  fFillingList = true;
  for (int col : {int(lvcFile), int(lvcDirectory), int(lvcSize), int(lvcStatus)}) {
    const QString t = ia->text(col);
    ia->setText(col, ib->text(col));
    ib->setText(col, t);
  }
  const TRowStatus sa = RowStatus(ia, lvcStatus);
  SetRowStatus(ia, lvcStatus, RowStatus(ib, lvcStatus));
  SetRowStatus(ib, lvcStatus, sa);
  fFillingList = old;
  RenumLv();
}

void TFormMain::actAddFilesExecute() {
  const QStringList files =
      Dialogs().OpenFileNames(this, StripMnemonic(AppStrings->Main.actAddFiles), dlgOpenInitialDir,
                              QtFilter(dlgOpenFilter), true);
  if (files.isEmpty()) return;
  AddFilesToList(files);
  pcMain->setCurrentWidget(tsFiles);
  InitControls();
  ShowInputProblems();
}

void TFormMain::AddFolder(const QString &folder) {
  LastAddFolder = folder;
  FindFilesCounter = 0;
  QStringList found;
  // The scan runs on the GUI thread: let the window repaint every fourth folder.
  FindFiles(
      QStringLiteral("*.*"), folder, found,
      [this] {
        ++FindFilesCounter;
        if (FindFilesCounter % 4 == 0) QApplication::processEvents();
        return true;
      },
      20);
  AddFilesToList(found);
}

void TFormMain::actAddFolderExecute() {
  if (!DirExists(LastAddFolder)) LastAddFolder = DefaultDialogFolder();
  const QString chosen = Dialogs().ExistingDirectory(this, QString(), LastAddFolder);
  if (chosen.isEmpty()) return;
  LastAddFolder = chosen;
  FindFilesCounter = 0;
  pcMain->setCurrentWidget(tsFiles);
  AddFolder(chosen);
  ShowInputProblems();
}

void TFormMain::DropFiles(const QStringList &dropped) {
  // On the CUE Sheet page an audio file that carries its CUE sheet opens like a .cue file.
  const bool cuePage = IsCue();
  QByteArray embedded;
  pcMain->setCurrentWidget(tsFiles);
  QStringList names;
  for (const QString &n : dropped)
    if (!n.isEmpty()) names.append(n);
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(names.begin(), names.end(),
                   [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
  for (const QString &name : names) {
    const QFileInfo fi(name);
    const QString ext = fi.suffix().toUpper();
    if (fi.isDir()) {
      if (AppParams.DragAcceptDirectories) AddFolder(name);
    } else if (ext == QLatin1String("LST")) {
      LoadFileList(name);
    } else if (ext == QLatin1String("CUE") ||
               (cuePage && fi.isFile() && ReadEmbeddedCueSheet(name, embedded))) {
      dlgSaveBATInitialDir = fi.absolutePath();
      OpenCueChecked(name);
      break;
    } else {
      AddToList(name);
    }
  }
  RenumLv();
  InitControls();
  ShowInputProblems();
}

void TFormMain::dragEnterEvent(QDragEnterEvent *event) {
  if (!Converting() && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent *event) {
  QStringList names;
  for (const QUrl &url : event->mimeData()->urls())
    if (url.isLocalFile()) names.append(NormalizeDir(url.toLocalFile()));
  event->acceptProposedAction();
  if (!Converting()) DropFiles(names);
}

void TFormMain::actRemoveCheckedExecute() {
  // Remove works like Delete on the selected rows; rows come in checked, so removing every
  // checked row needs the user's word.
  if (!lv->selectedItems().isEmpty()) {
    RemoveSelectedRows();
    return;
  }
  const int checked = GetCheckedCount(true);
  if (checked == 0 ||
      !AskYesNo(this, FormatLangStr(AppStrings->Main.RemoveCheckedQuestion, QString::number(checked))))
    return;
  const bool old = fFillingList;
  fFillingList = true;
  for (int i = lv->topLevelItemCount() - 1; i >= 0; --i)
    if (lv->topLevelItem(i)->checkState(0) == Qt::Checked) delete lv->takeTopLevelItem(i);
  fFillingList = old;
  InitControls();
  RenumLv();
}

void TFormMain::actCheckAllExecute() {
  QTreeWidget *list = IsCue() ? lvCue : lv;
  const bool old = fFillingList;
  fFillingList = true;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    list->topLevelItem(i)->setCheckState(0, Qt::Checked);
  fFillingList = old;
  InitControls();
}

void TFormMain::actInvertSelectionExecute() {
  QTreeWidget *list = IsCue() ? lvCue : lv;
  const bool old = fFillingList;
  fFillingList = true;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem *it = list->topLevelItem(i);
    it->setCheckState(0, it->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
  fFillingList = old;
  InitControls();
}

void TFormMain::LoadFileList(const QString &fileName) {
  QString problem = TextInputProblem(fileName);
  QStringList paths;
  if (problem.isEmpty() && !ReadFileListFile(fileName, paths)) {
    // It could be read a moment ago: ask the file system once more for the reason.
    QFile f(fileName);
    f.open(QIODevice::ReadOnly);
    problem = FormatLangStr(AppStrings->Main.FileUnreadable, f.errorString());
  }
  if (!problem.isEmpty()) {
    ReportInputProblem(fileName, problem);
    return;
  }
  // Entries whose file is missing are reported one by one and never become rows.
  AddFilesToList(paths, fileName);
  InitControls();
}

void TFormMain::actLoadFileListExecute() {
  const QString filter =
      QtFilter(AppStrings->Main.dlgOpenFileList_Filter + QStringLiteral("|*.lst"));
  const QStringList files = Dialogs().OpenFileNames(
      this, StripMnemonic(AppStrings->Main.actLoadFileList), dlgFileListInitialDir, filter, false);
  if (files.isEmpty()) return;
  dlgFileListInitialDir = QFileInfo(files.constFirst()).absolutePath();
  LoadFileList(files.constFirst());
  ShowInputProblems();
}

void TFormMain::actSaveFileListExecute() {
  const QString filter =
      QtFilter(AppStrings->Main.dlgSaveFileList_Filter + QStringLiteral("|*.lst"));
  const QString file = Dialogs().SaveFileName(this, StripMnemonic(AppStrings->Main.actSaveFileList),
                                              dlgFileListInitialDir, filter, QStringLiteral("lst"));
  if (file.isEmpty()) return;
  dlgFileListInitialDir = QFileInfo(file).absolutePath();
  QStringList lines;
  for (int i = 0; i < lv->topLevelItemCount(); ++i) lines.append(LvItemPath(lv->topLevelItem(i)));
  if (!WriteFileListFile(file, lines))
    throw std::runtime_error(QStringLiteral("Cannot create file \"%1\".").arg(file).toStdString());
}

void TFormMain::actExploreDirectoryExecute() {
  QTreeWidget *list = IsCue() ? lvCue : lv;
  QTreeWidgetItem *sel = list->currentItem();
  if (!sel || !sel->isSelected()) return;
  const TCueTrack *track = IsCue() ? CueTrackOf(sel) : nullptr;
  if (IsCue() && !track) return;
  const QString dir = track ? QFileInfo(track->AudioFile).path() : sel->text(lvcDirectory);
  QDesktopServices::openUrl(QUrl::fromLocalFile(dir));
}

void TFormMain::lvSelectItem() {
  actPlay->setEnabled(lv->topLevelItemCount() > 0);
  // Remove follows the selection.
  actRemoveChecked->setEnabled(!Converting() && !IsCue() &&
                               (!lv->selectedItems().isEmpty() || GetCheckedCount(true) > 0));
  QTreeWidgetItem *sel = lv->currentItem();
  if (sel && sel->isSelected()) {
    const QString text = FormatLangStr(AppStrings->Main.actExploreDirectory,
                                       EscapeMnemonic(sel->text(lvcDirectory)));
    actExploreDirectory->setText(text);
    actExploreDirectory->setToolTip(StripMnemonic(text));
    actExploreDirectory->setEnabled(true);
  }
  // The file information and command-line windows follow the selected file.
  if (FormFileInfo && FormFileInfo->isVisible() && !fFileInfoSelecting && !Converting() && sel &&
      sel->isSelected())
    UpdateFileInfo(LvItemPath(sel));
  if (FormCmdLine && FormCmdLine->isVisible() && !Converting()) actShowCmdLineExecute(lv);
}

void TFormMain::ToggleSelectedChecks(QTreeWidget *list) {
  const QList<QTreeWidgetItem *> sel = list->selectedItems();
  if (sel.isEmpty()) return;
  // Every selected row takes the opposite of the focused row's state, as one choice.
  QTreeWidgetItem *lead = list->currentItem();
  if (!lead || !lead->isSelected()) lead = sel.constFirst();
  const Qt::CheckState state = lead->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked;
  const bool old = fFillingList;
  fFillingList = true;
  for (QTreeWidgetItem *it : sel) it->setCheckState(0, state);
  fFillingList = old;
  InitControls();
}

void TFormMain::RemoveSelectedRows() {
  const QList<QTreeWidgetItem *> sel = lv->selectedItems();
  if (sel.isEmpty() || Converting()) return;
  int next = lv->topLevelItemCount();
  for (QTreeWidgetItem *it : sel) next = std::min(next, lv->indexOfTopLevelItem(it));
  const bool old = fFillingList;
  fFillingList = true;
  for (QTreeWidgetItem *it : sel) delete lv->takeTopLevelItem(lv->indexOfTopLevelItem(it));
  fFillingList = old;
  RenumLv();
  // The row after the removed ones takes the focus, so Delete can go on.
  if (lv->topLevelItemCount() > 0)
    lv->setCurrentItem(lv->topLevelItem(std::min(next, lv->topLevelItemCount() - 1)));
  InitControls();
}

bool TFormMain::eventFilter(QObject *watched, QEvent *event) {
  // In the settings column the wheel scrolls the column: a box, spin box or slider that the
  // pointer passes over changes only when the user has put the focus on it.
  if (event->type() == QEvent::Wheel && cpg && watched->isWidgetType()) {
    auto *w = static_cast<QWidget *>(watched);
    const bool setting = qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w) ||
                         (qobject_cast<QAbstractSlider *>(w) && !qobject_cast<QScrollBar *>(w));
    if (setting && !w->hasFocus() && cpg->isAncestorOf(w)) {
      QCoreApplication::sendEvent(cpg->verticalScrollBar(), event);
      return true;
    }
  }
  // The file list's Status column stays in view as the list narrows.
  if (event->type() == QEvent::Resize && lv && watched == lv->viewport()) KeepStatusInView();
  // Ctrl+E converts wherever the focus is in this window; a text box would take it as
  // "end of line" otherwise.
  if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType() &&
      static_cast<QWidget *>(watched)->window() == this && actConvert->isEnabled()) {
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_E)) {
      event->ignore();
      return true;
    }
  }
  if ((watched == lv || watched == lvCue) && event->type() == QEvent::KeyPress) {
    auto *list = static_cast<QTreeWidget *>(watched);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
      ToggleSelectedChecks(list);
      return true;
    }
    // The CUE rows are the sheet's tracks: they are unchecked, not removed.
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier && list == lv) {
      RemoveSelectedRows();
      return true;
    }
  }
  // A check box toggled with the space bar: the counts follow on key release.
  if ((watched == lv || watched == lvCue) && event->type() == QEvent::KeyRelease &&
      !UpdatingControls)
    InitControls();
  return QMainWindow::eventFilter(watched, event);
}
