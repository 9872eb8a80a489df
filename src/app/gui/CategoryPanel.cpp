/*
 * Builds a scrolling column of panels that fold under clickable headers. A header click goes
 * through setCollapsed, which turns the arrow, hides or shows the content and then emits Collapsed
 * or Expanded. The group stacks its panels above a stretch and asks for enough width that they
 * need no sideways scrolling.
 */
#include "app/gui/CategoryPanel.h"

#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

TCategoryPanel::TCategoryPanel(const QString &caption, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("categoryPanel"));
  setAttribute(Qt::WA_StyledBackground, true);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  fHeader = new QToolButton(this);
  fHeader->setObjectName(QStringLiteral("categoryHeader"));
  fHeader->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  fHeader->setArrowType(Qt::DownArrow);
  fHeader->setAutoRaise(true);
  fHeader->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  fHeader->setCursor(Qt::PointingHandCursor);
  QFont f = fHeader->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() + 0.5);
  fHeader->setFont(f);
  fHeader->setText(caption);
  layout->addWidget(fHeader);

  fContent = new QWidget(this);
  fContent->setObjectName(QStringLiteral("categoryContent"));
  layout->addWidget(fContent);

  connect(fHeader, &QToolButton::clicked, this, [this] { setCollapsed(!fCollapsed); });
}

void TCategoryPanel::setCaption(const QString &caption) { fHeader->setText(caption); }

QString TCategoryPanel::caption() const { return fHeader->text(); }

// Setting the state the panel already has returns early, so listeners get one signal for each real
// change. The signal goes out last, when arrow, content and isCollapsed() already agree.
void TCategoryPanel::setCollapsed(bool collapsed) {
  if (collapsed == fCollapsed) return;
  fCollapsed = collapsed;
  fHeader->setArrowType(collapsed ? Qt::RightArrow : Qt::DownArrow);
  fContent->setVisible(!collapsed);
  if (collapsed)
    Q_EMIT Collapsed();
  else
    Q_EMIT Expanded();
}

TCategoryPanelGroup::TCategoryPanelGroup(QWidget *parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("categoryPanelGroup"));
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  auto *inner = new QWidget(this);
  inner->setObjectName(QStringLiteral("categoryPanelGroupInner"));
  fLayout = new QVBoxLayout(inner);
  fLayout->setContentsMargins(6, 6, 6, 6);
  fLayout->setSpacing(8);
  fLayout->addStretch(1);
  setWidget(inner);
}

// Inserts before the stretch, which has to stay last to keep the panels at the top: with two
// panels count() is 3, so the third goes in at index 2.
void TCategoryPanelGroup::addPanel(TCategoryPanel *panel) {
  fLayout->insertWidget(fLayout->count() - 1, panel);
}

// Adds the scroll bar's width even while no bar shows, so its appearance covers nothing.
QSize TCategoryPanelGroup::minimumSizeHint() const {
  const QSize base = QScrollArea::minimumSizeHint();
  if (!widget()) return base;
  const int width = widget()->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width() +
                    2 * frameWidth();
  return {std::max(base.width(), width), base.height()};
}

void TCategoryPanelGroup::scrollToTop() { verticalScrollBar()->setValue(0); }
