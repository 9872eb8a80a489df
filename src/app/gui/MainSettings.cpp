// The main window's settings file, encoder profiles and language.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>

#include "app/gui/About.h"
#include "app/gui/CategoryPanel.h"
#include "app/gui/Main.h"
#include "app/gui/RowStatus.h"
#include "app/gui/ProfileBox.h"
#include "conversion/gui/CmdLine.h"
#include "cue/gui/CueTracks.h"
#include "media/gui/FileInfo.h"
#include "process/gui/Errors.h"
#include "process/gui/Progress.h"
#include "settings/AppParams.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"
#include "ui/LangIniList.h"
#include "ui/SystemLanguage.h"
#include "ui/VisualStyles.h"
#include "ui/gui/Dialogs.h"
#include "ui/gui/Options.h"
#include "util/IniFile.h"
#include "util/KW_FileSystem.h"

namespace {

// A TColor keeps red in its lowest byte and blue in the third, the reverse of the usual 0xRRGGBB:
// 0x0000FF gives pure red here. ToTColor packs the bytes the same way round.
QColor FromTColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

TColor ToTColor(const QColor &c) {
  return static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// Makes two spellings of one path compare equal: relative parts are resolved, "." and ".."
// removed, and upper-casing makes the comparison ignore case.
QString SamePathText(const QString &path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toUpper();
}

// Tabs expanded to stops every three characters, per line.
QString ExpandTabs(const QString &text) {
  QString out;
  int column = 0;
  for (const QChar ch : text) {
    if (ch == QLatin1Char('\t')) {
      // A tab fills up to the next multiple of three, so it gives one to three spaces: at column 2
      // it adds 3 - 2 = 1, at column 3 it adds 3 - 0 = 3.
      const int spaces = 3 - column % 3;
      out += QString(spaces, QLatin1Char(' '));
      column += spaces;
    } else {
      out += ch;
      // A line break restarts the count, so the tab stops of one line don't depend on the length
      // of the line before.
      column = ch == QLatin1Char('\n') ? 0 : column + 1;
    }
  }
  return out;
}

QStringList ItemTexts(const QComboBox *cb) {
  QStringList list;
  for (int i = 0; i < cb->count(); ++i) list << cb->itemText(i);
  return list;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Settings file

void TFormMain::CheckIniFile() { bFirstRun = IsFirstRun(AppParams.IniName); }

// Takes the state from the controls, the window and AppParams. SaveSettingsToIni writes the
// result, and LoadSettingsFromIni hands it to ReadMainSettings beside the file, so a new setting
// needs its line both here and in LoadSettingsFromIni.
TMainSettings TFormMain::GetMainSettings() const {
  TMainSettings s;
  s.AcceptAllMediaFiles = AppParams.AcceptAllMediaFiles;
  s.ffmpeg = AppParams.ffmpeg;
  s.MediaInfoDll = AppParams.MediaInfoDll;
  s.ToolsDir = AppParams.ToolsDir;
  s.StylesDir = AppParams.StylesDir;
  s.CueFileMask = cbCueFileMask->currentText();
  s.CueSaveM3u = chCueSaveM3u->isChecked();
  s.CueGaps = cbCueGaps->currentIndex();
  s.CueHiddenTrack = chCueHiddenTrack->isChecked();
  s.CueVerify = chCueVerify->isChecked();
  s.CueAccurateRip = chCueAccurateRip->isChecked();
  s.CueStopOnLogMismatch = chCueStopOnMismatch->isChecked();
  s.cpOutputCollapsed = cpOutput->isCollapsed();
  s.cpProfileCollapsed = cpProfile->isCollapsed();
  s.cpAudioCollapsed = cpAudio->isCollapsed();
  s.cpAdditionalCollapsed = cpAdditional->isCollapsed();
  s.LanguageIni = AppParams.LanguageIni;
  // x() and y() include the window frame while width() and height() don't; move() and resize()
  // take them in the same sense, so a saved position comes back without drifting by the frame.
  s.Left = x();
  s.Top = y();
  s.Width = width();
  s.Height = height();
  s.Maximized = (windowState() & Qt::WindowMaximized) != 0;
  s.cbOutputExists = cbOutputExists->currentIndex();
  s.cbAfterConversion = cbAfterConversion->currentIndex();
  s.OutIn = rbOutDirIsInDir->isChecked();
  s.OutDir = edOutDir->text();
  // The counts 5 and 7 are the columns of the two lists and are repeated in LoadSettingsFromIni;
  // change them in both places together with the arrays.
  for (int i = 0; i < 5; ++i) s.lvColumn[i] = lv->columnWidth(i);
  for (int i = 0; i < 7; ++i) s.lvCueColumn[i] = lvCue->columnWidth(i);
  s.GridLines = GridLines;
  s.LastDir = dlgOpenInitialDir;
  s.LastDirAddFolder = LastAddFolder;
  s.LastDirCue = dlgOpenCueInitialDir;
  s.LastDirFileList = dlgFileListInitialDir;
  s.LastDirScript = dlgSaveBATInitialDir;
  s.DragAcceptDirectories = AppParams.DragAcceptDirectories;
  // Without VisualStyles the name read from the file is passed on, so saving in that state doesn't
  // lose the user's choice of style.
  s.StyleName = VisualStyles ? VisualStyles->ActiveStyle().Name : VisualStyleName;
  s.ParallelConversions = AppParams.ParallelConversions;
  return s;
}

// Reads all settings into one struct first and only then touches the controls. A file whose state
// is not Ok leaves the window and AppParams as they were, after the warning if there is a problem
// to tell.
void TFormMain::LoadSettingsFromIni() {
  const TIniFile ini(AppParams.IniName);
  const QString problem = SettingsFileProblem(ini);
  if (!problem.isEmpty()) ShowWarning(this, problem);
  if (ini.State() != TIniFile::TState::Ok) return;
  const QScreen *screen = QGuiApplication::primaryScreen();
  // Without a primary screen an assumed size still gives ReadMainSettings something to work with.
  const QSize screenSize = screen ? screen->size() : QSize(1920, 1080);
  const TMainSettings s = ReadMainSettings(ini, GetMainSettings(), screenSize, AppDir);

  // Applied in the order of the file's keys: the language before the window's bounds.
  AppParams.AcceptAllMediaFiles = s.AcceptAllMediaFiles;
  AppParams.ffmpeg = s.ffmpeg;
  AppParams.MediaInfoDll = s.MediaInfoDll;
  AppParams.ToolsDir = s.ToolsDir;
  AppParams.StylesDir = s.StylesDir;
  cbCueFileMask->setCurrentText(s.CueFileMask);
  chCueSaveM3u->setChecked(s.CueSaveM3u);
  cbCueGaps->setCurrentIndex(s.CueGaps);
  chCueHiddenTrack->setChecked(s.CueHiddenTrack);
  chCueVerify->setChecked(s.CueVerify);
  chCueAccurateRip->setChecked(s.CueAccurateRip);
  chCueStopOnMismatch->setChecked(s.CueStopOnLogMismatch);
  cpOutput->setCollapsed(s.cpOutputCollapsed);
  cpProfile->setCollapsed(s.cpProfileCollapsed);
  cpAudio->setCollapsed(s.cpAudioCollapsed);
  cpAdditional->setCollapsed(s.cpAdditionalCollapsed);
  AppParams.LanguageIni = s.LanguageIni;
  // English is set first and the chosen file is loaded over it; with an empty LanguageIni the
  // English texts simply stay.
  AppStrings->SetEN();
  if (!s.LanguageIni.isEmpty())
    AppStrings->LoadFromFile(AppParams.LangDir + QLatin1Char('/') + s.LanguageIni);
  // The normal bounds are set before the window is maximized, so that it has them to return to
  // when the user restores it.
  move(s.Left, s.Top);
  resize(s.Width, s.Height);
  if (s.Maximized) setWindowState(windowState() | Qt::WindowMaximized);
  cbOutputExists->setCurrentIndex(s.cbOutputExists);
  cbAfterConversion->setCurrentIndex(s.cbAfterConversion);
  rbOutDirIsInDir->setChecked(s.OutIn);
  // Both buttons are set, because unchecking the first would not by itself check the second.
  rbOutDir->setChecked(!s.OutIn);
  edOutDir->setText(s.OutDir);
  for (int i = 0; i < 5; ++i) lv->setColumnWidth(i, s.lvColumn[i]);
  for (int i = 0; i < 7; ++i) lvCue->setColumnWidth(i, s.lvCueColumn[i]);
  SetGridLines(s.GridLines);
  // An empty folder in the settings doesn't replace the dialog's present starting folder; the same
  // holds for the four below.
  if (!s.LastDir.isEmpty()) dlgOpenInitialDir = s.LastDir;
  if (!s.LastDirAddFolder.isEmpty()) LastAddFolder = s.LastDirAddFolder;
  if (!s.LastDirCue.isEmpty()) dlgOpenCueInitialDir = s.LastDirCue;
  if (!s.LastDirFileList.isEmpty()) dlgFileListInitialDir = s.LastDirFileList;
  if (!s.LastDirScript.isEmpty()) dlgSaveBATInitialDir = s.LastDirScript;
  AppParams.DragAcceptDirectories = s.DragAcceptDirectories;
  // The style is only remembered here, not activated; GetMainSettings falls back on this name.
  VisualStyleName = s.StyleName;
  AppParams.ParallelConversions = s.ParallelConversions;
}

void TFormMain::SaveSettingsToIni() {
  // Saving is optional work: any failure is swallowed, keys written before it stay.
  try {
    // The folder must exist before the file can be written, and it may not yet when the program
    // saves for the first time.
    QDir().mkpath(QFileInfo(AppParams.IniName).absolutePath());
    TIniFile ini(AppParams.IniName);
    // When the main settings can't be written, the progress window's settings are not tried
    // either.
    if (!WriteMainSettings(ini, GetMainSettings())) return;
    if (FormProgress) WriteProgressSettings(ini, FormProgress->Settings());
  } catch (...) {
  }
}

// Builds one style sheet for both lists from three cases: no lines, lines under a visual style,
// and lines in the system style, where palette(mid) supplies the colour.
void TFormMain::SetGridLines(bool on) {
  GridLines = on;
  // Under a visual style the lines take the colour the style gives the items' borders.
  const bool styled = VisualStyles && !VisualStyles->IsSystemStyleActive();
  // Stays empty when the lines are off; setting an empty sheet on the lists removes the lines
  // drawn before.
  QString sheet;
  if (on && styled)
    sheet = QStringLiteral(
        "QTreeView::item { border-right-width: 1px; border-right-style: solid; "
        "border-bottom-width: 1px; border-bottom-style: solid; }");
  else if (on)
    sheet = QStringLiteral(
        "QTreeView::item { border-right: 1px solid palette(mid); "
        "border-bottom: 1px solid palette(mid); }");
  for (QTreeWidget *list : {lv, lvCue}) list->setStyleSheet(sheet);
}

void TFormMain::ApplyStyleStatusColors() {
  // Both colours go back to their defaults first. Otherwise a style that names only one of the
  // roles, or neither, would keep the colour of the style before it.
  AppParams.ColorOK = DefaultColorOK;
  AppParams.ColorError = DefaultColorError;
  if (VisualStyles)
    for (const auto &[role, text] : VisualStyles->Palette(VisualStyles->ActiveStyle().Index)) {
      const QColor c = QColor::fromString(text);
      // A palette text that is no colour is passed over, which leaves the default in place.
      if (!c.isValid()) continue;
      if (role == QLatin1String("status-ok")) AppParams.ColorOK = ToTColor(c);
      if (role == QLatin1String("status-error")) AppParams.ColorError = ToTColor(c);
    }
  // The rows are shown again once both colours are final, as they may still carry the old ones.
  ShowRowStatuses();
}

// Each list is paired with its own status column, since the column differs between them;
// ShowRowStatus then handles one top-level row at a time.
void TFormMain::ShowRowStatuses() {
  for (const auto &[list, column] : {std::pair<QTreeWidget *, int>(lv, lvcStatus),
                                     std::pair<QTreeWidget *, int>(lvCue, kCueStatusColumn)})
    for (int i = 0; i < list->topLevelItemCount(); ++i) ShowRowStatus(list->topLevelItem(i), column);
}

// ---------------------------------------------------------------------------------------
// Language

void TFormMain::PrepareLangIniList() {
  // The list is rebuilt from scratch, so this can be called again; deleting a null pointer on the
  // first call does nothing. Pointers to the old list are invalid afterwards.
  delete LangIniList;
  LangIniList = new TLangIniList();
  // The section and key of the display name are set before the files are added; keep this order.
  LangIniList->SectionWithDisplayName = QStringLiteral("INFO");
  LangIniList->DisplayNameID = QStringLiteral("LangName_InEnglish");
  LangIniList->AddIniFilesFromDir(AppParams.LangDir, QStringLiteral("ini"));
}

// Relies on bFirstRun, so CheckIniFile has to run before it. On later runs only the language key
// is read here, ahead of the other settings that LoadSettingsFromIni applies.
void TFormMain::InitLang() {
  PrepareLangIniList();
  if (!bFirstRun) {
    AppParams.LanguageIni =
        TIniFile(AppParams.IniName)
            .ReadString(QStringLiteral("MAIN"), QStringLiteral("LanguageIni"), QString());
    if (!AppParams.LanguageIni.isEmpty())
      AppStrings->LoadFromFile(AppParams.LangDir + QLatin1Char('/') + AppParams.LanguageIni);
    return;
  }
  // First run: the language of the user's locale, when Velmora has a file for it.
  const QString name = LangFileNameForLocale(QLocale::system());
  const QString path = AppParams.LangDir + QLatin1Char('/') + name;
  // The name is remembered only when the file exists, so a locale without a translation doesn't
  // put a missing file into the settings.
  if (QFileInfo(path).isFile()) AppParams.LanguageIni = name;
  AppStrings->LoadFromFile(path);
}

// Returns false, with the language unchanged, when the list has not been prepared or has no such
// name. On success the texts are replaced first and the windows are told afterwards, since they
// take their captions from the new texts.
bool TFormMain::SetLanguageByDisplayName(const QString &displayName) {
  if (!LangIniList) return false;
  const TLangIniListItem *item = LangIniList->GetItemByDisplayName(displayName);
  if (!item) return false;
  // Only the bare file name is stored, because LoadSettingsFromIni and InitLang put LangDir in
  // front of it.
  AppParams.LanguageIni = QFileInfo(item->FileName).fileName();
  AppStrings->SetEN();
  AppStrings->LoadFromFile(item->FileName);
  SetLangAllWindows();
  return true;
}

// Passes the language on to the windows that exist; those not created yet are null and skipped.
// InitControls follows the main window's SetLang to bring its controls up to date.
void TFormMain::SetLangAllWindows() {
  if (FormOptions) FormOptions->SetLang();
  SetLang();
  InitControls();
  if (FormProgress) FormProgress->SetLang();
  if (FormAbout) FormAbout->SetLang();
  if (FormErrors) FormErrors->SetLang();
  if (FormFileInfo) FormFileInfo->SetLang();
  if (FormCmdLine) FormCmdLine->SetLang();
  if (FormCueTracks) FormCueTracks->SetLang();
}

// ---------------------------------------------------------------------------------------
// Encoder profiles

TProfileBoxes TFormMain::GetProfileBoxes() const {
  // Describes what the controls can hold at present: item texts, item counts and number ranges.
  // ReadProfile and WriteProfile get it with the profile, so they need no access to the widgets.
  TProfileBoxes b;
  b.OutputFormat = ItemTexts(cbOutputFormat);
  b.AudioBitrate = ItemTexts(cbAudioBitrate);
  b.AudioSampling = ItemTexts(cbAudioSampling);
  b.BitrateModeCount = cbBitrateMode->count();
  b.PresetCount = cbPresets->count();
  b.AudioChannelsCount = cbAudioChannels->count();
  b.VolumeMax = tbAudioVolume->maximum();
  // The limits of the start time are the only ones passed on, so the end time's boxes must keep
  // the same ranges.
  b.HoursMax = udTimeStartH->maximum();
  b.MinutesMax = udTimeStartM->maximum();
  b.SecondsMax = udTimeStartS->maximum();
  b.MillisecondsMax = udTimeStartMs->maximum();
  b.FlacLevelMin = udFlacCompression->minimum();
  b.FlacLevelMax = udFlacCompression->maximum();
  b.OpusBitrateMin = udOpusBitrate->minimum();
  b.OpusBitrateMax = udOpusBitrate->maximum();
  b.AacBitrateMin = udAacBitrate->minimum();
  b.AacBitrateMax = udAacBitrate->maximum();
  return b;
}

TEncoderProfile TFormMain::GetEncoderProfile() const {
  TEncoderProfile p;
  p.OutputFormat = cbOutputFormat->currentIndex();
  p.AudioBitrate = cbAudioBitrate->currentIndex();
  p.BitrateMode = cbBitrateMode->currentIndex();
  p.LamePreset = cbPresets->currentIndex();
  p.AudioSampling = cbAudioSampling->currentIndex();
  p.AudioChannels = cbAudioChannels->currentIndex();
  p.Volume = tbAudioVolume->value();
  p.TimeStart = chTimeStart->isChecked();
  p.TimeStartH = udTimeStartH->value();
  p.TimeStartM = udTimeStartM->value();
  p.TimeStartS = udTimeStartS->value();
  p.TimeStartMs = udTimeStartMs->value();
  p.TimeEnd = chTimeEnd->isChecked();
  p.TimeEndH = udTimeEndH->value();
  p.TimeEndM = udTimeEndM->value();
  p.TimeEndS = udTimeEndS->value();
  p.TimeEndMs = udTimeEndMs->value();
  p.FlacCompression = udFlacCompression->value();
  p.OpusBitrate = udOpusBitrate->value();
  p.AacBitrate = udAacBitrate->value();
  // A combo box without a selection reports -1; here that is stored as the first entry, 0.
  p.ReplayGain = std::max(0, cbReplayGain->currentIndex());
  return p;
}

// Counterpart of GetEncoderProfile: a field added there needs its line here. The caller runs
// InitControls afterwards, as LoadProfile does.
void TFormMain::ApplyEncoderProfile(const TEncoderProfile &p) {
  // The former value is kept and put back at the end rather than set to false, so a caller that
  // had already set the flag doesn't lose it.
  const bool old = UpdatingControls;
  UpdatingControls = true;
  cbOutputFormat->setCurrentIndex(p.OutputFormat);
  cbAudioBitrate->setCurrentIndex(p.AudioBitrate);
  cbBitrateMode->setCurrentIndex(p.BitrateMode);
  cbPresets->setCurrentIndex(p.LamePreset);
  cbAudioSampling->setCurrentIndex(p.AudioSampling);
  cbAudioChannels->setCurrentIndex(p.AudioChannels);
  tbAudioVolume->setValue(p.Volume);
  // setValue signals nothing when the value stays the same; the direct call runs the handler in
  // either case.
  tbAudioVolumeChange();
  chTimeStart->setChecked(p.TimeStart);
  udTimeStartH->setValue(p.TimeStartH);
  udTimeStartM->setValue(p.TimeStartM);
  udTimeStartS->setValue(p.TimeStartS);
  udTimeStartMs->setValue(p.TimeStartMs);
  chTimeEnd->setChecked(p.TimeEnd);
  udTimeEndH->setValue(p.TimeEndH);
  udTimeEndM->setValue(p.TimeEndM);
  udTimeEndS->setValue(p.TimeEndS);
  udTimeEndMs->setValue(p.TimeEndMs);
  udFlacCompression->setValue(p.FlacCompression);
  udOpusBitrate->setValue(p.OpusBitrate);
  udAacBitrate->setValue(p.AacBitrate);
  cbReplayGain->setCurrentIndex(p.ReplayGain);
  UpdatingControls = old;
}

// Reports failure by an exception whose text is UTF-8, ready to show; actSaveProfileExecute turns
// it into a warning.
void TFormMain::SaveProfile(const QString &fileName) {
  if (!WriteProfile(fileName, GetEncoderProfile(), GetProfileBoxes()))
    throw std::runtime_error(
        FormatLangStr(AppStrings->Main.CannotWriteFile, QDir::toNativeSeparators(fileName))
            .toStdString());
}

void TFormMain::LoadProfile(const QString &fileName) {
  // Starting from the current controls means that a value ReadProfile leaves alone keeps its
  // present setting.
  TEncoderProfile p = GetEncoderProfile();
  const bool found = ReadProfile(fileName, GetProfileBoxes(), p);
  if (found) ApplyEncoderProfile(p);
  InitControls();
}

// A file whose profile information can't be read is left out silently; GetProfiles notices this by
// the unchanged size of the list.
void TFormMain::AP_AddProfile(const QString &fileName) {
  TProfileInfo info;
  if (ReadProfileInfo(fileName, info)) ProfileList.append(info);
}

// Fills the box and ProfileList in step. The two fixed entries come first, so a profile at k in
// the list is entry k + 2 in the box; actLoadSelectedProfileExecute and actSaveProfileExecute
// count on this offset.
void TFormMain::GetProfiles() {
  const bool old = UpdatingControls;
  UpdatingControls = true;
  cbProfile->clear();
  ProfileList.clear();
  cbProfile->addItem(AppStrings->Main.cbProfile_TheLastSessionSettings);
  cbProfile->addItem(AppStrings->Main.cbProfile_DefaultSettings);
  for (const QString &file : ProfileFiles(AppParams.ProfilesDir, AppParams.LastProfileFile)) {
    // Comparing sizes shows whether the file was accepted. Adding an entry for a rejected file
    // would shift all later ones against ProfileList.
    const qsizetype before = ProfileList.size();
    AP_AddProfile(file);
    if (ProfileList.size() > before)
      cbProfile->addItem(ExpandProfileEscapes(ProfileList.last().DisplayName));
  }
  cbProfile->setCurrentIndex(0);
  // Comes after the last entry, because the box measures its entries in this call.
  cbProfile->EntriesChanged();
  UpdatingControls = old;
}

// Choosing an entry must not end in an error message, so a failure while loading is dropped here.
void TFormMain::cbProfileChange() {
  try {
    actLoadSelectedProfileExecute();
  } catch (...) {
  }
}

// Entry 0 loads the last session, entry 1 the defaults, and the rest load files from ProfilesDir.
// With no selection the index is -1 and nothing happens.
void TFormMain::actLoadSelectedProfileExecute() {
  const int n = cbProfile->currentIndex();
  if (n == 0) {
    LoadProfile(AppParams.LastProfileFile);
  } else if (n == 1) {
    actSetDefaultEncoderSettingsExecute();
  } else if (n >= 2) {
    qsizetype k = n - 2;
    // An index beyond the list falls back to the first profile: entry 5 gives k = 3, which with
    // two profiles becomes 0. An empty list loads nothing.
    if (k >= ProfileList.size()) k = 0;
    if (!ProfileList.isEmpty())
      LoadProfile(AppParams.ProfilesDir + QLatin1Char('/') + ProfileList.at(k).ShortFileName);
  }
}

void TFormMain::actLoadProfileExecute() {
  const QStringList files =
      Dialogs().OpenFileNames(this, StripMnemonic(AppStrings->Main.actLoadProfile),
                              AppParams.ProfilesDir, QtFilter(dlgOpenProfileFilter), false);
  if (files.isEmpty()) return;
  LoadProfile(files.first());
  InitControls();
}

void TFormMain::actSaveProfileExecute() {
  QString file = Dialogs().SaveFileName(this, StripMnemonic(AppStrings->Main.actSaveProfile),
                                        AppParams.ProfilesDir, QtFilter(dlgSaveProfileFilter),
                                        QStringLiteral("ini"));
  if (file.isEmpty()) return;
  // The extension is added only to a name without one: "rock" becomes "rock.ini", while "rock.v2"
  // counts "v2" as its suffix and stays.
  if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".ini");
  try {
    SaveProfile(file);
  } catch (const std::exception &e) {
    ShowWarning(this, QString::fromUtf8(e.what()));
    return;
  }
  // The box lists profiles from ProfilesDir only, so a file saved elsewhere needs no new list and
  // leaves the selection alone.
  if (SamePathText(QFileInfo(file).absolutePath()) != SamePathText(AppParams.ProfilesDir)) return;
  GetProfiles();
  const QString saved = QFileInfo(file).fileName().toUpper();
  // Stays at the last session's entry if the saved file did not make it into the list.
  int index = 0;
  for (qsizetype k = 0; k < ProfileList.size(); ++k)
    if (ProfileList.at(k).ShortFileName.toUpper() == saved) {
      // Skips the two fixed entries: the second profile, k = 1, is entry 3.
      index = static_cast<int>(k) + 2;
      break;
    }
  cbProfile->setCurrentIndex(index);
}

// The height doesn't depend on the entry, so all rows are equally tall. The sample has a capital
// letter above and a descender below; the width is at least 1 for a box not laid out yet, and
// 10000 leaves the height open.
int TFormMain::cbProfileMeasureItem(int) const {
  // Two lines of the box's font, word-wrapped in its width, and a margin.
  const QRect r =
      cbProfile->fontMetrics().boundingRect(QRect(0, 0, std::max(1, cbProfile->width()), 10000),
                                            Qt::TextWordWrap, QStringLiteral("A\ng"));
  return r.height() + 4;
}

// Yields the text just as cbProfileDrawItem paints it, without the colour marks and with tabs
// expanded, so a width measured from it fits what is drawn.
QString TFormMain::cbProfileDisplayText(int index) const {
  return ExpandTabs(ParseProfileDisplay(cbProfile->itemText(index)).Text);
}

// Paints one entry, first refreshing the shared colours in AppParams.PanelProfile from the box. It
// changes the painter's font and pen without restoring them; the caller saves and restores the
// painter.
void TFormMain::cbProfileDrawItem(QPainter *painter, int index, const QRect &rect, bool focused) {
  TPanelProfileInfo &colours = AppParams.PanelProfile;
  colours.ColorPanelBackground = 0x585858;
  colours.ColorItem = ToTColor(cbProfile->itemColor());
  colours.ColorItemFocused = ToTColor(cbProfile->palette().color(QPalette::Highlight));
  colours.ColorFont = ToTColor(cbProfile->itemTextColor());

  const TProfileDisplay d = ParseProfileDisplay(cbProfile->itemText(index));
  // A colour given in the entry's own text wins over the box's colour, separately for background
  // and font.
  const TColor background = d.HasBackground ? d.Background : colours.ColorItem;
  QColor font = FromTColor(d.HasFont ? d.Font : colours.ColorFont);
  // The focused entry ignores its own colours and takes the highlight pair of the palette, which
  // keeps the text readable on the highlight.
  if (focused) {
    painter->fillRect(rect, FromTColor(colours.ColorItemFocused));
    font = cbProfile->palette().color(QPalette::HighlightedText);
  } else {
    // The gradient runs from a lightened shade at the top to the plain background at the bottom.
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, FromTColor(LightenColor(background)));
    gradient.setColorAt(1, FromTColor(background));
    painter->fillRect(rect, gradient);
  }
  QFont f = cbProfile->font();
  // Entry 1, the default settings, stands out in bold.
  f.setBold(index == 1);
  painter->setFont(f);
  painter->setPen(font);
  const QString text = ExpandTabs(d.Text);
  const QRect area = rect.adjusted(4, 2, 0, 0);
  // Text of several lines starts at the top and may wrap. A single line is centred over the full
  // height of the row instead, so the top margin of 2 doesn't push it off centre.
  if (text.contains(QLatin1Char('\n')))
    painter->drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic,
                      text);
  else
    painter->drawText(QRect(area.left(), rect.top(), area.width(), rect.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                      text);
}
