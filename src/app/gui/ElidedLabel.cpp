/*
 * Paints a label's text shortened to the width at hand, leaving text() whole, so a resize needs no
 * new text.
 */
#include "app/gui/ElidedLabel.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

TElidedLabel::TElidedLabel(QWidget *parent) : QLabel(parent) {
  // Ignored lets a layout squeeze the label below the width of its text.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setTextFormat(Qt::PlainText);
}

QSize TElidedLabel::minimumSizeHint() const {
  return QSize(fontMetrics().horizontalAdvance(QStringLiteral("...")), fontMetrics().height());
}

void TElidedLabel::paintEvent(QPaintEvent *) {
  QPainter p(this);
  const QRect r = contentsRect();
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
  style()->drawItemText(&p, r, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}
