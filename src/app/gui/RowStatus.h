#pragma once

#include <QMetaType>

#include "conversion/ConversionJob.h"

class QTreeWidgetItem;

// What the status column of a list row says, kept as values in the row and worded when it
// is shown: a language switch words every status anew, and a failed row keeps its reason
// until it runs again.
struct TRowStatus {
  enum class TState { Ready, Converting, Finished };
  TState State = TState::Ready;
  TJobResult Result;  // Finished: what became of the row
};
Q_DECLARE_METATYPE(TRowStatus)

// Keeps `status` in the row and shows it in `column`: the text, the status colour (done, or
// failed and aborted) and, for a failure, the whole reason as the tooltip.
void SetRowStatus(QTreeWidgetItem *row, int column, const TRowStatus &status);
// The status the row keeps (Ready when it keeps none).
TRowStatus RowStatus(const QTreeWidgetItem *row, int column);
// Words the kept status anew in the texts and colours in force.
void ShowRowStatus(QTreeWidgetItem *row, int column);
// Marks a row whose output exists already: `tip` names the file and says what a run would do
// with it (empty removes the mark). The status shows an icon, "Ready" becomes "Ready
// (exists)", and the tooltip adds `tip`.
void SetRowOutputMark(QTreeWidgetItem *row, int column, const QString &tip);
QString RowOutputMark(const QTreeWidgetItem *row, int column);
