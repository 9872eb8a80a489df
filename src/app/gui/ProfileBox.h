#pragma once

#include <QComboBox>
#include <functional>

class QPainter;

// The owner-drawn profile box: every entry, in the list and in the closed box, is measured
// and painted by the owner's handlers.
class TProfileComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TProfileComboBox(QWidget *parent = nullptr);

  // Height of an entry.
  std::function<int(int index)> OnMeasureItem;
  // Paints entry `index` into `rect`; `focused` is the highlighted entry of the open list.
  std::function<void(QPainter *painter, int index, const QRect &rect, bool focused)> OnDrawItem;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;
};
