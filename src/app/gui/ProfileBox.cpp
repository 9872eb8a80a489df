/*
 * Provides a combo box whose entries are drawn and measured by callbacks that its owner sets. One
 * drawing callback serves both places: the delegate uses it for the rows of the open list,
 * paintEvent for the closed box. Where a callback is unset, Qt's own drawing or size applies.
 * After changing the entries the owner calls EntriesChanged, which widens the list and has the
 * layout ask for the size again.
 */
#include "app/gui/ProfileBox.h"

#include <QAbstractItemView>
#include <algorithm>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>

namespace {

class TProfileItemDelegate : public QStyledItemDelegate {
 public:
  explicit TProfileItemDelegate(TProfileComboBox *box) : QStyledItemDelegate(box), fBox(box) {}

  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override {
    if (!fBox->OnDrawItem) return QStyledItemDelegate::paint(painter, option, index);
    // The callback may change font and pen; restoring them keeps one row from affecting the next.
    painter->save();
    fBox->OnDrawItem(painter, index.row(), option.rect,
                     (option.state & QStyle::State_Selected) != 0);
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // Only the height is replaced; the width stays Qt's.
    if (fBox->OnMeasureItem) s.setHeight(fBox->OnMeasureItem(index.row()));
    return s;
  }

 private:
  TProfileComboBox *fBox;
};

}  // namespace

TProfileComboBox::TProfileComboBox(QWidget *parent) : QComboBox(parent) {
  // The view doesn't own its delegate; the box does, as its parent.
  setItemDelegate(new TProfileItemDelegate(this));
  ResetColors();
}

void TProfileComboBox::setItemColor(const QColor &c) {
  fItemColor = c;
  update();
}

void TProfileComboBox::setItemTextColor(const QColor &c) {
  fItemTextColor = c;
  update();
}

void TProfileComboBox::ResetColors() {
  fItemColor = QColor(0xE8, 0xE8, 0xE8);
  fItemTextColor = QColor(0, 0, 0);
  update();
}

// Measures line by line in the font each entry is drawn with, since bold text is wider. An empty
// box gives 8.
int TProfileComboBox::WidestEntry() const {
  int widest = 0;
  for (int i = 0; i < count(); ++i) {
    QFont f = font();
    f.setBold(OnBold && OnBold(i));
    const QFontMetrics fm(f);
    const QString text = OnDisplayText ? OnDisplayText(i) : itemText(i);
    for (const QString &line : text.split(QLatin1Char('\n')))
      widest = std::max(widest, fm.horizontalAdvance(line));
  }
  return widest + 8;  // the entry's own margins
}

void TProfileComboBox::EntriesChanged() {
  view()->setMinimumWidth(WidestEntry() + 24);
  updateGeometry();
}

QSize TProfileComboBox::sizeHint() const {
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  // Without a selection the index is -1, so the first entry is measured instead.
  const int height = OnMeasureItem && count() > 0 ? OnMeasureItem(std::max(0, currentIndex()))
                                                   : fontMetrics().height();
  return style()->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(WidestEntry(), height), this);
}

QSize TProfileComboBox::minimumSizeHint() const {
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  // Ten letters suffice as a minimum, so a long entry can't force the window wide.
  const QSize s(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 10, sizeHint().height());
  return style()->sizeFromContents(QStyle::CT_ComboBox, &opt, s, this).expandedTo(
      QSize(0, sizeHint().height()));
}

void TProfileComboBox::paintEvent(QPaintEvent *event) {
  if (!OnDrawItem) return QComboBox::paintEvent(event);
  QStylePainter painter(this);
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  // The style draws just the frame and arrow; the callback supplies the content.
  opt.currentText.clear();
  opt.currentIcon = QIcon();
  painter.drawComplexControl(QStyle::CC_ComboBox, opt);
  if (currentIndex() < 0) return;
  const QRect edit =
      style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
  painter.save();
  // Clipping keeps long entries off the arrow.
  painter.setClipRect(edit);
  OnDrawItem(&painter, currentIndex(), edit, false);
  painter.restore();
}
