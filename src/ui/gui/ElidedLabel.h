#pragma once

#include <QLabel>

// A one-line label that cuts its text with an ellipsis when it is too narrow: at the end by
// default, or in the middle, which keeps both the start and the file name of a long path.
// text() keeps the whole text.
class TElidedLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TElidedLabel(QWidget *parent = nullptr, Qt::TextElideMode mode = Qt::ElideRight);
  QSize minimumSizeHint() const override;
  Qt::TextElideMode ElideMode() const { return fMode; }
  // The text as it is painted at the current width.
  QString ShownText() const;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  Qt::TextElideMode fMode;
};
