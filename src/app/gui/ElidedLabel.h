#pragma once

#include <QLabel>

// A one-line label that cuts its text with an ellipsis at the end when it is too narrow;
// text() keeps the whole text, and the tool tip shows it.
class TElidedLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TElidedLabel(QWidget *parent = nullptr);
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;
};
