#include "process/gui/Errors.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "process/ErrorLog.h"
#include "settings/AppParams.h"
#include "settings/MainSettings.h"
#include "ui/AppStrings.h"
#include "ui/gui/Dialogs.h"
#include "util/KW_FileSystem.h"
#include "util/TextFiles.h"

TFormErrors *FormErrors = nullptr;

TFormErrors::TFormErrors(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormErrors"));
  // A tool window of its owner, the main window: above it, not above other programs.
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  resize(673, 328);
  auto *layout = new QVBoxLayout(this);
  me = new QPlainTextEdit(this);
  // A record: selected and copied, not edited (the runs' parts are kept by their lines).
  me->setReadOnly(true);
  // The newest entry can be scrolled to the top even when it is the last one.
  me->setCenterOnScroll(true);
  me->setLineWrapMode(QPlainTextEdit::NoWrap);
  me->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  layout->addWidget(me);
  JvPanel1 = new QWidget(this);
  auto *buttons = new QHBoxLayout(JvPanel1);
  buttons->setContentsMargins(0, 0, 0, 0);
  BitBtn2 = new QPushButton(JvPanel1);
  BitBtn3 = new QPushButton(JvPanel1);
  BitBtn1 = new QPushButton(JvPanel1);
  buttons->addWidget(BitBtn2);
  buttons->addWidget(BitBtn3);
  buttons->addStretch();
  buttons->addWidget(BitBtn1);
  layout->addWidget(JvPanel1);

  actClose = new QAction(this);
  actSaveLog = new QAction(this);
  actClearLog = new QAction(this);
  actEsc = new QAction(this);
  actEsc->setShortcut(QKeySequence(Qt::Key_Escape));
  addAction(actEsc);
  connect(actClose, &QAction::triggered, this, [this] { actCloseExecute(); });
  connect(actEsc, &QAction::triggered, this, [this] { actCloseExecute(); });
  connect(actSaveLog, &QAction::triggered, this, [this] { actSaveLogExecute(); });
  connect(actClearLog, &QAction::triggered, this, [this] { actClearLogExecute(); });
  connect(BitBtn1, &QPushButton::clicked, actClose, &QAction::trigger);
  connect(BitBtn2, &QPushButton::clicked, actClearLog, &QAction::trigger);
  connect(BitBtn3, &QPushButton::clicked, actSaveLog, &QAction::trigger);

  ClearErrors();
  SaveLogInitialDir = DefaultDialogFolder();
  SaveLogFileName = QStringLiteral("Velmora_Errors.log");
  SetLang();
}

void TFormErrors::SetLang() {
  if (!AppStrings) return;
  const TErrorsModuleStrings &s = AppStrings->Errors;
  setWindowTitle(s.Caption);
  const std::pair<QAction *, QPushButton *> pairs[] = {
      {actClose, BitBtn1}, {actSaveLog, BitBtn3}, {actClearLog, BitBtn2}};
  const QString texts[] = {s.actClose, s.actSaveLog, s.actClearLog};
  for (int i = 0; i < 3; ++i) {
    pairs[i].first->setText(texts[i]);
    pairs[i].first->setToolTip(texts[i]);
    pairs[i].second->setText(texts[i]);
    pairs[i].second->setToolTip(texts[i]);
  }
  SaveLogFilter = s.dlgSaveLogFilter + QStringLiteral(" (*.log)");
}

void TFormErrors::ClearErrors() {
  me->clear();
  fRunStarts.clear();
  fNewestEntry = -1;
  fRunPending = true;
}

void TFormErrors::BeginRun() { fRunPending = true; }

void TFormErrors::AddErrorLogEntry(const QString &Text, int Number) {
  QTextDocument *doc = me->document();
  auto lineCount = [doc] { return doc->isEmpty() ? 0 : doc->blockCount(); };
  const QDateTime now = QDateTime::currentDateTime();
  if (fRunPending) {
    fRunPending = false;
    if (fRunStarts.size() >= KeptRuns) {
      // The oldest run's part goes, with the blank line after it.
      const int drop = fRunStarts.at(1);
      QTextCursor c(doc);
      c.movePosition(QTextCursor::Start);
      c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, drop);
      c.removeSelectedText();
      fRunStarts.removeFirst();
      for (int &start : fRunStarts) start -= drop;
      if (fNewestEntry >= 0) fNewestEntry -= drop;
    }
    if (lineCount() > 0) me->appendPlainText(QString());
    fRunStarts.append(lineCount());
    me->appendPlainText(ErrorLogRunHeading(
        AppStrings ? AppStrings->Errors.RunHeading : QStringLiteral("Conversion of %s"), now));
  }
  fNewestEntry = lineCount();
  for (const QString &line : ErrorLogEntryLines(Text, Number, now)) me->appendPlainText(line);
  if (isVisible()) ScrollToNewestEntry();
}

