/*
 * Drives the options window together with the main and progress windows, and checks that each
 * setting takes effect at once, survives a restart where it is saved, and is shown truthfully by
 * its control. Each test first writes the styles or ini file it needs, then calls Start, and works
 * on the real widgets through M and O. Styles act on the whole application, so their effects are
 * read from the application's sheet and palette as well as from single widgets. The fixture checks
 * at the end that no sheet is left for the next test.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "app/gui/Application.h"
#include "app/gui/Main.h"
#include "app/gui/ProfileBox.h"
#include "app/gui/RowStatus.h"
#include "platform/Platform.h"
#include "process/gui/Progress.h"
#include "settings/AppParams.h"
#include "ui/AppStrings.h"
#include "ui/VisualStyles.h"
#include "ui/gui/Options.h"
#include "util/IniFile.h"

namespace {

void CopyTree(const QString &from, const QString &to) {
  QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString target = to + file.mid(from.size());
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::copy(file, target);
  }
}

// Qt's warnings while a style sheet is parsed and applied.
QStringList *gWarnings = nullptr;
// Qt takes a plain function as message handler, which cannot capture a list; hence the global
// pointer. While it is null, nothing is collected.
void CollectWarnings(QtMsgType type, const QMessageLogContext &, const QString &text) {
  // The offscreen platform tells of window features it lacks; that is not the style's doing.
  if (gWarnings && type != QtDebugMsg && type != QtInfoMsg &&
      !text.startsWith(QLatin1String("This plugin does not support")))
    gWarnings->append(text);
}

// Pending events are handled first, so that layout changes still in the queue are in the picture.
QImage Shot(QWidget *w) {
  QCoreApplication::processEvents();
  return w->grab().toImage();
}

QTreeWidgetItem *AddRow(QTreeWidget *list, int columns) {
  auto *row = new QTreeWidgetItem(list);
  for (int i = 0; i < columns; ++i) row->setText(i, QStringLiteral("cell %1").arg(i));
  row->setCheckState(0, Qt::Checked);
  return row;
}

}  // namespace

// The windows over a program folder of the test's own, and a home folder of the test's own
// for the Desktop launcher.
class OptionsTest : public TProgramFolderFixture {
 protected:
  // Declared before scopedHome, which needs its path. Members are destroyed in reverse, so the
  // home setting ends before the folder is deleted.
  QTemporaryDir home;
  testsupport::TScopedHome scopedHome{home.path()};
  TFormOptions *O = nullptr;
  // Taken when the fixture is built, before any test can apply a style.
  const QPalette systemPalette = QApplication::palette();

  // The base class has to finish first, because the check is about what remains after it.
  void TearDown() override {
    TProgramFolderFixture::TearDown();
    EXPECT_TRUE(qApp->styleSheet().isEmpty()) << "the look goes with the windows";
  }
  void Start() {
    TProgramFolderFixture::Start();
    O = FormOptions;
  }
  // O is fetched again, since the pointer from before the restart may no longer be the window in
  // use.
  void Restart() {
    TProgramFolderFixture::Restart();
    O = FormOptions;
  }
  // The tests call this before Start, so the files are there when the styles are listed.
  void WriteStyle(const char *file, const char *name, const QByteArray &rules) {
    testsupport::WriteFile(Path(QStringLiteral("styles/")) + QLatin1String(file),
                           QByteArray("/* Velmora style: ") + name + " */\n" + rules);
  }
  QStringList BoxItems(const QComboBox *cb) const {
    QStringList items;
    for (int i = 0; i < cb->count(); ++i) items << cb->itemText(i);
    return items;
  }
  // What the platform sends when the window becomes the active one.
  void Activate(QWidget *w) {
    // sendEvent runs the handlers before it returns, so the caller can check the result at once.
    QEvent e(QEvent::WindowActivate);
    QCoreApplication::sendEvent(w, &e);
  }
};

