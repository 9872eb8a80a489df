/*
 * Checks that the main window's settings, language texts and encoder profiles survive being saved,
 * reloaded and switched. Each test prepares files in a folder of its own, calls Start() to bring
 * the windows up, changes controls through M, and then reads the controls or the written INI files
 * back. Files that are to influence start-up must therefore be written before Start(). Restart()
 * closes one session and opens the next, so it exercises saving and loading together. The language
 * tests share ForeignTextsLeft(), which compares the texts shown by all the forms with the texts
 * of the other languages.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QRadioButton>
#include <QSet>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "app/gui/About.h"
#include "app/gui/Application.h"
#include "app/gui/CategoryPanel.h"
#include "app/gui/Main.h"
#include "app/gui/ProfileBox.h"
#include "conversion/gui/CmdLine.h"
#include "cue/gui/CueTracks.h"
#include "media/gui/FileInfo.h"
#include "process/gui/Errors.h"
#include "process/gui/Progress.h"
#include "settings/AppParams.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"
#include "ui/gui/Options.h"
#include "util/IniFile.h"

namespace {

// Copies only the files directly inside the folder, not subfolders. QFile::copy never overwrites,
// so a file already present in the target keeps its content; failures are not reported.
void CopyFolder(const QString &from, const QString &to) {
  QDir().mkpath(to);
  for (const QString &name : QDir(from).entryList(QDir::Files))
    QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name);
}

// Every text a window shows: titles, captions, hints, list entries and column captions.
QStringList ShownTexts(QWidget *window) {
  QStringList texts{window->windowTitle()};
  QList<QWidget *> widgets = window->findChildren<QWidget *>();
  // findChildren returns descendants only, so the window itself is added to have its own tooltip
  // checked as well.
  widgets.prepend(window);
  for (QWidget *w : widgets) {
    texts << w->toolTip();
    if (auto *l = qobject_cast<QLabel *>(w)) texts << l->text();
    if (auto *b = qobject_cast<QAbstractButton *>(w)) texts << b->text();
    if (auto *g = qobject_cast<QGroupBox *>(w)) texts << g->title();
    if (auto *p = qobject_cast<TCategoryPanel *>(w)) texts << p->caption();
    if (auto *m = qobject_cast<QMenu *>(w)) texts << m->title();
    if (auto *t = qobject_cast<QTabWidget *>(w))
      for (int i = 0; i < t->count(); ++i) texts << t->tabText(i);
    if (auto *c = qobject_cast<QComboBox *>(w))
      for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
    if (auto *v = qobject_cast<QTreeWidget *>(w))
      for (int i = 0; i < v->columnCount(); ++i) texts << v->headerItem()->text(i);
  }
  // Actions are not widgets, so the loop above misses them. Menu entries get their texts here.
  for (QAction *a : window->findChildren<QAction *>()) texts << a->text() << a->toolTip();
  return texts;
}

// The global form pointers are read at each call, and ShownTexts dereferences them, so this is
// usable only once Start() has created the forms.
QList<QWidget *> AllWindows() {
  return {FormMain,     FormAbout,  FormProgress, FormOptions,
          FormFileInfo, FormErrors, FormCmdLine,  FormCueTracks};
}

}  // namespace

// The windows over a program folder of the test's own, with the shipped language files.
class SettingsWindowTest : public TProgramFolderFixture {
 protected:
  // Texts of another language (the built-in English or a shipped file) that some window
  // still shows where the language in use has a text of its own.
  QStringList ForeignTextsLeft() {
    // The single default-constructed element stands for the built-in English; the language files
    // are appended after it.
    QList<TAppStrings> others(1);
    for (const QString &f :
         QDir(Path(QStringLiteral("lang"))).entryList({QStringLiteral("*.ini")})) {
      // Each file is loaded into a fresh object, so nothing from the previous language carries
      // over.
      others.append(TAppStrings());
      others.last().LoadFromFile(Path(QStringLiteral("lang/")) + f);
    }
    QSet<QString> foreign;
    // Languages are compared key by key: a text counts as foreign only if it differs from what the
    // language in use has under the same key.
    for (TAppStrings &other : others)
      for (const TAppStringKey &k : AppStringKeys()) {
        const QString o = k.Field(other), current = k.Field(*AppStrings);
        // An empty text must not enter the set, because it would match every widget without a
        // tooltip or caption. A text equal to the current one is correct where it appears.
        if (!k.Read || o == current || o.isEmpty()) continue;
        // The same string can be shown raw, after formatting, or with a leading space as in column
        // captions such as " Datei", so all three forms are looked for.
        foreign << o << FormatLangStr(o) << QLatin1Char(' ') + o;
        // Hints show captions without their Alt+letter mark.
        if (StripMnemonic(o) != StripMnemonic(current)) foreign << StripMnemonic(o);
      }
    QStringList left;
    for (QWidget *w : AllWindows())
      for (QString text : ShownTexts(w)) {
        // Shown texts lose their & before the lookup, so a caption with a mnemonic is matched
        // through its stripped form in the set. Where two languages differ only in the position of
        // the mark, the difference is not detected.
        text.remove(QLatin1Char('&'));
        if (foreign.contains(text)) left << w->objectName() + QStringLiteral(": ") + text;
      }
    // Each entry carries the form's object name. Callers join the list and compare it with an
    // empty string, so a failing test prints exactly which texts were left and where.
    return left;
  }
};

TEST_F(SettingsWindowTest, ARestartRestoresTheWindowAndItsOptions) {
  QDir().mkpath(Path(QStringLiteral("music")));
  Start();
  // Starting alone writes no INI file, so whatever is found there later comes from closing a
  // session.
  EXPECT_FALSE(QFileInfo::exists(Ini()));
  M->move(33, 44);
  M->resize(1000, 700);
  M->cpOutput->setCollapsed(true);
  M->cpAdditional->setCollapsed(false);
  M->lv->setColumnWidth(1, 333);
  M->lvCue->setColumnWidth(0, 66);  // title and audio file share the rest
  M->rbOutDir->setChecked(true);
  M->edOutDir->setText(QStringLiteral("/music/out"));
  M->cbOutputExists->setCurrentIndex(2);
  M->cbAfterConversion->setCurrentIndex(2);
  M->cbCueFileMask->setCurrentText(QStringLiteral("<PERFORMER> - <NO>. <TITLE>"));
  M->chCueSaveM3u->setChecked(false);
  M->SetGridLines(true);
  M->dlgOpenInitialDir = Path(QStringLiteral("music"));
  M->tbAudioVolume->setValue(170);  // kept by the last-session profile
  // The values checked below pass through two rounds of saving and loading: this restart writes
  // them, and the one after the hand-added key loads and writes them again.
  Restart();
  // A hand-added key survives the next save.
  TIniFile(Ini()).WriteString(QStringLiteral("MAIN"), QStringLiteral("MyOwnKey"),
                              QStringLiteral("mine"));
  Restart();

  EXPECT_EQ(M->pos(), QPoint(33, 44));
  EXPECT_EQ(M->size(), QSize(1000, 700));
  EXPECT_TRUE(M->cpOutput->isCollapsed());
  EXPECT_FALSE(M->cpAdditional->isCollapsed());
  // This panel was not touched above, so its state must not be affected by restoring the other
  // two.
  EXPECT_FALSE(M->cpAudio->isCollapsed());
  EXPECT_EQ(M->lv->columnWidth(1), 333);
  EXPECT_EQ(M->lvCue->columnWidth(0), 66);
  EXPECT_TRUE(M->rbOutDir->isChecked());
  EXPECT_FALSE(M->rbOutDirIsInDir->isChecked());
  EXPECT_TRUE(M->edOutDir->isEnabled());
  EXPECT_EQ(M->edOutDir->text(), QStringLiteral("/music/out"));
  EXPECT_EQ(M->cbOutputExists->currentIndex(), 2);
  EXPECT_EQ(M->cbAfterConversion->currentIndex(), 2);
  EXPECT_EQ(M->cbCueFileMask->currentText(), QStringLiteral("<PERFORMER> - <NO>. <TITLE>"));
  EXPECT_FALSE(M->chCueSaveM3u->isChecked());
  EXPECT_TRUE(M->GridLines);
  // The flag alone would not show that the grid is drawn; the list's style sheet has to be set as
  // well.
  EXPECT_FALSE(M->lv->styleSheet().isEmpty());
  EXPECT_EQ(M->dlgOpenInitialDir, Path(QStringLiteral("music")));
  EXPECT_EQ(M->tbAudioVolume->value(), 170);
  EXPECT_EQ(
      TIniFile(Ini()).ReadString(QStringLiteral("MAIN"), QStringLiteral("MyOwnKey"), QString()),
      QStringLiteral("mine"));
  EXPECT_TRUE(QFileInfo::exists(AppParams.LastProfileFile));
}

TEST_F(SettingsWindowTest, AMaximisedWindowStartsMaximisedWithItsNormalBoundsKept) {
  Start();
  M->move(20, 30);
  M->resize(900, 650);
  // This restart stores 20, 30 and 900 x 650 as normal bounds. The next one closes a maximised
  // window and must not replace them with the maximised geometry.
  Restart();
  M->setWindowState(Qt::WindowMaximized);
  Restart();
  // Window states are combinable flags, so the maximised bit is tested rather than equality.
  EXPECT_TRUE(M->windowState() & Qt::WindowMaximized);
  const TIniFile ini(Ini());
  // The default of -1 makes a missing key fail instead of passing by chance.
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("MAIN"), QStringLiteral("Left"), -1), 20);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("MAIN"), QStringLiteral("Width"), -1), 900);
  EXPECT_TRUE(ini.ReadBool(QStringLiteral("MAIN"), QStringLiteral("Maximized"), false));
  // Leaving the maximised state must bring back the bounds read from the file.
  M->setWindowState(Qt::WindowNoState);
  EXPECT_EQ(M->pos(), QPoint(20, 30));
  EXPECT_EQ(M->size(), QSize(900, 650));
}

TEST_F(SettingsWindowTest, NothingIsSavedAfterAnAutoCloseRun) {
  Start({QStringLiteral("-AUTOCLOSE")});
  // Closing is invoked directly and must be allowed; only then does the absence of both files mean
  // that saving was skipped.
  ASSERT_TRUE(M->FormClose());
  EXPECT_FALSE(QFileInfo::exists(Ini()));
  EXPECT_FALSE(QFileInfo::exists(AppParams.LastProfileFile));
}

TEST_F(SettingsWindowTest, TheSavedLanguageWinsAndTheSwitchReachesEveryWindow) {
  // The language is picked up during start, so the INI file has to exist beforehand.
  testsupport::WriteFile(Ini(), "[MAIN]\r\nLeft=10\r\nLanguageIni=German.ini\r\n");
  Start();
  EXPECT_EQ(AppParams.LanguageIni, QStringLiteral("German.ini"));
  EXPECT_EQ(M->actConvert->toolTip(), QStringLiteral("Markierte Dateien konvertieren..."));
  EXPECT_EQ(ForeignTextsLeft().join(QLatin1Char(10)).toStdString(), "");

  // German comes last on purpose of the checks that follow: they expect German texts, and the
  // restart expects German.ini to be saved.
  for (const char *language : {"Polish", "English", "German"}) {
    ASSERT_TRUE(M->SetLanguageByDisplayName(QLatin1String(language))) << language;
    EXPECT_EQ(ForeignTextsLeft().join(QLatin1Char(10)).toStdString(), "") << language;
  }
  EXPECT_EQ(M->lv->headerItem()->text(lvcFile), QStringLiteral(" Datei"));
  EXPECT_EQ(FormCueTracks->windowTitle(), QStringLiteral("CUE-Titel bearbeiten"));
  // The position counts every action of the menu, separators included, so inserting an entry
  // before it shifts this index.
  EXPECT_EQ(M->popPreview_Filters->actions().at(5)->text(), QStringLiteral("Ab 50% abspielen"));
  EXPECT_EQ(M->dlgOpenProfileFilter, QStringLiteral("INI-Dateien (*.INI)|*.ini"));
  // An unknown name is refused and leaves the language in use unchanged.
  EXPECT_FALSE(M->SetLanguageByDisplayName(QStringLiteral("Klingon")));
  EXPECT_EQ(AppParams.LanguageIni, QStringLiteral("German.ini"));

  Restart();
  EXPECT_EQ(
      TIniFile(Ini()).ReadString(QStringLiteral("MAIN"), QStringLiteral("LanguageIni"), QString()),
      QStringLiteral("German.ini"));
  EXPECT_EQ(M->pcMain->tabText(0), QStringLiteral("Dateien"));
}

TEST_F(SettingsWindowTest, TheLanguageSwitchKeepsEverySelection) {
  // A language whose word for automatic differs from English.
  testsupport::WriteFile(Path(QStringLiteral("lang/Testish.ini")),
                         "[INFO]\r\nLangName_InEnglish=Testish\r\n[MAIN]\r\nAuto=Automatisch\r\n"
                         "cbOutputExists_Skip=Weglassen\r\ncbProfile_DefaultSettings=Standard\r\n");
  Start();
  M->cbOutputExists->setCurrentIndex(2);
  // findText gives -1 if the entry is missing; the box would then be empty and the check for 192
  // after the switch would fail.
  M->cbAudioBitrate->setCurrentIndex(M->cbAudioBitrate->findText(QStringLiteral("192")));
  M->cbAudioChannels->setCurrentIndex(0);
  M->cbProfile->setCurrentIndex(1);
  M->PrepareLangIniList();
  // The name is given in lower case while the file says Testish, so the lookup must ignore case.
  ASSERT_TRUE(M->SetLanguageByDisplayName(QStringLiteral("testish")));
  EXPECT_EQ(M->cbOutputExists->currentText(), QStringLiteral("Weglassen"));
  // Only the first entry of this list is a word to translate. The selected number must stay
  // selected although the entries' texts are renewed around it.
  EXPECT_EQ(M->cbAudioBitrate->currentText(), QStringLiteral("192"));
  EXPECT_EQ(M->cbAudioBitrate->itemText(0), QStringLiteral("Automatisch"));
  EXPECT_EQ(M->cbAudioChannels->currentText(), QStringLiteral("Automatisch"));
  EXPECT_EQ(M->cbAudioSampling->currentText(), QStringLiteral("Automatisch"));
  EXPECT_EQ(M->cbProfile->currentIndex(), 1);
  EXPECT_EQ(M->cbProfile->itemText(1), QStringLiteral("Standard"));
  // Texts the file lacks are English.
  EXPECT_EQ(M->actConvert->text(), QStringLiteral("&Convert checked files..."));
}

TEST_F(SettingsWindowTest, TheProfileBoxListsTheProfilesAndSavingIntoItsFolderSelectsTheNewOne) {
  CopyFolder(QStringLiteral(VELMORA_SOURCE_DIR "/resources/profiles"),
             Path(QStringLiteral("profiles")));
  // This file supplies the last-session entry at index 0; it does not appear a second time under
  // its file name.
  testsupport::WriteFile(Path(QStringLiteral("profiles/__Last.ini")), "[AUDIO]\r\nVolume=120\r\n");
  Start();
  EXPECT_EQ(M->tbAudioVolume->value(), 120);  // the last session's profile is loaded at start
  QStringList entries;
  // An entry's text can carry colour tags and several lines. Parsing removes the tags, and only
  // the first line is compared.
  for (int i = 0; i < M->cbProfile->count(); ++i)
    entries << ParseProfileDisplay(M->cbProfile->itemText(i)).Text.section(QLatin1Char('\n'), 0, 0);
  // Two fixed entries come first, followed by the profiles in alphabetical order. Adding a file to
  // the shipped profiles changes this list and the indexes 8 and 10 used below.
  EXPECT_EQ(entries,
            (QStringList{QStringLiteral("The last session settings"),
                         QStringLiteral("Encoder default settings"), QStringLiteral("AAC 256 kbps"),
                         QStringLiteral("Archive V0"), QStringLiteral("FLAC archive"),
                         QStringLiteral("Opus 160 kbps"), QStringLiteral("Radio 128 kbit/s CBR"),
                         QStringLiteral("Speech 64 kbit/s ABR"), QStringLiteral("WAV 44.1 kHz")}));
  EXPECT_EQ(M->cbProfile->currentIndex(), 0);

  // Choosing an entry loads it at once.
  M->cbProfile->setCurrentIndex(8);
  // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
  // emits it itself to trigger loading.
  Q_EMIT M->cbProfile->activated(8);
  EXPECT_EQ(M->cbOutputFormat->currentText(), QStringLiteral("WAV"));
  EXPECT_EQ(M->cbAudioSampling->currentText(), QStringLiteral("44100"));
  EXPECT_FALSE(M->cbBitrateMode->isEnabled());
  M->cbProfile->setCurrentIndex(1);
  Q_EMIT M->cbProfile->activated(1);
  EXPECT_EQ(M->cbOutputFormat->currentText(), QStringLiteral("MP3"));
  EXPECT_EQ(M->cbBitrateMode->currentIndex(), 2);

  // Saved into the profiles folder: listed in sorted place and selected.
  M->tbAudioVolume->setValue(90);
  // The answer must be queued before the action runs, since the save dialog takes it from there.
  // It has no extension; the saved file is expected to get .ini.
  dialogs->saveAnswers.push_back(Path(QStringLiteral("profiles/Test")));
  M->actSaveProfile->trigger();
  ASSERT_TRUE(QFileInfo::exists(Path(QStringLiteral("profiles/Test.ini"))));
  ASSERT_EQ(M->cbProfile->count(), 10);
  // Nine entries become ten. Test sorts after Speech at 7 and before WAV, so it takes index 8 and
  // WAV moves to 9.
  EXPECT_EQ(M->cbProfile->itemText(8), QStringLiteral("Test"));
  EXPECT_EQ(M->cbProfile->currentIndex(), 8);

  // Saved anywhere else: the box stays as it was.
  M->cbProfile->setCurrentIndex(2);
  dialogs->saveAnswers.push_back(Path(QStringLiteral("Elsewhere.ini")));
  M->actSaveProfile->trigger();
  EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("Elsewhere.ini"))));
  EXPECT_EQ(M->cbProfile->count(), 10);
  EXPECT_EQ(M->cbProfile->currentIndex(), 2);

  // Loaded through the dialog: the controls change, the selection does not.
  dialogs->openAnswers.push_back({Path(QStringLiteral("Elsewhere.ini"))});
  // Elsewhere.ini was saved while the volume stood at 90. Moving the slider to 10 first makes the
  // load visible.
  M->tbAudioVolume->setValue(10);
  M->actLoadProfile->trigger();
  EXPECT_EQ(M->tbAudioVolume->value(), 90);
  EXPECT_EQ(M->cbProfile->currentIndex(), 2);
}

TEST_F(SettingsWindowTest, EveryControlValueSurvivesAProfileRoundTrip) {
  Start();
  M->cbOutputFormat->setCurrentIndex(0);
  M->cbBitrateMode->setCurrentIndex(1);
  M->cbPresets->setCurrentIndex(8);
  M->cbAudioBitrate->setCurrentIndex(M->cbAudioBitrate->findText(QStringLiteral("224")));
  M->cbAudioSampling->setCurrentIndex(M->cbAudioSampling->findText(QStringLiteral("32000")));
  M->cbAudioChannels->setCurrentIndex(1);
  M->tbAudioVolume->setValue(255);
  M->chTimeStart->setChecked(true);
  M->udTimeStartH->setValue(1);
  M->udTimeStartM->setValue(59);
  M->udTimeStartS->setValue(58);
  M->udTimeStartMs->setValue(999);
  M->chTimeEnd->setChecked(true);
  M->udTimeEndH->setValue(10);
  M->udTimeEndM->setValue(60);
  M->udTimeEndS->setValue(0);
  M->udTimeEndMs->setValue(1);
  // The snapshot is read from the controls, not from the numbers set above, so any limiting done
  // by a spin box or slider is already part of it.
  const TEncoderProfile before = M->GetEncoderProfile();
  const QString file = Path(QStringLiteral("round.ini"));
  M->SaveProfile(file);
  M->actSetDefaultEncoderSettingsExecute();
  // Guards the test itself: if resetting left the values as they were, the comparison after
  // loading would prove nothing.
  ASSERT_NE(M->GetEncoderProfile(), before);
  M->LoadProfile(file);
  EXPECT_EQ(M->GetEncoderProfile(), before);
  EXPECT_EQ(M->lblAudioVolume->text(), QStringLiteral("255 %"));
  EXPECT_TRUE(M->udTimeStartH->isEnabled());

  // A channel index outside the list leaves the box without a choice: automatic.
  testsupport::WriteFile(file, "[AUDIO]\r\nAudioChannels=9\r\n");
  M->LoadProfile(file);
  EXPECT_EQ(M->cbAudioChannels->currentIndex(), -1);
  // With no entry selected in the box, the parameters handed to the encoder must carry -1 for the
  // channels.
  TEncodingParams ep;
  M->GetEncodingParams(ep, false);
  EXPECT_EQ(ep.AudioChannels, -1);
}

TEST_F(SettingsWindowTest, AProfileEntryIsDrawnInItsColoursOnAGradient) {
  // The doubled backslash puts a literal \n into the file, which the box shows as a line break. As
  // the checks below show, clb sets the background and clf the text colour, as decimal red, green,
  // blue.
  testsupport::WriteFile(
      Path(QStringLiteral("profiles/Radio.ini")),
      "[MAIN]\r\nDisplayName=Radio\\nHigh quality[clb=200,230,255][clf=000,000,128]\r\n");
  testsupport::WriteFile(Path(QStringLiteral("profiles/Red.ini")),
                         "[MAIN]\r\nDisplayName=Red[clf=128,000,000]\r\n");
  Start();
  // Two fixed entries plus Radio at 2 and Red at 3.
  ASSERT_EQ(M->cbProfile->count(), 4);
  const int h = M->cbProfileMeasureItem(2);
  // Radio has two lines, so its row needs at least two font heights plus 4 pixels.
  EXPECT_GE(h, 2 * M->cbProfile->fontMetrics().height() + 4);
  // Paints one entry into an image of its own, without showing the window. The black fill gives
  // unpainted pixels a known value. The height measured for the two-line entry is used for every
  // image.
  auto draw = [&](int index, bool focused) {
    QImage image(240, h, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    M->cbProfileDrawItem(&painter, index, image.rect(), focused);
    return image;
  };
  // Collects the distinct colours with alpha masked off. Smoothed glyph edges give blended shades,
  // so the checks ask only whether the exact text colour occurs somewhere.
  auto colours = [](const QImage &image) {
    QSet<QRgb> set;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) set.insert(image.pixel(x, y) & 0xFFFFFF);
    return set;
  };
  // Background samples are taken in the rightmost column, 239 of a 240-pixel row, away from the
  // text.
  const QImage radio = draw(2, false);
  EXPECT_EQ(radio.pixel(239, h - 1) & 0xFFFFFF,
            qRgb(200, 230, 255) & 0xFFFFFF);                                  // bottom: the colour
  // 200 x 1.15 = 230; 230 x 1.15 would be above 255 and is capped there, as is the blue part.
  EXPECT_EQ(radio.pixel(239, 0) & 0xFFFFFF, qRgb(230, 255, 255) & 0xFFFFFF);  // top: 15 % lighter
  EXPECT_TRUE(colours(radio).contains(qRgb(0, 0, 128) & 0xFFFFFF));           // the text
  // Red names no background, so the bottom row falls back to the grey E8E8E8.
  const QImage red = draw(3, false);
  EXPECT_EQ(red.pixel(239, h - 1) & 0xFFFFFF, qRgb(0xE8, 0xE8, 0xE8) & 0xFFFFFF);
  EXPECT_TRUE(colours(red).contains(qRgb(128, 0, 0) & 0xFFFFFF));
  const QImage focused = draw(3, true);
  // A focused entry takes the palette's highlight as background and drops the profile's own text
  // colour, which might be unreadable on it.
  EXPECT_EQ(focused.pixel(239, h - 1), M->cbProfile->palette().color(QPalette::Highlight).rgb());
  EXPECT_FALSE(colours(focused).contains(qRgb(128, 0, 0) & 0xFFFFFF));

  // For a look at the box (not a check): VELMORA_SCREENSHOT_DIR=folder saves the window and
  // the box's open list.
  const QString out = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");
  if (out.isEmpty()) return;
  CopyFolder(QStringLiteral(VELMORA_SOURCE_DIR "/resources/profiles"),
             Path(QStringLiteral("profiles")));
  // The box was filled at start, so the folder is read again to list the profiles just copied.
  M->GetProfiles();
  M->cbProfile->setCurrentIndex(2);
  M->resize(918, 615);
  M->show();
  // Lets pending show and layout events run, so that the grabbed picture has the final geometry.
  QCoreApplication::processEvents();
  M->grab().save(out + QStringLiteral("/main-window.png"));
  M->cbProfile->showPopup();
  QCoreApplication::processEvents();
  // The open list lives in a top-level window of its own and would not appear in a grab of the
  // main window.
  M->cbProfile->view()->window()->grab().save(out + QStringLiteral("/profile-box.png"));
  M->cbProfile->hidePopup();
  ASSERT_TRUE(M->SetLanguageByDisplayName(QStringLiteral("Polish")));
  M->cpAdditional->setCollapsed(false);
  QCoreApplication::processEvents();
  M->grab().save(out + QStringLiteral("/main-window-pl.png"));
  ASSERT_TRUE(M->SetLanguageByDisplayName(QStringLiteral("German")));
  QCoreApplication::processEvents();
  M->grab().save(out + QStringLiteral("/main-window-de.png"));
  FormAbout->grab().save(out + QStringLiteral("/about-de.png"));
}
