#include "cue/gui/CueTracks.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>

#include "cue/CueTrackModel.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"
#include "ui/gui/Dialogs.h"
#include "ui/gui/WindowPlacement.h"

TFormCueTracks *FormCueTracks = nullptr;

namespace {

// Column of the track list that holds sub-item i (the caption is column 0).
constexpr int CueCol(int subItem) { return subItem + 1; }

}  // namespace

void SetCueRowProblem(QTreeWidgetItem *li, const QString &reason) {
  if (!li) return;
  const bool marked = !reason.isEmpty();
  // The icon stands before the title: the narrow number column has no room for it.
  li->setIcon(CueCol(0),
              marked ? QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning) : QIcon());
  for (int c = 0; c < li->columnCount(); ++c) {
    li->setBackground(c, marked ? QBrush(QColor(0xFF, 0xE0, 0xE0)) : QBrush());
    li->setToolTip(c, reason);
  }
  // The audio file column shows its full path as tooltip.
  const QString file = li->text(CueCol(5));
  li->setToolTip(CueCol(5), marked ? file + QLatin1Char('\n') + reason : file);
}

TFormCueTracks::TFormCueTracks(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("FormCueTracks"));
  setModal(false);
  auto *g = new QGridLayout(this);
  g->setContentsMargins(10, 10, 10, 10);
  g->setHorizontalSpacing(8);
  g->setVerticalSpacing(5);
  int row = 0;
  auto field = [&](QLabel *&lbl, QLineEdit *&ed, const char *name) {
    lbl = new QLabel(this);
    lbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ed = new QLineEdit(this);
    ed->setObjectName(QLatin1String(name));
    lbl->setBuddy(ed);
    g->addWidget(lbl, row, 0);
    g->addWidget(ed, row++, 1);
  };
  field(lblTrackNo, edTrackNo, "edTrackNo");
  field(lblPerformer, edPerformer, "edPerformer");
  field(lblTitle, edTitle, "edTitle");
  field(lblAudioFile, edAudioFile, "edAudioFile");
  field(lblStartPos, edStartPos, "edStartPos");
  field(lblDuration, edDuration, "edDuration");
  edTrackNo->setMaximumWidth(80);
  {
    QPalette pal = edPerformer->palette();
    pal.setColor(QPalette::Text, QColor(0xCC, 0x00, 0x00));
    edPerformer->setPalette(pal);
    pal = edTitle->palette();
    pal.setColor(QPalette::Text, QColor(0x00, 0x00, 0xD9));
    edTitle->setPalette(pal);
    QFont f = edTitle->font();
    f.setBold(true);
    edTitle->setFont(f);
  }

  auto action = [this](QAction *&a, const char *name, const QKeySequence &key) {
    a = new QAction(this);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty()) a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
  };
  action(actPrev, "actPrev", {});
  action(actSave, "actSave", QKeySequence(Qt::Key_Return));
  actSave->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
  action(actNext, "actNext", {});
  action(actEsc, "actEsc", QKeySequence(Qt::Key_Escape));
  action(actF6, "actF6", QKeySequence(Qt::Key_F6));
  actPrev->setText(QStringLiteral("<"));
  actNext->setText(QStringLiteral(">"));
  connect(actPrev, &QAction::triggered, this, [this] { actPrevExecute(); });
  connect(actSave, &QAction::triggered, this, [this] { actSaveExecute(); });
  connect(actNext, &QAction::triggered, this, [this] { actNextExecute(); });
  connect(actEsc, &QAction::triggered, this, [this] { actEscExecute(); });
  connect(actF6, &QAction::triggered, this, [this] { actEscExecute(); });

  auto button = [this](QToolButton *&b, const char *name, QAction *a) {
    b = new QToolButton(this);
    b->setObjectName(QLatin1String(name));
    b->setDefaultAction(a);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumWidth(44);
    b->setFocusPolicy(Qt::StrongFocus);
  };
  button(btnPrev, "btnPrev", actPrev);
  button(btnSave, "btnSave", actSave);
  button(btnNext, "btnNext", actNext);
  btnSave->setMinimumWidth(90);
  auto *buttons = new QHBoxLayout();
  buttons->addStretch(1);
  buttons->addWidget(btnPrev);
  buttons->addWidget(btnSave);
  buttons->addWidget(btnNext);
  g->addLayout(buttons, row, 0, 1, 2);
  g->setColumnStretch(1, 1);

  SetLang();
  setMinimumWidth(472);
  resize(520, sizeHint().height());
  // Fixed height: only the width follows the user.
  setFixedHeight(sizeHint().height());
  ClearTrackInfo();
}

QTreeWidget *TFormCueTracks::List() const { return fList; }

void TFormCueTracks::SetList(QTreeWidget *list) { fList = list; }

QTreeWidgetItem *TFormCueTracks::SelectedItem() const {
  QTreeWidget *lv = List();
  if (!lv) return nullptr;
  const QList<QTreeWidgetItem *> sel = lv->selectedItems();
  return sel.isEmpty() ? nullptr : sel.constFirst();
}

int TFormCueTracks::SelectedItemIndex() const {
  QTreeWidgetItem *item = SelectedItem();
  return item ? List()->indexOfTopLevelItem(item) : -1;
}

