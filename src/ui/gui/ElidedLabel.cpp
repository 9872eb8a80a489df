/*
 * Paints the text cut to the contents width, working the cut out anew at each paint, so no
 * shortened copy can go stale.
 */
#include "ui/gui/ElidedLabel.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

TElidedLabel::TElidedLabel(QWidget *parent, Qt::TextElideMode mode) : QLabel(parent), fMode(mode) {
  // Ignored makes layouts disregard the width hint, so a long text cannot widen the window.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setTextFormat(Qt::PlainText);
}

QSize TElidedLabel::minimumSizeHint() const {
  return QSize(fontMetrics().horizontalAdvance(QStringLiteral("...")), fontMetrics().height());
}

QString TElidedLabel::ShownText() const {
  return fontMetrics().elidedText(text(), fMode, contentsRect().width());
}

void TElidedLabel::paintEvent(QPaintEvent *) {
  QPainter p(this);
  style()->drawItemText(&p, contentsRect(), int(alignment()), palette(), isEnabled(), ShownText(),
                        foregroundRole());
}
