#pragma once

#include <QFrame>
#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

// The bar above the lists that says how the last run ended without a click: "12 converted,
// 1 failed, 0 skipped", a button that opens the folder of the outputs and, when something
// failed, one that shows the error log. It stays until the next run or until it is closed.
class TRunSummaryBar : public QFrame {
  Q_OBJECT
 public:
  explicit TRunSummaryBar(QWidget *parent = nullptr);
  // Copies the language texts into the controls (the summary too).
  void SetLang();
  // Shows the end of a run. `outputFolder` is where its outputs went (empty: no button).
  void ShowRun(int converted, int failed, int skipped, bool aborted, const QString &outputFolder);
  // The text the bar shows.
  QString SummaryText() const;

  QLabel *lblSummary = nullptr;
  QPushButton *btnOpenFolder = nullptr;
  QPushButton *btnShowErrors = nullptr;
  QToolButton *btnClose = nullptr;

  // Set by the owner.
  std::function<void(const QString &folder)> OnOpenFolder;
  std::function<void()> OnShowErrors;

 private:
  int fConverted = 0, fFailed = 0, fSkipped = 0;
  bool fAborted = false;
  QString fFolder;
};