void TFormCueTracks::SetLang() {
  const TCueTracksModuleStrings &C = AppStrings->CueTracks;
  setWindowTitle(C.Caption);
  lblTrackNo->setText(C.edTrackNo);
  lblTitle->setText(C.edTitle);
  lblPerformer->setText(C.edPerformer);
  lblAudioFile->setText(C.edAudioFile);
  lblStartPos->setText(C.edStartPos);
  lblDuration->setText(C.edDuration);
  actSave->setText(C.btnSave);
  actPrev->setToolTip(C.btnPrev_Hint);
  actSave->setToolTip(C.btnSave_Hint);
  actNext->setToolTip(C.btnNext_Hint);
}

void TFormCueTracks::ClearTrackInfo() {
  fIndex = -1;
  for (QLineEdit *ed : {edTrackNo, edPerformer, edTitle, edAudioFile, edStartPos, edDuration})
    ed->clear();
  InitControls();
}

void TFormCueTracks::GetInfoFromItem(QTreeWidgetItem *li) {
  ClearTrackInfo();
  QTreeWidget *lv = List();
  const int i = li && lv ? lv->indexOfTopLevelItem(li) : -1;
  if (fModel && i >= 0 && i < fModel->Count()) {
    fIndex = i;
    const TCueTrack &t = fModel->Track(i);
    edTrackNo->setText(t.No);
    edTitle->setText(t.Title);
    edPerformer->setText(t.Performer);
    edAudioFile->setText(t.AudioFile);
    edStartPos->setText(t.Start);
    edDuration->setText(t.Duration);
    for (QLineEdit *ed : {edTitle, edPerformer, edAudioFile}) ed->setCursorPosition(0);
  }
  InitControls();
}

void TFormCueTracks::InitControls() {
  QTreeWidget *lv = List();
  const int i = SelectedItemIndex();
  const int n = lv ? lv->topLevelItemCount() : 0;
  actPrev->setEnabled(i > 0);
  actNext->setEnabled(i >= 0 && i < n - 1);
  actSave->setEnabled(i >= 0);
  for (QLineEdit *ed : {edTrackNo, edPerformer, edTitle, edAudioFile, edStartPos, edDuration})
    ed->setEnabled(i >= 0);
}

void TFormCueTracks::actSaveExecute() {
  QTreeWidgetItem *li = SelectedItem();
  if (li) SaveInto(List()->indexOfTopLevelItem(li));
}

TCueTrackTexts TFormCueTracks::Texts() const {
  return {edTrackNo->text(),   edTitle->text(),    edPerformer->text(),
          edAudioFile->text(), edStartPos->text(), edDuration->text()};
}

void TFormCueTracks::SaveInto(int index) {
  if (fModel) fModel->SetTrackTexts(index, Texts());
}

bool TFormCueTracks::Modified() const {
  if (!fModel || fIndex < 0 || fIndex >= fModel->Count()) return false;
  return fModel->Track(fIndex).Texts() != Texts();
}

bool TFormCueTracks::AskSaveChanges(bool canCancel) {
  if (!Modified()) return true;
  QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
  if (canCancel) buttons |= QMessageBox::Cancel;
  const QMessageBox::StandardButton answer = Dialogs().Message(
      this, FormatLangStr(AppStrings->CueTracks.SaveChangesQuestion, fModel->Track(fIndex).No),
      QMessageBox::Question, buttons, QMessageBox::Yes);
  if (answer == QMessageBox::Yes) SaveInto(fIndex);
  if (answer == QMessageBox::Cancel && canCancel) return false;
  return true;
}

void TFormCueTracks::ForgetItem() { fIndex = -1; }

void TFormCueTracks::actEscExecute() { reject(); }

// Esc, F6 and the close box all come here (QDialog's close event rejects).
void TFormCueTracks::reject() {
  if (!AskSaveChanges(true)) return;
  // The fields now match the row (saved) or are given up: they are loaded again.
  GetInfoFromItem(SelectedItem());
  QDialog::reject();
}

void TFormCueTracks::SelectRow(int index) {
  QTreeWidget *lv = List();
  if (!lv || index < 0 || index >= lv->topLevelItemCount()) return;
  // The list's selection change loads the row into this window.
  lv->setCurrentItem(lv->topLevelItem(index));
  lv->scrollToItem(lv->topLevelItem(index));
}

void TFormCueTracks::actPrevExecute() {
  const int i = SelectedItemIndex();
  if (i > 0) SelectRow(i - 1);
}

void TFormCueTracks::actNextExecute() {
  const int i = SelectedItemIndex();
  if (i >= 0) SelectRow(i + 1);
}

void TFormCueTracks::ShowNearOwner() {
  if (!isVisible()) MoveBesideOwner(this);
  show();
  raise();
}

void TFormCueTracks::TakeFocus() {
  activateWindow();
  QLineEdit *first = edTitle->isEnabled() ? edTitle : nullptr;
  if (first) {
    first->setFocus(Qt::ShortcutFocusReason);
    first->selectAll();
  } else {
    setFocus(Qt::ShortcutFocusReason);
  }
}