TEST_F(OptionsTest, TheStyleBoxListsEveryStyleAndASwitchKeepsTheWindowWhereItIs) {
  // A style that changes the size of what the main window is made of.
  WriteStyle("Carbon.qss", "Carbon",
             "QMenuBar { min-height: 48px; } QToolBar { padding: 20px; }\n"
             "VelmoraPalette { window: #202020; button: #303030; }");
  WriteStyle("Aqua.qss", "Aqua", "QWidget { color: #003366; }");
  Start();
  // The box sorts the system style in with the others, while the style list keeps it at index 0.
  // The two indexes therefore differ, and the tests select by findText.
  EXPECT_EQ(
      BoxItems(O->cbVisualStyles),
      (QStringList{QStringLiteral("Aqua"), QStringLiteral("Carbon"), QStringLiteral("Windows")}));
  EXPECT_EQ(O->cbVisualStyles->currentText(), QStringLiteral("Windows"));

  M->show();
  M->move(140, 90);
  QCoreApplication::processEvents();
  // Read back after the events have run, because the platform need not put the window exactly
  // where it was asked to.
  const QPoint pos = M->pos();
  const QSize menuBar = M->menuBar()->sizeHint();
  O->cbVisualStyles->setCurrentIndex(O->cbVisualStyles->findText(QStringLiteral("Carbon")));
  QCoreApplication::processEvents();
  EXPECT_EQ(VisualStyles->ActiveStyle().Name, QStringLiteral("Carbon"));
  EXPECT_EQ(qApp->styleSheet(),
            VisualStyles->StyleSheet(VisualStyles->GetStyleIndex(QStringLiteral("Carbon"))));
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x20, 0x20, 0x20));
  // Shows that the sheet really changed the window's layout; otherwise the unchanged position
  // below would prove little.
  EXPECT_GE(M->menuBar()->sizeHint().height(), 48) << "was " << menuBar.height();
  EXPECT_EQ(M->pos(), pos);

  // The style is kept for the next start.
  Restart();
  // The ini is read after the restart, when the first run has had its chance to save.
  EXPECT_EQ(
      TIniFile(Ini()).ReadString(QStringLiteral("MAIN"), QStringLiteral("StyleName"), QString()),
      QStringLiteral("Carbon"));
  EXPECT_EQ(VisualStyles->ActiveStyle().Name, QStringLiteral("Carbon"));
  EXPECT_EQ(O->cbVisualStyles->currentText(), QStringLiteral("Carbon"));
  EXPECT_FALSE(qApp->styleSheet().isEmpty());
}

TEST_F(OptionsTest, AnUnknownStyleNameLeavesTheSystemStyleAndIsSavedAsWindows) {
  WriteStyle("Carbon.qss", "Carbon", "QWidget { color: white; }");
  testsupport::WriteFile(Ini(), "[MAIN]\r\nLeft=10\r\nStyleName=Aluminium\r\n");
  Start();
  EXPECT_TRUE(qApp->styleSheet().isEmpty());
  EXPECT_TRUE(VisualStyles->IsSystemStyleActive());
  EXPECT_EQ(O->cbVisualStyles->currentText(), QStringLiteral("Windows"));
  // The ini held Aluminium at the start, so finding Windows after closing shows that the program
  // wrote the style in use and not the name it could not find.
  ASSERT_TRUE(M->FormClose());
  EXPECT_EQ(
      TIniFile(Ini()).ReadString(QStringLiteral("MAIN"), QStringLiteral("StyleName"), QString()),
      QStringLiteral("Windows"));
}

