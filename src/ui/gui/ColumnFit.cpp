/*
 * Keeps the header sections of a tree view filling its viewport. A viewport resize, a width change
 * of a fixed column and a new flex list all end in Fit, which hands the width left over by
 * NeededWidth to the flexible columns. The object is a child of the view, so it goes away with it.
 */
#include "ui/gui/ColumnFit.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>
#include <algorithm>

TColumnFit::TColumnFit(QTreeView *view, QList<TFlex> flex)
    : QObject(view), fView(view), fFlex(std::move(flex)) {
  QHeaderView *header = view->header();
  header->setStretchLastSection(false);
  // Covers the sections that exist now, so the view needs its columns before this object is made.
  for (int c = 0; c < header->count(); ++c)
    header->setSectionResizeMode(c, QHeaderView::Interactive);
  view->viewport()->installEventFilter(this);
  // A fixed column the user widens takes its width from the flexible ones.
  connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int) {
    if (!fFitting && !IsFlex(column)) Fit();
  });
  Fit();
}

void TColumnFit::SetFlex(QList<TFlex> flex) {
  fFlex = std::move(flex);
  Fit();
}

bool TColumnFit::IsFlex(int column) const {
  return std::any_of(fFlex.cbegin(), fFlex.cend(),
                     [column](const TFlex &f) { return f.Column == column; });
}

int TColumnFit::NeededWidth() const {
  const QHeaderView *header = fView->header();
  int need = 0;
  for (int c = 0; c < header->count(); ++c)
    if (!header->isSectionHidden(c) && !IsFlex(c)) need += header->sectionSize(c);
  for (const TFlex &f : fFlex) need += f.LeastWidth;
  return need;
}

void TColumnFit::Fit() {
  // resizeSection can signal back or resize the viewport; the flag stops a second pass from
  // starting inside this one.
  if (fFitting || fFlex.isEmpty()) return;
  fFitting = true;
  QHeaderView *header = fView->header();
  int weights = 0;
  for (const TFlex &f : fFlex) weights += std::max(f.Weight, 0);
  // With a viewport of 500 and a need of 300, extra is 200: weights 1 and 2 give 200 * 1 / 3 = 66,
  // then 134. A negative rest becomes 0.
  const int extra = std::max(fView->viewport()->width() - NeededWidth(), 0);
  int given = 0;
  for (int i = 0; i < fFlex.size(); ++i) {
    const TFlex &f = fFlex.at(i);
    // The last flexible column takes what rounding left over, so the columns end at the edge.
    const int share = i + 1 == fFlex.size()
                          ? extra - given
                          : (weights > 0 ? extra * std::max(f.Weight, 0) / weights : 0);
    given += share;
    header->resizeSection(f.Column, f.LeastWidth + share);
  }
  fFitting = false;
}

bool TColumnFit::eventFilter(QObject *watched, QEvent *event) {
  if (watched == fView->viewport() && event->type() == QEvent::Resize) Fit();
  return QObject::eventFilter(watched, event);
}
