#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "app/gui/Main.h"

namespace {

class ListKeyboard : public TMainWindowFixture {
 protected:
  // Five listed files a.ape ... e.ape, the window shown and active.
  void SetUp() override {
    TMainWindowFixture::SetUp();
    for (const char *name : {"a", "b", "c", "d", "e"}) {
      const QString file = P(QLatin1String(name) + QStringLiteral(".ape"));
      ASSERT_TRUE(testsupport::WriteFile(file, QByteArray("not audio")));
      M->AddToList(file);
    }
    M->show();
    QApplication::setActiveWindow(M);
  }
  QTreeWidgetItem *Row(int i) const { return M->lv->topLevelItem(i); }
  QStringList Names() const {
    QStringList names;
    for (int i = 0; i < M->lv->topLevelItemCount(); ++i)
      names.append(Row(i)->text(0) + QLatin1Char(' ') + Row(i)->text(lvcFile));
    return names;
  }
  void Select(std::initializer_list<int> rows) {
    M->lv->clearSelection();
    for (int i : rows) Row(i)->setSelected(true);
    M->lv->setCurrentItem(Row(*rows.begin()), 0, QItemSelectionModel::NoUpdate);
    M->lv->setFocus();
  }
};

}  // namespace

TEST_F(ListKeyboard, SpaceTogglesTheSelectedRowsAndTheCountsFollow) {
  Row(3)->setCheckState(0, Qt::Unchecked);
  Select({1, 3});
  // The focused row 2 is checked: both selected rows become unchecked.
  QTest::keyClick(M->lv, Qt::Key_Space);
  const Qt::CheckState after1[] = {Qt::Checked, Qt::Unchecked, Qt::Checked, Qt::Unchecked,
                                   Qt::Checked};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Row(i)->checkState(0), after1[i]) << i;
  QTest::keyClick(M->lv, Qt::Key_Space);
  for (int i : {1, 3}) EXPECT_EQ(Row(i)->checkState(0), Qt::Checked) << i;

  // Nothing checked any more: the actions that need a checked row follow at once.
  Select({0, 1, 2, 3, 4});
  QTest::keyClick(M->lv, Qt::Key_Space);
  EXPECT_EQ(M->GetCheckedCount(true), 0);
  EXPECT_FALSE(M->actConvert->isEnabled());
  EXPECT_FALSE(M->actSaveBAT->isEnabled());
  // Remove works on the selected rows: they are still selected.
  EXPECT_TRUE(M->actRemoveChecked->isEnabled());
}

TEST_F(ListKeyboard, DeleteRemovesTheSelectedRowsWhetherCheckedOrNot) {
  Row(1)->setCheckState(0, Qt::Unchecked);
  Select({1, 3});
  QTest::keyClick(M->lv, Qt::Key_Delete);
  EXPECT_EQ(Names(), (QStringList{QStringLiteral("1 a.ape"), QStringLiteral("2 c.ape"),
                                  QStringLiteral("3 e.ape")}));
  // Remove asks nothing, so Delete does not either.
  EXPECT_TRUE(dialogs->messages.isEmpty());
  // The row after the removed ones has the focus: Delete goes on from there.
  ASSERT_NE(M->lv->currentItem(), nullptr);
  EXPECT_EQ(M->lv->currentItem()->text(lvcFile), QStringLiteral("c.ape"));
  M->lv->currentItem()->setSelected(true);
  QTest::keyClick(M->lv, Qt::Key_Delete);
  EXPECT_EQ(Names(), (QStringList{QStringLiteral("1 a.ape"), QStringLiteral("2 e.ape")}));
  // On the CUE page the rows are tracks of the sheet: Delete leaves them.
  QTest::keyClick(M->lvCue, Qt::Key_Delete);
  EXPECT_EQ(M->lv->topLevelItemCount(), 2);
}

TEST_F(ListKeyboard, CtrlEConvertsAlsoFromATextBox) {
  M->rbOutDir->setChecked(true);
  M->edOutDir->setText(P(QStringLiteral("out")));
  M->edOutDir->setFocus();
  M->edOutDir->setCursorPosition(0);
  ASSERT_EQ(QApplication::focusWidget(), M->edOutDir);
  QSignalSpy spy(M->actConvert, &QAction::triggered);
  QTest::keyClick(M->edOutDir, Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(spy.count(), 1);
  // The run really went: its rows have their results (these files are no audio).
  EXPECT_EQ(M->LastRunExitStatus, 1);
  EXPECT_TRUE(Row(0)->text(lvcStatus).startsWith(QStringLiteral("Error")))
      << Row(0)->text(lvcStatus).toStdString();
  // The text box did not take the key as "end of line".
  EXPECT_EQ(M->edOutDir->cursorPosition(), 0);
  EXPECT_EQ(M->edOutDir->text(), P(QStringLiteral("out")));
}

// Every button of the settings column is a stop of the Tab key.
TEST_F(ListKeyboard, TabReachesTheButtonsOfTheSettingsColumn) {
  M->rbOutDir->setChecked(true);
  M->edOutDir->setFocus();
  QList<QWidget *> stops;
  for (int i = 0; i < 80 && !stops.contains(QApplication::focusWidget()); ++i) {
    stops.append(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  for (QToolButton *b : {M->btnBrowseOutDir, M->btnLoadSelectedProfile, M->btnInfoAudioBitrates})
    EXPECT_TRUE(stops.contains(b)) << b->objectName().toStdString();
  EXPECT_FALSE(M->btnInfoAudioBitrates->autoRaise());
}
