#include "ui/gui/WindowPlacement.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <limits>

namespace {

constexpr int kGap = 8;

// The places beside `anchor`, right, left, below, above, each moved along its side so that
// it stays on the screen.
QList<QPoint> SidesOf(const QRect &anchor, const QSize &size, const QRect &screen) {
  auto clampX = [&](int x) {
    return std::max(screen.left(), std::min(x, screen.right() + 1 - size.width()));
  };
  auto clampY = [&](int y) {
    return std::max(screen.top(), std::min(y, screen.bottom() + 1 - size.height()));
  };
  return {QPoint(anchor.right() + 1 + kGap, clampY(anchor.top())),
          QPoint(anchor.left() - kGap - size.width(), clampY(anchor.top())),
          QPoint(clampX(anchor.left()), anchor.bottom() + 1 + kGap),
          QPoint(clampX(anchor.left()), anchor.top() - kGap - size.height())};
}

int Covered(const QRect &r, const QList<QRect> &others) {
  int area = 0;
  for (const QRect &o : others) {
    const QRect i = r.intersected(o);
    if (!i.isEmpty()) area += i.width() * i.height();
  }
  return area;
}

}  // namespace

QPoint PlaceToolWindow(const QRect &owner, const QSize &size, const QRect &screen,
                       const QList<QRect> &others) {
  auto free = [&](const QPoint &p, bool mayCoverOwner) {
    const QRect r(p, size);
    if (!screen.contains(r)) return false;
    if (!mayCoverOwner && r.intersects(owner)) return false;
    return std::none_of(others.begin(), others.end(),
                        [&](const QRect &o) { return r.intersects(o); });
  };
  for (const QPoint &p : SidesOf(owner, size, screen))
    if (free(p, false)) return p;
  for (const QRect &o : others)
    for (const QPoint &p : SidesOf(o, size, screen))
      if (free(p, false)) return p;
  // No free room off the owner: a corner on its right side, inside the screen, where the
  // settings are; the lists on the left stay in view.
  const QRect area = owner.intersected(screen).isEmpty() ? screen : owner.intersected(screen);
  const int right = std::max(screen.left(), std::min(area.right() + 1, screen.right() + 1) -
                                                size.width());
  const int bottom = std::max(screen.top(), std::min(area.bottom() + 1, screen.bottom() + 1) -
                                                 size.height());
  const int top = std::max(screen.top(), std::min(area.top(), screen.bottom() + 1 - size.height()));
  const QList<QPoint> corners{QPoint(right, bottom), QPoint(right, top)};
  QPoint best = corners.constFirst();
  int bestCovered = std::numeric_limits<int>::max();
  for (const QPoint &p : corners) {
    const int c = Covered(QRect(p, size), others);
    if (c < bestCovered) {
      best = p;
      bestCovered = c;
    }
  }
  return best;
}

void MoveBesideOwner(QWidget *window) {
  QWidget *parent = window ? window->parentWidget() : nullptr;
  if (!parent) return;
  QWidget *owner = parent->window();
  if (!owner->isVisible()) return;
  QList<QRect> others;
  for (QWidget *w : owner->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
    if (w != window && w->isWindow() && w->isVisible()) others.append(w->frameGeometry());
  const QScreen *screen = owner->screen();
  const QRect area = screen ? screen->availableGeometry() : owner->frameGeometry();
  // The frame of a window not shown yet is unknown: the owner's frame margins stand in.
  const QSize margins = owner->frameGeometry().size() - owner->size();
  const QSize size = window->isVisible() ? window->frameGeometry().size() : window->size() + margins;
  window->move(PlaceToolWindow(owner->frameGeometry(), size, area, others));
}