TEST_F(OptionsTest, TheShippedStylesApplyCleanlyAndTheSystemLookComesBack) {
  CopyTree(QStringLiteral(VELMORA_SOURCE_DIR "/resources/styles"), Path(QStringLiteral("styles")));
  Start();
  // Skips the system style at index 0.
  const QStringList shipped = VisualStyles->StyleNames().mid(1);
  ASSERT_GE(shipped.size(), 2);
  const QString ownToolBarLook = M->tbMain->styleSheet();
  // The loop below expects this look to be empty under a style, which would mean nothing if it
  // were empty from the start.
  ASSERT_FALSE(ownToolBarLook.isEmpty());
  const QColor defaultItem = M->cbProfile->itemColor();
  // A row that a run marked as done.
  QTreeWidgetItem *done = AddRow(M->lv, 5);
  TRowStatus finished;
  finished.State = TRowStatus::TState::Finished;
  finished.Result.Kind = TJobResult::TKind::Done;
  // The row gets its colour under the system style. Each switch then has to recolour a row that
  // already exists, not just rows added later.
  SetRowStatus(done, lvcStatus, finished);
  M->show();
  FormProgress->show();
  O->show();

  QStringList warnings;
  gWarnings = &warnings;
  // Installed after the windows are shown, so only messages from the switches and the drawing are
  // counted.
  const QtMessageHandler old = qInstallMessageHandler(CollectWarnings);
  for (const QString &name : shipped) {
    O->cbVisualStyles->setCurrentIndex(O->cbVisualStyles->findText(name));
    // Images and some rules are used only when a widget is drawn, so each window is grabbed to
    // bring out warnings that the switch alone would not give.
    for (QWidget *w : {static_cast<QWidget *>(M), static_cast<QWidget *>(FormProgress),
                       static_cast<QWidget *>(O)})
      Shot(w);
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(VisualStyles->ActiveStyle().Name, name);
    // The window's own looks give way to the style's.
    EXPECT_TRUE(M->tbMain->styleSheet().isEmpty());
    EXPECT_NE(M->cbProfile->itemColor(), defaultItem);
    EXPECT_NE(AppParams.ColorOK, DefaultColorOK);
    // ColorOK keeps red in its lowest byte, then green, then blue. A value of 0xFF0000 therefore
    // becomes QColor(0, 0, 255), which is blue.
    EXPECT_EQ(done->foreground(lvcStatus).color().rgb(),
              QColor(AppParams.ColorOK & 0xFF, (AppParams.ColorOK >> 8) & 0xFF,
                     (AppParams.ColorOK >> 16) & 0xFF)
                  .rgb());
    for (const auto &[role, colour] : VisualStyles->Palette(VisualStyles->ActiveStyle().Index)) {
      if (role == QLatin1String("window")) {
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor::fromString(colour));
      }
    }
  }
  // Put back before the checks, so that their own output goes the usual way and gWarnings does not
  // outlive the local list it points to.
  qInstallMessageHandler(old);
  gWarnings = nullptr;
  EXPECT_EQ(warnings.join(QLatin1Char('\n')).toStdString(), "");

  // Everything the styles replaced must return to what was noted before the first switch,
  // including the colour of the finished row.
  O->cbVisualStyles->setCurrentIndex(O->cbVisualStyles->findText(QStringLiteral("Windows")));
  EXPECT_TRUE(qApp->styleSheet().isEmpty());
  EXPECT_EQ(QApplication::palette(), systemPalette);
  EXPECT_EQ(M->tbMain->styleSheet(), ownToolBarLook);
  EXPECT_EQ(M->cbProfile->itemColor(), defaultItem);
  EXPECT_EQ(AppParams.ColorOK, DefaultColorOK);
  EXPECT_EQ(done->foreground(lvcStatus).color(), QColor(0, 0, 255));
}

