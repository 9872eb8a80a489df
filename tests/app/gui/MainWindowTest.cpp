/*
 * Drives the main window through its actions, controls and file list, and checks what a user would
 * see: captions, enabled states, row texts and messages. The fixture supplies the window as M, a
 * temporary folder, and dialogs, whose queues hold the answers that file, folder and message
 * dialogs will give. A test therefore pushes its answers before it triggers the action that asks,
 * and a file or folder dialog that finds its queue empty counts as cancelled. Rows are compared
 * through Names(), which gives each as "number:file name", so one comparison covers order,
 * numbering and content.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <deque>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "app/gui/Application.h"
#include "app/gui/Main.h"
#include "settings/PROCS.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"
#include "ui/gui/Dialogs.h"

class MainWindowTest : public TMainWindowFixture {
 protected:
  // The row is zero-based and must exist, since topLevelItem() returns null outside the list.
  // Setting the state emits the tree's itemChanged signal, as a click on the box does, so the
  // window can react without a real mouse event.
  void Check(int row, bool on) {
    M->lv->topLevelItem(row)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
  }
};

TEST_F(MainWindowTest, ActionsCarryTheirCaptionsAndShortcuts) {
  struct TRow {
    QAction *action;
    const char *caption;
    // An empty sequence in the table is an expectation too: the action must have no shortcut at
    // all.
    QKeySequence key;
  };
  // These are the captions of a fresh window on the file page. The convert caption changes on the
  // CUE page, and the directory caption has empty quotes because no row is current yet.
  const TRow rows[] = {
      {M->actConvert, "Convert checked files...", QKeySequence(QStringLiteral("Ctrl+E"))},
      {M->actAddFiles, "Add files to list...", QKeySequence(QStringLiteral("Ctrl+O"))},
      {M->actAddFolder, "Add folder...", QKeySequence(QStringLiteral("Ctrl+F"))},
      {M->actOpenCue, "Open CUE sheet...", QKeySequence()},
      {M->actSaveBAT, "Save BAT file...", QKeySequence()},
      {M->actShowOptions, "Options...", QKeySequence(QStringLiteral("F12"))},
      {M->actMinimizeToTray, "Minimize to system tray",
       QKeySequence(QStringLiteral("Shift+Ctrl+M"))},
      {M->actExit, "Exit", QKeySequence()},
      {M->actRemoveChecked, "Remove selected files from list", QKeySequence()},
      {M->actEditCueTrack, "Edit selected CUE sheet track...", QKeySequence(QStringLiteral("F6"))},
      {M->actCheckAll, "Check all", QKeySequence(QStringLiteral("Ctrl+A"))},
      {M->actInvertSelection, "Invert selection", QKeySequence(QStringLiteral("Ctrl+I"))},
      {M->actLoadFileList, "Load file list...", QKeySequence(QStringLiteral("Shift+Ctrl+O"))},
      {M->actSaveFileList, "Save file list...", QKeySequence(QStringLiteral("Shift+Ctrl+S"))},
      {M->actShowHideFileInfo, "Show / hide video file properties",
       QKeySequence(QStringLiteral("F10"))},
      {M->actExploreDirectory, "Open directory \"\"", QKeySequence()},
      {M->actShowProgressWindow, "Show progress window", QKeySequence(QStringLiteral("F8"))},
      {M->actLoadProfile, "Load encoder settings...", QKeySequence(QStringLiteral("Ctrl+P"))},
      {M->actSaveProfile, "Save encoder settings...", QKeySequence(QStringLiteral("Ctrl+S"))},
      {M->actSetDefaultEncoderSettings, "Default encoder settings", QKeySequence()},
      {M->actPlay, "Play", QKeySequence(QStringLiteral("F5"))},
      {M->actShowCmdLine, "Show / hide FFmpeg command-line parameters...",
       QKeySequence(QStringLiteral("F2"))},
      {M->actShowHideFormErrors, "Show / hide error log", QKeySequence(QStringLiteral("F11"))},
      {M->actGoToHomePage, "Home page", QKeySequence(QStringLiteral("F1"))},
      {M->actAbout, "About...", QKeySequence(QStringLiteral("Shift+Ctrl+F1"))},
      {M->actBrowseOutDir, "Browse...", QKeySequence()},
  };
  for (const TRow &r : rows) {
    // The caption carries its Alt+letter mark; the hint shows the plain text.
    EXPECT_EQ(StripMnemonic(r.action->text()), QString::fromUtf8(r.caption));
    EXPECT_EQ(r.action->toolTip(), QString::fromUtf8(r.caption));
    EXPECT_EQ(r.action->shortcut(), r.key) << r.caption;
  }
  // Menus in order, tool bar buttons with their own captions.
  QStringList menus;
  for (QMenu *m : {M->mnuFile, M->mnuFileList, M->mnuEncoder, M->mnuHelp})
    menus.append(StripMnemonic(m->title()));
  EXPECT_EQ(menus, (QStringList{QStringLiteral("File"), QStringLiteral("File list"),
                                QStringLiteral("Encoder"), QStringLiteral("Help")}));
  // Compared with the mark left in, unlike the menu titles above, so moving the Alt letter of this
  // button fails the test.
  EXPECT_EQ(M->btnAdd->text(), QStringLiteral("&Add files"));
  EXPECT_EQ(M->btnAddFolder->toolTip(), QStringLiteral("Add folder..."));
  EXPECT_EQ(M->btnConvert->text(), QStringLiteral("&CONVERT"));
  EXPECT_EQ(M->pcMain->tabText(1), QStringLiteral("CUE Sheet"));
  EXPECT_EQ(M->lv->headerItem()->text(lvcFile), QStringLiteral(" Video file"));
}

TEST_F(MainWindowTest, EncoderControlsFollowFormatAndBitrateMode) {
  // Defaults: MP3, VBR preset.
  EXPECT_TRUE(M->cbPresets->isEnabled());
  // A VBR preset settles the quality, so the bitrate box has nothing to say. CBR and ABR below
  // turn the pair round: bitrate on, presets off.
  EXPECT_FALSE(M->cbAudioBitrate->isEnabled());

  // Changing the index from code emits the combo box's signal at once, so the enabled states can
  // be read on the next line without running the event loop.
  M->cbBitrateMode->setCurrentIndex(0);  // CBR
  EXPECT_TRUE(M->cbAudioBitrate->isEnabled());
  EXPECT_FALSE(M->cbPresets->isEnabled());
  M->cbBitrateMode->setCurrentIndex(1);  // ABR
  EXPECT_TRUE(M->cbAudioBitrate->isEnabled());
  EXPECT_FALSE(M->cbPresets->isEnabled());

  // The mode is still ABR here, which had the bitrate box enabled. Finding it disabled now shows
  // that the format overrides the bitrate mode.
  M->cbOutputFormat->setCurrentIndex(1);  // WAV
  // The list type is spelled out because the pointers are of different widget classes, from which
  // the loop could not deduce a common type.
  for (QWidget *w : std::initializer_list<QWidget *>{
           M->cbBitrateMode, M->lblBitrateMode, M->cbAudioBitrate, M->lblAudioBitrate,
           M->lblAudioKbps, M->cbPresets, M->lblLamePreset})
    EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
  // Sampling, channels and volume apply to uncompressed output as well, so they must stay usable
  // for WAV.
  for (QWidget *w : std::initializer_list<QWidget *>{M->cbAudioSampling, M->cbAudioChannels,
                                                     M->tbAudioVolume, M->lblAudioVolume})
    EXPECT_TRUE(w->isEnabled());

  // Output folder controls follow the radio buttons.
  EXPECT_FALSE(M->edOutDir->isEnabled());
  M->rbOutDir->setChecked(true);
  EXPECT_TRUE(M->edOutDir->isEnabled());
  EXPECT_TRUE(M->actBrowseOutDir->isEnabled());
  // One answer for two clicks: the first click takes it, the second finds the queue empty.
  dialogs->dirAnswers.push_back(tmp.path());
  M->btnBrowseOutDir->click();
  EXPECT_EQ(M->edOutDir->text(), tmp.path());
  M->btnBrowseOutDir->click();  // cancelled: nothing changes
  EXPECT_EQ(M->edOutDir->text(), tmp.path());

  M->tbAudioVolume->setValue(150);
  EXPECT_EQ(M->lblAudioVolume->text(), QStringLiteral("150 %"));
}

TEST_F(MainWindowTest, CuePageSwitchesCaptionsAndDisablesFileListCommands) {
  M->AddToList(Make(QStringLiteral("a.ape")));
  // Ticked before the page changes, so the hour box is enabled first. When it is found disabled on
  // the CUE page, the page is the cause and not an unticked box.
  M->chTimeStart->setChecked(true);
  EXPECT_TRUE(M->udTimeStartH->isEnabled());
  EXPECT_TRUE(M->popLvRemove->isVisible());
  EXPECT_FALSE(M->popLvEditCueTrack->isVisible());

  M->pcMain->setCurrentWidget(M->tsCUE);
  EXPECT_EQ(M->actConvert->toolTip(), QStringLiteral("Convert selected tracks..."));
  // The file list still holds its checked row, so Remove is off because of the page, not for lack
  // of rows.
  EXPECT_FALSE(M->actRemoveChecked->isEnabled());
  EXPECT_FALSE(M->popLvRemove->isVisible());
  EXPECT_FALSE(M->popLvAddFiles->isVisible());
  EXPECT_TRUE(M->popLvEditCueTrack->isVisible());
  EXPECT_FALSE(M->chTimeStart->isEnabled());
  EXPECT_FALSE(M->udTimeStartH->isEnabled());
  EXPECT_FALSE(M->udTimeStartMs->isEnabled());
  // The CUE list is empty: nothing to convert there, but the file list can still be saved.
  EXPECT_FALSE(M->actConvert->isEnabled());
  EXPECT_TRUE(M->actSaveFileList->isEnabled());

  M->pcMain->setCurrentWidget(M->tsFiles);
  // Going back must undo the switch completely: caption and Remove return without the list being
  // touched.
  EXPECT_EQ(M->actConvert->toolTip(), QStringLiteral("Convert checked files..."));
  EXPECT_TRUE(M->actRemoveChecked->isEnabled());
}

TEST_F(MainWindowTest, UncheckedRowsDisableConvertButNotTheListCommands) {
  EXPECT_FALSE(M->actCheckAll->isEnabled());
  EXPECT_FALSE(M->actSaveFileList->isEnabled());
  // Rows come in checked, which is why Convert is available straight away and one inversion leaves
  // nothing checked.
  for (const char *n : {"1.ape", "2.ape", "3.ape"}) M->AddToList(Make(QLatin1String(n)));
  EXPECT_TRUE(M->actConvert->isEnabled());
  M->actInvertSelection->trigger();
  // Remove is off too, because no row is selected and none is checked; either would be enough to
  // enable it.
  for (QAction *a : {M->actConvert, M->actSaveBAT, M->actRemoveChecked})
    EXPECT_FALSE(a->isEnabled());
  EXPECT_FALSE(M->btnConvert->isEnabled());
  for (QAction *a : {M->actCheckAll, M->actInvertSelection, M->actPlay, M->actSaveFileList})
    EXPECT_TRUE(a->isEnabled());

  // A check box clicked by the user enables Convert again.
  Check(1, true);
  EXPECT_TRUE(M->actConvert->isEnabled());
  EXPECT_EQ(M->GetCheckedCount(true), 1);
  M->actCheckAll->trigger();
  EXPECT_EQ(M->GetCheckedCount(true), 3);

  // Locked during a run, unlocked afterwards with the states recomputed.
  M->DisableAll();
  EXPECT_FALSE(M->actAddFiles->isEnabled());
  EXPECT_FALSE(M->lv->isEnabled());
  EXPECT_FALSE(M->tbMain->isEnabled());
  // The tray menu's Exit is left out of the lock, so the program can still be told to quit during
  // a run.
  EXPECT_TRUE(M->popTiExit->isEnabled());
  M->EnableAll();
  EXPECT_TRUE(M->actAddFiles->isEnabled());
  EXPECT_TRUE(M->actConvert->isEnabled());
  // No row is current, so this action stays off: EnableAll() works out each state again instead of
  // switching everything on.
  EXPECT_FALSE(M->actExploreDirectory->isEnabled());
}

TEST_F(MainWindowTest, AddsAcceptedFilesOnly) {
  // The extension is matched without regard to case, the .flac file is dropped, and the same path
  // given twice makes two rows. Numbers run from 1 to 3 with no gap for the rejected file.
  dialogs->openAnswers.push_back(
      {Make(QStringLiteral("song.APE")), Make(QStringLiteral("song.flac")),
       Make(QStringLiteral("song.ape")), Make(QStringLiteral("song.ape"))});
  M->actAddFiles->trigger();
  EXPECT_EQ(Names(), (QStringList{QStringLiteral("1:song.APE"), QStringLiteral("2:song.ape"),
                                  QStringLiteral("3:song.ape")}));
  QTreeWidgetItem *row = M->lv->topLevelItem(0);
  EXPECT_EQ(row->text(lvcDirectory), QDir(tmp.path()).absolutePath());
  EXPECT_EQ(row->text(lvcSize), QStringLiteral(" 1 bytes"));
  EXPECT_EQ(row->text(lvcStatus), QStringLiteral("Ready"));
  EXPECT_EQ(row->checkState(0), Qt::Checked);
  EXPECT_TRUE(row->font(lvcFile).bold());
  EXPECT_EQ(M->LvItemPath(row), QDir(tmp.path()).absolutePath() + QStringLiteral("/song.APE"));

  M->actAddFiles->trigger();  // cancelled
  EXPECT_EQ(M->lv->topLevelItemCount(), 3);

  AppParams.AcceptAllMediaFiles = true;
  M->AddToList(Make(QStringLiteral("clip.dvr-ms")));
  M->AddToList(Make(QStringLiteral("notes.txt")));
  // The count goes from 3 to 4, so even with all media files accepted just one of these two gets
  // in.
  EXPECT_EQ(M->lv->topLevelItemCount(), 4);
}

TEST_F(MainWindowTest, AddFolderScansTwentyLevelsDeep) {
  QString dir = P(QStringLiteral("root"));
  Make(QStringLiteral("root/top.ape"));
  Make(QStringLiteral("root/skip.mp3"));
  for (int level = 1; level <= 21; ++level) {
    // The path grows with each pass, root/d1, root/d1/d2 and so on, so levelN.ape lies exactly N
    // folders below root.
    dir += QStringLiteral("/d%1").arg(level);
    testsupport::WriteFile(dir + QStringLiteral("/level%1.ape").arg(level), "x");
  }
  dialogs->dirAnswers.push_back(P(QStringLiteral("root")));
  // Starts on the CUE page to show that adding a folder brings the file page to the front.
  M->pcMain->setCurrentWidget(M->tsCUE);
  M->actAddFolder->trigger();
  EXPECT_EQ(M->pcMain->currentWidget(), M->tsFiles);
  const QStringList names = Names();
  // top.ape plus level1 to level20 make 21 rows. level21.ape is one folder too deep and skip.mp3
  // has the wrong type.
  EXPECT_EQ(names.size(), 21);
  // A folder's own files come before those of its subfolders, so the deepest accepted file gets
  // the last number.
  EXPECT_EQ(names.first(), QStringLiteral("1:top.ape"));
  EXPECT_TRUE(names.contains(QStringLiteral("21:level20.ape")));
  EXPECT_EQ(M->LastAddFolder, P(QStringLiteral("root")));
  EXPECT_GT(M->FindFilesCounter, 0);
}

TEST_F(MainWindowTest, DropsAreSortedAndStopAtACueSheet) {
  const QString a = Make(QStringLiteral("a.ape"));
  const QString b = Make(QStringLiteral("b.ape"));
  const QString c = Make(QStringLiteral("c.ape"));
  // Sorted, the drop reads a.cue, b.ape, c.ape. The sheet comes first and ends the handling, so no
  // file is added.
  M->DropFiles({b, Make(QStringLiteral("a.cue")), c});
  EXPECT_TRUE(Names().isEmpty());

  // Sorted, this is a.ape, b.cue, c.ape: the file before the sheet is added, the one after it is
  // not.
  M->DropFiles({c, Make(QStringLiteral("b.cue")), a});
  EXPECT_EQ(Names(), QStringList{QStringLiteral("1:a.ape")});

  // Folders are scanned; list files are loaded.
  Make(QStringLiteral("dir/sub/x.ape"));
  testsupport::WriteFile(P(QStringLiteral("list.lst")), (b + QStringLiteral("\r\n")).toUtf8());
  // Given list first, but "dir" sorts before "list.lst", so x.ape gets number 2 and b.ape number
  // 3.
  M->DropFiles({P(QStringLiteral("list.lst")), P(QStringLiteral("dir"))});
  EXPECT_EQ(Names(), (QStringList{QStringLiteral("1:a.ape"), QStringLiteral("2:x.ape"),
                                  QStringLiteral("3:b.ape")}));
  AppParams.DragAcceptDirectories = false;
  M->DropFiles({P(QStringLiteral("dir"))});
  // A second x.ape would have made 4 rows, since duplicates are not filtered; 3 shows that the
  // folder was ignored.
  EXPECT_EQ(M->lv->topLevelItemCount(), 3);
}

// Remove takes the selected rows, like Delete; with none selected it removes the checked
// rows only after the user said so (rows come in checked).
TEST_F(MainWindowTest, RemovingRowsRenumbers) {
  for (const char *n : {"1.ape", "2.ape", "3.ape", "4.ape", "5.ape"})
    M->AddToList(Make(QLatin1String(n)));
  // Inverting unchecks all five, then rows 1 and 3, counted from zero, are checked: 2.ape and
  // 4.ape. Those are the two files the question speaks of.
  M->actInvertSelection->trigger();
  Check(1, true);
  Check(3, true);
  M->lv->clearSelection();
  dialogs->messageAnswers.push_back(QMessageBox::No);
  M->actRemoveChecked->trigger();
  EXPECT_EQ(M->lv->topLevelItemCount(), 5);
  ASSERT_EQ(dialogs->messages.size(), 1);
  EXPECT_EQ(dialogs->messages.at(0),
            QStringLiteral("No row is selected. Remove the 2 checked files from the list?"));
  dialogs->messageAnswers.push_back(QMessageBox::Yes);
  M->actRemoveChecked->trigger();
  EXPECT_EQ(Names(), (QStringList{QStringLiteral("1:1.ape"), QStringLiteral("2:3.ape"),
                                  QStringLiteral("3:5.ape")}));
  // The three rows left are unchecked and unselected, so there is nothing for Remove to act on.
  EXPECT_FALSE(M->actRemoveChecked->isEnabled());

  // Swaps the two rows, while the numbers stay with the positions: 5.ape becomes number 1.
  M->ReplaceLvItems(0, 2);
  EXPECT_EQ(Names(), (QStringList{QStringLiteral("1:5.ape"), QStringLiteral("2:3.ape"),
                                  QStringLiteral("3:1.ape")}));
  // Index 7 is past the end; the call must leave the list at three rows.
  M->ReplaceLvItems(0, 7);
  EXPECT_EQ(Names().size(), 3);

  // A selected row goes without a question, checked or not.
  M->lv->setCurrentItem(M->lv->topLevelItem(1));
  // All rows are unchecked, so it is the selection made by setCurrentItem() that enables Remove.
  // Row 1 is 3.ape.
  ASSERT_TRUE(M->actRemoveChecked->isEnabled());
  M->actRemoveChecked->trigger();
  EXPECT_EQ(Names(), (QStringList{QStringLiteral("1:5.ape"), QStringLiteral("2:1.ape")}));
  // Still the two questions from before: this removal added none.
  EXPECT_EQ(dialogs->messages.size(), 2);
}

TEST_F(MainWindowTest, SavedListLoadsBackAllCheckedAndReady) {
  for (const char *n : {"b.ape", "a.ape", "c.ape"}) M->AddToList(Make(QLatin1String(n)));
  // One row is unchecked and another marked as done, so the reload below can show that neither
  // state is kept.
  Check(1, false);
  M->lv->topLevelItem(2)->setText(lvcStatus, QStringLiteral("Done"));
  const QString lst = P(QStringLiteral("saved.lst"));
  dialogs->saveAnswers.push_back(lst);
  M->actSaveFileList->trigger();
  const QString dir = QDir(tmp.path()).absolutePath();
  // The file holds full paths only, one per line with CRLF, in list order and not sorted: b, a, c.
  EXPECT_EQ(testsupport::ReadFile(lst),
            (dir + QStringLiteral("/b.ape\r\n") + dir + QStringLiteral("/a.ape\r\n") + dir +
             QStringLiteral("/c.ape\r\n"))
                .toUtf8());

  M->lv->clear();
  dialogs->openAnswers.push_back({lst});
  M->actLoadFileList->trigger();
  EXPECT_EQ(Names(), (QStringList{QStringLiteral("1:b.ape"), QStringLiteral("2:a.ape"),
                                  QStringLiteral("3:c.ape")}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(M->lv->topLevelItem(i)->checkState(0), Qt::Checked);
    EXPECT_EQ(M->lv->topLevelItem(i)->text(lvcStatus), QStringLiteral("Ready"));
  }

  // A list that cannot be read is reported by name and cause and adds nothing.
  dialogs->messages.clear();
  dialogs->openAnswers.push_back({P(QStringLiteral("missing.lst"))});
  M->actLoadFileList->trigger();
  EXPECT_EQ(M->lv->topLevelItemCount(), 3);
  ASSERT_EQ(dialogs->messages.size(), 1);
  EXPECT_TRUE(dialogs->messages.at(0).contains(
      QStringLiteral("\"%1\": the file does not exist.").arg(P(QStringLiteral("missing.lst")))))
      << dialogs->messages.at(0).toStdString();
}

TEST_F(MainWindowTest, SelectedRowNamesItsFolder) {
  M->AddToList(Make(QStringLiteral("a.ape")));
  M->lv->setCurrentItem(M->lv->topLevelItem(0));
  EXPECT_TRUE(M->actExploreDirectory->isEnabled());
  // The quotes that are empty without a current row now hold the row's folder.
  EXPECT_EQ(M->actExploreDirectory->toolTip(),
            QStringLiteral("Open directory \"%1\"").arg(QDir(tmp.path()).absolutePath()));
}

TEST_F(MainWindowTest, TrayIconBringsTheHiddenWindowBack) {
  M->show();
  M->InitControls();
  EXPECT_EQ(M->actShowHideMainWindow->toolTip(), QStringLiteral("Minimize to system tray"));
  M->tiClick();  // visible: nothing happens
  EXPECT_TRUE(M->isVisible());
  EXPECT_FALSE(M->isMinimized());

  M->actMinimizeToTray->trigger();
  // Either way of leaving the screen is accepted, hidden or minimized.
  EXPECT_TRUE(M->isHidden() || M->isMinimized());
  // The caption names what the next trigger will do, so it flips each time the window goes or
  // comes back.
  EXPECT_EQ(M->actShowHideMainWindow->toolTip(), QStringLiteral("Show main window"));
  M->tiClick();
  EXPECT_TRUE(M->isVisible());
  EXPECT_FALSE(M->isMinimized());
  EXPECT_EQ(M->actShowHideMainWindow->toolTip(), QStringLiteral("Minimize to system tray"));

  // The same action hides a visible window, and the tray menu's entry then brings it back, so both
  // directions of the toggle are covered.
  M->actShowHideMainWindow->trigger();
  EXPECT_TRUE(M->isHidden() || M->isMinimized());
  M->popTiShowHide->trigger();
  EXPECT_TRUE(M->isVisible() && !M->isMinimized());
  M->hide();
}
