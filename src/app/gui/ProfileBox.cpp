#include "app/gui/ProfileBox.h"

#include <QAbstractItemView>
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
    painter->save();
    fBox->OnDrawItem(painter, index.row(), option.rect,
                     (option.state & QStyle::State_Selected) != 0);
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    if (fBox->OnMeasureItem) s.setHeight(fBox->OnMeasureItem(index.row()));
    return s;
  }

 private:
  TProfileComboBox *fBox;
};

}  // namespace

TProfileComboBox::TProfileComboBox(QWidget *parent) : QComboBox(parent) {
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

QSize TProfileComboBox::sizeHint() const {
  QSize s = QComboBox::sizeHint();
  if (OnMeasureItem && count() > 0) {
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QSize content(s.width(), OnMeasureItem(std::max(0, currentIndex())));
    s.setHeight(style()->sizeFromContents(QStyle::CT_ComboBox, &opt, content, this).height());
  }
  return s;
}

QSize TProfileComboBox::minimumSizeHint() const {
  QSize s = QComboBox::minimumSizeHint();
  s.setHeight(sizeHint().height());
  return s;
}

void TProfileComboBox::paintEvent(QPaintEvent *event) {
  if (!OnDrawItem) return QComboBox::paintEvent(event);
  QStylePainter painter(this);
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  opt.currentText.clear();
  opt.currentIcon = QIcon();
  painter.drawComplexControl(QStyle::CC_ComboBox, opt);
  if (currentIndex() < 0) return;
  const QRect edit =
      style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
  painter.save();
  painter.setClipRect(edit);
  OnDrawItem(&painter, currentIndex(), edit, false);
  painter.restore();
}