TEST_F(OptionsTest, GridLinesChangeBothListsAtOnceInEveryStyle) {
  CopyTree(QStringLiteral(VELMORA_SOURCE_DIR "/resources/styles"), Path(QStringLiteral("styles")));
  Start();
  AddRow(M->lv, 5);
  AddRow(M->lvCue, 7);
  M->resize(918, 615);
  M->show();
  // The first row's first three cells: the rest of a list may still change its width while
  // the window settles.
  auto cells = [](QTreeWidget *list) {
    const QRect row = list->visualItemRect(list->topLevelItem(0));
    // The right edge of the third column: a start at 200 and a width of 80 give 280.
    const int right = list->columnViewportPosition(2) + list->columnWidth(2);
    // QRect::bottom() is the last pixel inside the row. A row from 0 with height 18 has bottom 17,
    // so a height of 19 takes in one pixel line below it.
    return Shot(list->viewport()).copy(QRect(0, 0, right, row.bottom() + 2));
  };
  // Each list is brought to the front before it is grabbed, since a page that is not current may
  // not have been laid out.
  auto shots = [&] {
    M->pcMain->setCurrentWidget(M->tsFiles);
    const QImage files = cells(M->lv);
    M->pcMain->setCurrentWidget(M->tsCUE);
    return std::make_pair(files, cells(M->lvCue));
  };
  for (const QString &style : VisualStyles->StyleNames()) {
    SCOPED_TRACE(style.toStdString());
    VisualStyles->SetStyle(style);
    O->chGridLines->setChecked(false);
    const auto without = shots();
    O->chGridLines->setChecked(true);
    EXPECT_TRUE(M->GridLines);
    const auto with = shots();
    EXPECT_NE(with.first, without.first);
    EXPECT_NE(with.second, without.second);
    O->chGridLines->setChecked(false);
    EXPECT_FALSE(M->GridLines);
    // Switching the lines off must restore the same picture, pixel for pixel, in both lists.
    EXPECT_EQ(shots(), without);
  }
  // The box shows the lists' state each time the window becomes active.
  M->SetGridLines(true);
  Activate(O);
  EXPECT_TRUE(O->chGridLines->isChecked());
}

TEST_F(OptionsTest, TheDesktopLauncherFollowsTheCheckBoxAndTheFileSystem) {
  Start();
  const QString file = scopedHome.Desktop() + QStringLiteral("/Velmora.desktop");
  O->show();
  EXPECT_FALSE(O->chShortcutDesktop->isChecked());

  O->chShortcutDesktop->click();
  ASSERT_TRUE(QFileInfo(file).isFile());
  EXPECT_TRUE(O->chShortcutDesktop->isChecked());
  // The path stands in double quotes so that a blank in it does not split the command.
  const QString exec = QStringLiteral("Exec=\"") + platform::ExecutablePath() + QLatin1Char('"');
  EXPECT_TRUE(QString::fromUtf8(testsupport::ReadFile(file)).contains(exec));
  O->chShortcutDesktop->click();
  EXPECT_FALSE(QFileInfo::exists(file));

  // Made or removed outside the program: the box follows when the window is activated.
  testsupport::WriteFile(file, "[Desktop Entry]\n");
  // The single line written above is enough: the box goes by the file being there, not by its
  // contents.
  Activate(O);
  EXPECT_TRUE(O->chShortcutDesktop->isChecked());
  QFile::remove(file);
  Activate(O);
  EXPECT_FALSE(O->chShortcutDesktop->isChecked());
  // Nothing has been reported so far, so the one message counted below comes from the failed
  // attempt.
  EXPECT_TRUE(dialogs->messages.isEmpty());

  // A launcher that cannot be made: the user learns why and the box shows the truth.
  QDir(scopedHome.Desktop()).removeRecursively();
  // With a plain file in place of the Desktop folder, nothing can be created beneath it, whatever
  // rights the user has.
  testsupport::WriteFile(scopedHome.Desktop(), "a file, not a folder");
  O->chShortcutDesktop->click();
  // The click itself ticks the box, so the program has to take the tick back after the failure.
  EXPECT_FALSE(O->chShortcutDesktop->isChecked());
  ASSERT_EQ(dialogs->messages.size(), 1);
  EXPECT_TRUE(dialogs->messages.first().contains(file)) << dialogs->messages.first().toStdString();
  EXPECT_EQ(testsupport::ReadFile(scopedHome.Desktop()), QByteArray("a file, not a folder"));
}

