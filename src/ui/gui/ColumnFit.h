#pragma once

#include <QList>
#include <QObject>

class QTreeView;

// Shares the free width of a list among its flexible columns, in proportion to their weights
// and never below their least widths; the other columns keep the widths they have. When the
// list is too narrow even for the least widths it scrolls sideways, rather than cutting every
// title down to "...".
class TColumnFit : public QObject {
  Q_OBJECT
 public:
  struct TFlex {
    int Column;
    int Weight;
    int LeastWidth;  // pixels
  };
  TColumnFit(QTreeView *view, QList<TFlex> flex);
  // Shares the width again (after the fixed columns or the least widths changed).
  void Fit();
  // The viewport width the columns need: the fixed ones as they are, the flexible ones at
  // their least.
  int NeededWidth() const;
  void SetFlex(QList<TFlex> flex);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  bool IsFlex(int column) const;

  QTreeView *fView;
  QList<TFlex> fFlex;
  bool fFitting = false;
};
