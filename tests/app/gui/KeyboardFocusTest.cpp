// The keyboard in the main window: every Tab stop shows that it has the focus, and F6 puts the
// focus into the track editor, which belongs to the CUE page.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "app/gui/Main.h"
#include "cue/CueTrackModel.h"
#include "cue/gui/CueTracks.h"
#include "ui/VisualStyles.h"

namespace {

void CopyTree(const QString &from, const QString &to) {
  QDir().mkpath(to);
  for (const QFileInfo &fi :
       QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QString target = to + QLatin1Char('/') + fi.fileName();
    if (fi.isDir())
      CopyTree(fi.filePath(), target);
    else
      QFile::copy(fi.filePath(), target);
  }
}

void Tab(QWidget *w) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

class KeyboardFocus : public TProgramFolderFixture {
 protected:
  void SetUp() override {
    TProgramFolderFixture::SetUp();
    CopyTree(QStringLiteral(VELMORA_SOURCE_DIR "/resources/styles"),
             Path(QStringLiteral("styles")));
    Start();
  }
  QString Sheet() {
    EXPECT_TRUE(testsupport::MakeSine(Path(QStringLiteral("image.wav")), 5.0));
    const QString sheet = Path(QStringLiteral("album.cue"));
    testsupport::WriteFile(sheet,
                           "FILE \"image.wav\" WAVE\r\n"
                           "  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n"
                           "  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n    INDEX 01 00:02:00\r\n");
    return sheet;
  }
};

}  // namespace

// Tab goes through the whole window; at each stop the widget looks different with the focus
// than without it, in every look.
TEST_F(KeyboardFocus, EveryTabStopShowsTheFocus) {
  testsupport::WriteFile(Path(QStringLiteral("a.ape")), "x");
  M->AddToList(Path(QStringLiteral("a.ape")));
  M->show();
  M->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(M));
  for (const char *style : {"Windows", "Graphite", "Porcelain"}) {
    VisualStyles->SetStyle(QLatin1String(style));
    M->lv->setFocus(Qt::TabFocusReason);
    QStringList unseen, visited;
    QWidget *first = QApplication::focusWidget();
    ASSERT_NE(first, nullptr);
    QWidget *w = first;
    for (int step = 0; step < 200; ++step) {
      QApplication::processEvents();
      const QImage focused = w->grab().toImage();
      Tab(w);
      QApplication::processEvents();
      QWidget *next = QApplication::focusWidget();
      const QImage unfocused = w->grab().toImage();
      const QString name = w->objectName().isEmpty()
                               ? QString::fromLatin1(w->metaObject()->className())
                               : w->objectName();
      visited.append(name);
      if (focused == unfocused) unseen.append(name);
      if (!next || next == first || next == w) break;
      w = next;
    }
    EXPECT_GT(visited.size(), 20) << style;
    EXPECT_EQ(unseen, QStringList()) << style << ": " << visited.join(u' ').toStdString();
  }
  VisualStyles->SetStyle(QStringLiteral("Windows"));
}

// F6 opens the track editor with the focus in it: typing and Esc go there at once. The
// editor belongs to the CUE page: leaving the page closes it, asking about its edits first.
TEST_F(KeyboardFocus, TheTrackEditorTakesTheFocusAndGoesWithTheCuePage) {
  M->show();
  M->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(M));
  M->OpenCue(Sheet());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !M->CueProbing(); }, 60000));
  M->actEditCueTrack->trigger();
  ASSERT_TRUE(FormCueTracks->isVisible());
  // The editor's own focus is in its title field, and the editor asked to be the active
  // window. (Whether the platform makes it active at once is the platform's: the offscreen
  // one of the tests does not, so the keys go to the editor's focus widget.)
  QWidget *focus = FormCueTracks->focusWidget();
  ASSERT_EQ(focus, FormCueTracks->edTitle);
  EXPECT_TRUE(FormCueTracks->edTitle->hasSelectedText());
  // Typing goes into the editor: the title field is selected, so the text replaces it.
  QTest::keyClicks(focus, QStringLiteral("New title"));
  EXPECT_EQ(FormCueTracks->edTitle->text(), QStringLiteral("New title"));

  // Leaving the page: the question about the edit, Yes saves it, the editor closes.
  dialogs->messageAnswers.push_back(QMessageBox::Yes);
  M->pcMain->setCurrentWidget(M->tsFiles);
  EXPECT_FALSE(FormCueTracks->isVisible());
  EXPECT_EQ(dialogs->messages.size(), 1);
  EXPECT_EQ(M->CueTracks->Track(0).Title, QStringLiteral("New title"));

  // Esc closes it too, from the keyboard alone.
  M->pcMain->setCurrentWidget(M->tsCUE);
  M->actEditCueTrack->trigger();
  ASSERT_EQ(FormCueTracks->focusWidget(), FormCueTracks->edTitle);
  QTest::keyClick(FormCueTracks->focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(FormCueTracks->isVisible());
}
