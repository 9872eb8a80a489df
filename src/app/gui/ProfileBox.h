#pragma once

#include <QColor>
#include <QComboBox>
#include <functional>

class QPainter;

// The owner-drawn profile box: every entry, in the list and in the closed box, is measured
// and painted by the owner's handlers.
class TProfileComboBox : public QComboBox {
  Q_OBJECT
  // Background and text of an entry without colours of its own; a visual style sets them
  // (qproperty-itemColor, qproperty-itemTextColor).
  Q_PROPERTY(QColor itemColor READ itemColor WRITE setItemColor)
  Q_PROPERTY(QColor itemTextColor READ itemTextColor WRITE setItemTextColor)
 public:
  explicit TProfileComboBox(QWidget *parent = nullptr);

  QColor itemColor() const { return fItemColor; }
  void setItemColor(const QColor &c);
  QColor itemTextColor() const { return fItemTextColor; }
  void setItemTextColor(const QColor &c);
  // Back to the colours of the system style.
  void ResetColors();

  // Height of an entry.
  std::function<int(int index)> OnMeasureItem;
  // Paints entry `index` into `rect`; `focused` is the highlighted entry of the open list.
  std::function<void(QPainter *painter, int index, const QRect &rect, bool focused)> OnDrawItem;
  // The text entry `index` shows (its lines), without the colour tags of the item's text,
  // and whether it is drawn bold: what the box measures its entries by.
  std::function<QString(int index)> OnDisplayText;
  std::function<bool(int index)> OnBold;
  // The widest entry as it is drawn; the open list is at least as wide.
  int WidestEntry() const;
  // The entries changed: the open list's width follows them.
  void EntriesChanged();

  // As wide as the widest entry as drawn; at least as narrow as a short entry, so a long
  // profile name never widens the settings column (the open list shows it whole).
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  QColor fItemColor;
  QColor fItemTextColor;
};