void TFormErrors::ScrollToNewestEntry() {
  if (fNewestEntry < 0) return;
  const QTextBlock block = me->document()->findBlockByNumber(fNewestEntry);
  if (!block.isValid()) return;
  me->setTextCursor(QTextCursor(block));
  // Without wrapping, the scroll bar counts lines: the entry's first line goes to the top.
  me->verticalScrollBar()->setValue(fNewestEntry);
}

void TFormErrors::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  ScrollToNewestEntry();
}

QStringList TFormErrors::LogLines() const {
  const QString text = me->toPlainText();
  if (text.isEmpty()) return {};
  return text.split(QLatin1Char('\n'));
}

void TFormErrors::ShowBeside(const QWidget *anchor) {
  if (anchor && anchor->isVisible()) {
    const QScreen *screen = anchor->screen();
    const QRect area = screen ? screen->availableGeometry() : anchor->frameGeometry();
    // The frame of a window not shown yet is unknown: the anchor's frame margins stand in.
    const QRect anchorFrame = anchor->frameGeometry();
    const QSize margins = anchorFrame.size() - anchor->size();
    const QPoint corner = PlaceBeside(anchorFrame, size() + margins, area);
    move(corner);
  }
  show();
  raise();
}

QPoint PlaceBeside(const QRect &anchor, const QSize &size, const QRect &screen) {
  const int gap = 8;
  // Clamped into the screen along the side's own axis.
  auto clampX = [&](int x) {
    return std::max(screen.left(), std::min(x, screen.right() + 1 - size.width()));
  };
  auto clampY = [&](int y) {
    return std::max(screen.top(), std::min(y, screen.bottom() + 1 - size.height()));
  };
  const int roomRight = screen.right() + 1 - (anchor.right() + 1 + gap);
  const int roomLeft = anchor.left() - gap - screen.left();
  const int roomBelow = screen.bottom() + 1 - (anchor.bottom() + 1 + gap);
  const int roomAbove = anchor.top() - gap - screen.top();
  if (roomRight >= size.width()) return {anchor.right() + 1 + gap, clampY(anchor.top())};
  if (roomLeft >= size.width()) return {anchor.left() - gap - size.width(), clampY(anchor.top())};
  if (roomBelow >= size.height()) return {clampX(anchor.left()), anchor.bottom() + 1 + gap};
  if (roomAbove >= size.height())
    return {clampX(anchor.left()), anchor.top() - gap - size.height()};
  // No side has room: the roomiest one, overlapping as little as the screen allows.
  const int best = std::max({roomRight, roomLeft, roomBelow, roomAbove});
  if (best == roomRight) return {clampX(anchor.right() + 1 + gap), clampY(anchor.top())};
  if (best == roomLeft) return {clampX(anchor.left() - gap - size.width()), clampY(anchor.top())};
  if (best == roomBelow) return {clampX(anchor.left()), clampY(anchor.bottom() + 1 + gap)};
  return {clampX(anchor.left()), clampY(anchor.top() - gap - size.height())};
}

void TFormErrors::actClearLogExecute() { ClearErrors(); }

void TFormErrors::actSaveLogExecute() {
  const QString dir = QDir(SaveLogInitialDir).filePath(SaveLogFileName);
  const QString fileName =
      Dialogs().SaveFileName(this, QString(), dir, SaveLogFilter, QStringLiteral("log"));
  if (fileName.isEmpty()) return;
  SaveLogInitialDir = QFileInfo(fileName).absolutePath();
  // Written to a temporary name and renamed, so a failed save leaves no half file.
  if (!WriteTextLines(fileName, LogLines()))
    ShowWarning(
        this, QStringLiteral("Cannot create file \"%1\".").arg(QDir::toNativeSeparators(fileName)));
}

void TFormErrors::actCloseExecute() { hide(); }
