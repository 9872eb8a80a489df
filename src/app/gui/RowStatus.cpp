/*
 * Keeps a row's status and its output mark as item data under two private roles and derives the
 * icon, text, tooltip and colour of the column from them. Both setters store their value and then
 * call ShowRowStatus, which reads the two back and rewrites all four display properties. As the
 * redraw depends on nothing but the stored data, the texts and the colours, the setters may be
 * called in either order.
 */
#include "app/gui/RowStatus.h"

#include <QApplication>
#include <QBrush>
#include <QIcon>
#include <QStyle>
#include <QTreeWidgetItem>

#include "conversion/ConversionEngine.h"
#include "conversion/JobReason.h"
#include "settings/AppParams.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"

namespace {

constexpr int kStatusRole = Qt::UserRole + 20;
constexpr int kOutputMarkRole = Qt::UserRole + 21;

// The red part sits in the lowest byte: 0x0000FF gives QColor(255, 0, 0).
QColor FromTColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

void SetRowOutputMark(QTreeWidgetItem *row, int column, const QString &tip) {
  // An unchanged mark skips the redraw too, so a language switch has to go through ShowRowStatus.
  if (!row || RowOutputMark(row, column) == tip) return;
  row->setData(column, kOutputMarkRole, tip.isEmpty() ? QVariant() : QVariant(tip));
  ShowRowStatus(row, column);
}

QString RowOutputMark(const QTreeWidgetItem *row, int column) {
  return row ? row->data(column, kOutputMarkRole).toString() : QString();
}

void SetRowStatus(QTreeWidgetItem *row, int column, const TRowStatus &status) {
  if (!row) return;
  row->setData(column, kStatusRole, QVariant::fromValue(status));
  ShowRowStatus(row, column);
}

TRowStatus RowStatus(const QTreeWidgetItem *row, int column) {
  const QVariant v = row ? row->data(column, kStatusRole) : QVariant();
  return v.canConvert<TRowStatus>() ? v.value<TRowStatus>() : TRowStatus();
}

void ShowRowStatus(QTreeWidgetItem *row, int column) {
  if (!row) return;
  const TMainModuleStrings &M = CurrentAppStrings().Main;
  const TRowStatus s = RowStatus(row, column);
  QString text;
  QString tip;
  QColor color;
  switch (s.State) {
    case TRowStatus::TState::Ready:
      text = M.Ready;
      break;
    case TRowStatus::TState::Converting:
      text = M.Converting;
      break;
    case TRowStatus::TState::Finished:
      text = JobStatusText(s.Result, M);
      switch (s.Result.Kind) {
        case TJobResult::TKind::Done:
          color = FromTColor(AppParams.ColorOK);
          break;
        case TJobResult::TKind::Skipped:
          break;
        case TJobResult::TKind::Failed:
          // Set before falling through, so a failure shares the error colour with an aborted row
          // but has its own tooltip.
          tip = FormatLangStr(M.StatusError, ReasonFullText(s.Result.Reason, M));
          [[fallthrough]];
        case TJobResult::TKind::Aborted:
          color = FromTColor(AppParams.ColorError);
          break;
      }
      break;
  }
  // Taken before the mark's suffix is added to the text, so the tooltip keeps the plain status.
  if (tip.isEmpty()) tip = text;
  const QString mark = RowOutputMark(row, column);
  if (!mark.isEmpty()) {
    if (s.State == TRowStatus::TState::Ready) text += QLatin1Char(' ') + M.OutputExistsMark;
    tip += QStringLiteral("\n") + mark;
  }
  row->setIcon(column, mark.isEmpty() ? QIcon()
                                      : QApplication::style()->standardIcon(
                                            QStyle::SP_FileDialogInfoView));
  row->setText(column, text);
  row->setToolTip(column, tip);
  // An empty brush clears the colour an earlier run left on the row.
  row->setForeground(column, color.isValid() ? QBrush(color) : QBrush());
}
