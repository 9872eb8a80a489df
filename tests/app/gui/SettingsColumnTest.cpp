// The settings column on the right of the main window: the wheel scrolls it, and every
// control in it can be seen whole or reached by scrolling, at the sizes the window starts
// and shrinks to, in every shipped language and look.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWheelEvent>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "app/gui/CategoryPanel.h"
#include "app/gui/Main.h"
#include "ui/VisualStyles.h"

namespace {

void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// One notch of the wheel, turned down over the middle of `w`.
void Wheel(QWidget *w) {
  const QPointF pos(w->width() / 2.0, w->height() / 2.0);
  QWheelEvent ev(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                 Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &ev);
}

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

// The controls of the settings column that are cut: not wholly inside the column's width
// (it scrolls up and down, never sideways), or narrower than they need to show themselves
// (a label's text, a box's arrow, a button's caption).
QStringList CutControls(TFormMain *M) {
  QScrollArea *column = M->cpg;
  QWidget *viewport = column->viewport();
  QWidget *inner = column->widget();
  QStringList cut;
  for (QWidget *w : inner->findChildren<QWidget *>()) {
    if (!w->isVisibleTo(inner)) continue;
    QWidget *parent = w->parentWidget();
    // The parts of a composite control (the editor inside a spin box) are the control's.
    if (qobject_cast<QAbstractSpinBox *>(parent) || qobject_cast<QComboBox *>(parent)) continue;
    int needed = 0;
    if (auto *l = qobject_cast<QLabel *>(w)) {
      if (l->text().isEmpty()) continue;
      needed = l->wordWrap() ? l->minimumSizeHint().width() : l->sizeHint().width();
    } else if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w) ||
               qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QSlider *>(w) ||
               qobject_cast<QLineEdit *>(w)) {
      needed = w->minimumSizeHint().width();
      if (auto *b = qobject_cast<QAbstractButton *>(w); b && !b->text().isEmpty())
        needed = std::max(needed, w->sizeHint().width());
    } else {
      continue;
    }
    const QRect r(w->mapTo(viewport, QPoint(0, 0)), w->size());
    if (r.left() < 0 || r.right() >= viewport->width() || w->width() < needed)
      cut.append(w->objectName() + QLatin1Char('[') +
                 QString::fromLatin1(w->metaObject()->className()) + QStringLiteral("] x=") +
                 QString::number(r.left()) + QStringLiteral(" w=") + QString::number(w->width()) +
                 QStringLiteral(" needs ") + QString::number(needed) + QStringLiteral(" of ") +
                 QString::number(viewport->width()));
  }
  return cut;
}

// The Status column of `list` lies inside the list's viewport.
bool StatusInView(QTreeWidget *list, int column) {
  const QHeaderView *h = list->header();
  const int left = h->sectionViewportPosition(column);
  return left >= 0 && left + h->sectionSize(column) <= list->viewport()->width();
}

class SettingsColumn : public TProgramFolderFixture {
 protected:
  void SetUp() override {
    TProgramFolderFixture::SetUp();
    CopyTree(QStringLiteral(VELMORA_SOURCE_DIR "/resources/styles"),
             Path(QStringLiteral("styles")));
  }
};

}  // namespace

// A wheel turned over a box, spin box or slider of the column changes nothing unless the
// user put the focus on it: the column scrolls instead.
TEST_F(SettingsColumn, WheelOverAnUnfocusedControlChangesNothing) {
  Start();
  M->resize(M->minimumSize());
  M->show();
  M->cpAdditional->setCollapsed(false);
  M->chTimeStart->setChecked(true);
  Settle();
  struct TControl {
    QWidget *w;
    std::function<int()> value;
  } controls[] = {
      {M->cbOutputFormat, [&] { return M->cbOutputFormat->currentIndex(); }},
      {M->cbBitrateMode, [&] { return M->cbBitrateMode->currentIndex(); }},
      {M->cbAudioChannels, [&] { return M->cbAudioChannels->currentIndex(); }},
      {M->cbOutputExists, [&] { return M->cbOutputExists->currentIndex(); }},
      {M->tbAudioVolume, [&] { return M->tbAudioVolume->value(); }},
      {M->udTimeStartM, [&] { return M->udTimeStartM->value(); }},
  };
  for (const TControl &c : controls) {
    M->lv->setFocus();
    const int before = c.value();
    Wheel(c.w);
    Settle();
    EXPECT_EQ(c.value(), before) << c.w->objectName().toStdString();
  }
  // The column took the wheel: it scrolled down.
  EXPECT_GT(M->cpg->verticalScrollBar()->value(), 0);
  // With the focus on it a control takes the wheel as before.
  M->udTimeStartM->setFocus();
  ASSERT_TRUE(M->udTimeStartM->hasFocus());
  const int before = M->udTimeStartM->value();
  M->udTimeStartM->setValue(30);
  Wheel(M->udTimeStartM);
  EXPECT_NE(M->udTimeStartM->value(), 30);
  M->udTimeStartM->setValue(before);
}

// At the size of the first start and at the minimum size, in each shipped language and look,
// every control of the settings column is whole inside the column's width (the column
// scrolls up and down), and the Status columns of both lists are in view.
TEST_F(SettingsColumn, EveryControlFitsAtTheFirstAndTheSmallestSize) {
  Start();
  const QSize first = M->size();
  M->show();
  for (const char *style : {"Windows", "Graphite", "Porcelain"}) {
    VisualStyles->SetStyle(QLatin1String(style));
    for (const char *language : {"English", "German", "Polish"}) {
      ASSERT_TRUE(M->SetLanguageByDisplayName(QLatin1String(language))) << language;
      Settle();
      // A language or look that needs more than another raises the window's minimum.
      for (const QSize &size : {first.expandedTo(M->minimumSize()), M->minimumSize()}) {
        const std::string where = std::string(style) + "/" + language + " at " +
                                  std::to_string(size.width()) + "x" +
                                  std::to_string(size.height());
        M->resize(size);
        M->pcMain->setCurrentWidget(M->tsFiles);
        Settle();
        // (The window never gets smaller than what its contents need now.)
        EXPECT_EQ(M->size(), size.expandedTo(M->minimumSize())) << where;
        EXPECT_EQ(CutControls(M).join(QLatin1Char('\n')).toStdString(), "") << where;
        EXPECT_TRUE(StatusInView(M->lv, lvcStatus)) << where;
        M->pcMain->setCurrentWidget(M->tsCUE);
        Settle();
        EXPECT_TRUE(StatusInView(M->lvCue, kCueStatusColumn)) << where;
      }
    }
  }
  VisualStyles->SetStyle(QStringLiteral("Windows"));
}
