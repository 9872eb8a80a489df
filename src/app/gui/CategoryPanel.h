#pragma once

#include <QScrollArea>
#include <QWidget>

class QToolButton;
class QVBoxLayout;

// A titled panel whose content folds away under its header.
class TCategoryPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TCategoryPanel(const QString &caption, QWidget *parent = nullptr);

  void setCaption(const QString &caption);
  QString caption() const;
  // The panel's content; put controls into its layout.
  QWidget *content() const { return fContent; }
  bool isCollapsed() const { return fCollapsed; }
  void setCollapsed(bool collapsed);

 Q_SIGNALS:
  void Collapsed();
  void Expanded();

 private:
  QToolButton *fHeader = nullptr;
  QWidget *fContent = nullptr;
  bool fCollapsed = false;
};

// The scrolling column of category panels on the right of the main window.
class TCategoryPanelGroup : public QScrollArea {
  Q_OBJECT
 public:
  explicit TCategoryPanelGroup(QWidget *parent = nullptr);
  void addPanel(TCategoryPanel *panel);
  void scrollToTop();
  // As narrow as the panels allow with the vertical scroll bar beside them: the group scrolls
  // up and down, never sideways, so nothing is cut off on the right.
  QSize minimumSizeHint() const override;

 private:
  QVBoxLayout *fLayout = nullptr;
};