TEST_F(OptionsTest, TheLanguageBoxSwitchesEveryWindowAtOnce) {
  // Naming the language fixes the starting point, so the test does not hang on the machine's
  // locale.
  testsupport::WriteFile(Ini(), "[MAIN]\r\nLeft=10\r\nLanguageIni=English.ini\r\n");
  Start();
  EXPECT_EQ(
      BoxItems(O->cbLanguage),
      (QStringList{QStringLiteral("English"), QStringLiteral("German"), QStringLiteral("Polish")}));
  EXPECT_EQ(O->cbLanguage->currentText(), QStringLiteral("English"));
  const QString englishLabel = O->lblParallelConversions->text();

  O->cbLanguage->setCurrentIndex(O->cbLanguage->findText(QStringLiteral("German")));
  EXPECT_EQ(AppParams.LanguageIni, QStringLiteral("German.ini"));
  // The main window and the options window are both checked without a restart in between.
  EXPECT_EQ(M->actConvert->toolTip(), QStringLiteral("Markierte Dateien konvertieren..."));
  EXPECT_EQ(O->windowTitle(), QStringLiteral("Optionen"));
  EXPECT_NE(O->lblParallelConversions->text(), englishLabel);
  EXPECT_EQ(O->cbLanguage->currentText(), QStringLiteral("German"));

  // Without a language folder the box keeps its one entry.
  QDir(Path(QStringLiteral("lang"))).removeRecursively();
  Restart();
  // German was the last choice, yet the single entry left is English.
  EXPECT_EQ(BoxItems(O->cbLanguage), QStringList{QStringLiteral("English")});
}

TEST_F(OptionsTest, EscapeTheOptionsShortcutAndOKCloseTheWindow) {
  Start();
  M->resize(918, 615);
  M->move(50, 60);
  M->show();
  M->actShowOptions->trigger();
  ASSERT_TRUE(O->isVisible());
  // Allows for rounding when the window is centred: 2 pixels off both ways still passes, 3 and 2
  // do not.
  EXPECT_LE((O->frameGeometry().center() - M->frameGeometry().center()).manhattanLength(), 4);
  // Each key must close a visible window, so the window is shown again and made active in every
  // pass.
  for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_F12}) {
    O->show();
    QApplication::setActiveWindow(O);
    QTest::keyClick(O, key);
    EXPECT_FALSE(O->isVisible()) << key;
  }
  O->show();
  O->btnOK->click();
  EXPECT_FALSE(O->isVisible());
}

TEST_F(OptionsTest, ParallelConversionsAreAutoOrACountAndSurviveARestart) {
  Start();
  // The setting holds -1 for automatic, while the box shows a word in its place.
  EXPECT_EQ(AppParams.ParallelConversions, -1);
  EXPECT_EQ(O->udParallelConversions->text(), AppStrings->Main.Auto);
  O->udParallelConversions->setValue(4);
  EXPECT_EQ(AppParams.ParallelConversions, 4);
  Restart();
  // The fallback of 0 differs from 4, so a key that was never saved fails here.
  EXPECT_EQ(
      TIniFile(Ini()).ReadInteger(QStringLiteral("MAIN"), QStringLiteral("ParallelConversions"), 0),
      4);
  EXPECT_EQ(AppParams.ParallelConversions, 4);
  EXPECT_EQ(O->udParallelConversions->value(), 4);
  // The box uses 0 where the setting uses -1; other counts, such as the 4 above, are the same in
  // both.
  O->udParallelConversions->setValue(0);
  EXPECT_EQ(AppParams.ParallelConversions, -1);
  EXPECT_EQ(O->udParallelConversions->maximum(), MaxParallelConversions);
}
