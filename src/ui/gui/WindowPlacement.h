#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where a tool window of the main window opens: beside its owner, where it covers neither
// the owner nor another tool window that is open, as near to the owner as the screen allows.

// Top-left corner for a window of `size` (frame rectangles throughout) on `screen`: to the
// right of `owner`, else to its left, below, above; else beside one of `others` (the tool
// windows open now) in the same order; where nothing has room, in the corner of the screen
// at the owner's right side (over the settings column of the main window, not over its
// lists) that covers the fewest of `others`. Always wholly on the screen when it fits.
QPoint PlaceToolWindow(const QRect &owner, const QSize &size, const QRect &screen,
                       const QList<QRect> &others);

// Moves `window` to PlaceToolWindow beside its parent window, avoiding the parent's other
// visible top-level children; nothing when it has no visible parent.
void MoveBesideOwner(QWidget *window);
