/*
 * Builds the dialog that shows a conversion run and turns the calls of whoever drives the run into
 * labels, bars and titles. BeginRun prepares the rows, then BeginJob, ShowJobProgress and
 * ShowJobResult work on one row by its index while ShowOverall keeps the figures of the whole run.
 * ShowRunSummary and EndRun finish it. fFiles, fFinished and fPercent hold the last overall
 * figures so that SetLang can write them again in another language. The callbacks given to
 * SetRunControl decide separately whether the button and the close box stop a run or just hide the
 * window.
 */
#include "process/gui/Progress.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/Platform.h"
#include "process/ProgressInfo.h"
#include "settings/ProgressSettings.h"
#include "ui/AppStrings.h"
#include "ui/gui/Dialogs.h"
#include "ui/gui/ElidedLabel.h"
#include "ui/gui/WindowPlacement.h"
#include "util/IniFile.h"

TFormProgress *FormProgress = nullptr;

namespace {
// The low byte is red, so 0x00683F2D becomes red 0x2D, green 0x3F and blue 0x68.
QColor FromTColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
}  // namespace

TFormProgress::TFormProgress(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormProgress"));
  // Above its owner, the main window, as a dialog of it; not above other programs.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  pnMain = new QWidget(this);
  outer->addWidget(pnMain);
  auto *grid = new QGridLayout(pnMain);

  lblStatusDesc = new QLabel(pnMain);
  lblStatus = new TElidedLabel(pnMain, Qt::ElideRight);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  grid->addWidget(lblStatusDesc, 0, 0);
  grid->addWidget(lblStatus, 0, 1);
  lblTotal = new QLabel(pnMain);
  pbTotal = new QProgressBar(pnMain);
  pbTotal->setObjectName(QStringLiteral("pbTotal"));
  pbTotal->setRange(0, 100);
  pbTotal->setValue(0);
  pbTotal->setFormat(QString());
  grid->addWidget(lblTotal, 1, 0);
  grid->addWidget(pbTotal, 1, 1);

  // The rows of the running conversions: name, bar, time; their number is fixed for a run.
  pnJobs = new QWidget(pnMain);
  pnJobs->setObjectName(QStringLiteral("pnJobs"));
  auto *jobs = new QGridLayout(pnJobs);
  jobs->setContentsMargins(0, 6, 0, 6);
  jobs->setHorizontalSpacing(8);
  jobs->setVerticalSpacing(4);
  jobs->setColumnStretch(0, 3);
  jobs->setColumnStretch(1, 2);
  jobs->setColumnStretch(2, 2);
  grid->addWidget(pnJobs, 2, 0, 1, 2);

  chCloseAfterConversion = new QCheckBox(pnMain);
  chCloseAfterConversion->setChecked(true);
  btnAbort = new QPushButton(pnMain);
  auto *bottom = new QHBoxLayout;
  bottom->addWidget(chCloseAfterConversion);
  bottom->addStretch();
  bottom->addWidget(btnAbort);
  grid->addLayout(bottom, 3, 0, 1, 2);
  grid->setColumnStretch(1, 1);

  actAbort = new QAction(this);
  connect(actAbort, &QAction::triggered, this, [this] { actAbortExecute(); });
  // The click goes through the action, so disabling or renaming actAbort is enough to change what
  // the button does and shows.
  connect(btnAbort, &QPushButton::clicked, actAbort, &QAction::trigger);
  // The button shows its action: the batch driver renames the action "Close" after a run
  // and "Abort" before the next one.
  connect(actAbort, &QAction::changed, btnAbort, [this] {
    btnAbort->setText(actAbort->text());
    btnAbort->setEnabled(actAbort->isEnabled());
  });

  // A fixed height, a minimum width of 600.
  setMinimumWidth(600);
  // The height given here is provisional: BeginRun below ends in FitHeight, which fixes the height
  // to what the layouts ask for.
  resize(600, 199);
  // Creates the first row, so the window has a measured height before any run. It needs every
  // label, bar and layout made above. Zero files leave fFiles at 0, which makes SetLang below
  // choose the idle caption.
  BeginRun(0, 1);
  lblStatus->clear();
  LoadSettings();
  SetLang();
}

void TFormProgress::showEvent(QShowEvent *event) {
  // Beside its owner each time it appears, not over the list whose statuses it updates, and
  // never off screen where a previous run left it.
  MoveBesideOwner(this);
  QDialog::showEvent(event);
}

// The zero timer waits until control returns to the event loop. With the dialog as its context,
// the call is dropped if the dialog is destroyed first. The bars are coloured again because
// ApplyBarColor depends on whether the application has a style sheet at that moment.
void TFormProgress::changeEvent(QEvent *event) {
  QDialog::changeEvent(event);
  // The children take the new style after the window: the height is measured afterwards.
  if (event->type() == QEvent::StyleChange)
    QTimer::singleShot(0, this, [this] {
      for (int i = 0; i < JobRows.size(); ++i) ApplyBarColor(i);
      FitHeight();
    });
}

TFormProgress::~TFormProgress() = default;

// Does nothing until the texts are loaded. A positive fFiles means a run's figures are on show:
// the idle caption is then left out and ShowOverall rebuilds the status line and the titles from
// the stored figures.
void TFormProgress::SetLang() {
  if (!AppStrings) return;
  const TProgressModuleStrings &s = AppStrings->Progress;
  if (fFiles <= 0) setWindowTitle(s.Caption);
  lblStatusDesc->setText(s.lblStatus);
  // After a run the button closes the window.
  actAbort->setText(fEnded ? AppStrings->Main.Close : s.btnAbort);
  btnAbort->setText(actAbort->text());
  chCloseAfterConversion->setText(s.chCloseAfterConversion);
  lblTotal->setText(s.lblTotal);
  if (fFiles > 0) ShowOverall(fFinished, fFiles, fPercent);
}

void TFormProgress::LoadSettings() {
  if (AppParams.IniName.isEmpty() || !QFileInfo::exists(AppParams.IniName)) return;
  const TProgressSettings s = ReadProgressSettings(TIniFile(AppParams.IniName), Settings());
  // Just the width is restored, since the height is fixed by FitHeight; a width below the minimum
  // of 600 is raised to it.
  resize(s.Width, height());
  chCloseAfterConversion->setChecked(s.CloseAfterConversion);
}

// The position includes the window frame, while width and height are those of the area inside it.
TProgressSettings TFormProgress::Settings() const {
  TProgressSettings s;
  s.CloseAfterConversion = chCloseAfterConversion->isChecked();
  s.Left = x();
  s.Top = y();
  s.Width = geometry().width();
  s.Height = geometry().height();
  return s;
}

// Clears the failure marks as well, so a row that was in the error colour takes the new one too.
void TFormProgress::SetPbColor(TColor color) {
  fBarColor = color;
  for (int i = 0; i < JobRows.size(); ++i) {
    fRowFailed[i] = false;
    ApplyBarColor(i);
  }
}

// Reads fRowFailed, so callers change the mark first and call this afterwards. Both lists have the
// same length, which lets one range check serve for both.
void TFormProgress::ApplyBarColor(int row) {
  if (row < 0 || row >= JobRows.size()) return;
  QProgressBar *bar = JobRows.at(row).Bar;
  const TColor color = fRowFailed.at(row) ? AppParams.ColorError : fBarColor;
  QPalette p = bar->palette();
  p.setColor(QPalette::Highlight, FromTColor(color));
  bar->setPalette(p);
  // A visual style paints the bar from its style sheet, which the palette does not reach; a
  // sheet of the bar's own beats the application's. The style's own bar stays otherwise.
  QString sheet;
  if (fRowFailed.at(row) && !qApp->styleSheet().isEmpty())
    sheet = QStringLiteral("QProgressBar::chunk { background: %1; }")
                .arg(FromTColor(color).name(QColor::HexRgb));
  // Setting a sheet makes Qt style the bar again, so an unchanged one is left alone. An empty
  // sheet takes away the one an earlier failure set. With the default error colour 0x000000FF the
  // sheet says #ff0000.
  if (bar->styleSheet() != sheet) bar->setStyleSheet(sheet);
}

// Rows are added when a run needs more than before and are not deleted afterwards; surplus ones
// are hidden. After a run with 4 rows, a run with 2 reuses rows 0 and 1 and hides rows 2 and 3.
// Fewer than one row counts as one.
void TFormProgress::BeginRun(int files, int rows) {
  rows = std::max(1, rows);
  auto *grid = static_cast<QGridLayout *>(pnJobs->layout());
  while (JobRows.size() < rows) {
    const int r = static_cast<int>(JobRows.size());
    TJobRow row;
    row.Name = new TElidedLabel(pnJobs, Qt::ElideMiddle);
    row.Name->setObjectName(QStringLiteral("lblJob%1").arg(r));
    row.Bar = new QProgressBar(pnJobs);
    row.Bar->setObjectName(QStringLiteral("pbJob%1").arg(r));
    row.Bar->setRange(0, 100);
    row.Bar->setTextVisible(true);
    row.Detail = new TElidedLabel(pnJobs, Qt::ElideRight);
    row.Detail->setObjectName(QStringLiteral("lblJobDetail%1").arg(r));
    grid->addWidget(row.Name, r, 0);
    grid->addWidget(row.Bar, r, 1);
    grid->addWidget(row.Detail, r, 2);
    JobRows.append(row);
    // Grows together with JobRows, because both are read with the same index.
    fRowFailed.append(false);
  }
  for (int r = 0; r < JobRows.size(); ++r) {
    const TJobRow &row = JobRows.at(r);
    const bool used = r < rows;
    for (QWidget *w : {static_cast<QWidget *>(row.Name), static_cast<QWidget *>(row.Bar),
                       static_cast<QWidget *>(row.Detail)})
      w->setVisible(used);
    row.Name->clear();
    row.Name->setToolTip(QString());
    row.Detail->clear();
    row.Detail->setStyleSheet(QString());
    row.Detail->setToolTip(QString());
    row.Bar->setValue(0);
    // The mark goes before the colour is applied, otherwise a failure of the previous run would
    // still colour this bar.
    fRowFailed[r] = false;
    ApplyBarColor(r);
  }
  fFinished = 0;
  fFiles = files;
  fPercent = 0;
  // Changes the flag alone; the button's text follows when SetLang runs or the driver renames the
  // action.
  fEnded = false;
  lblStatus->setStyleSheet(QString());
  pbTotal->setValue(0);
  pbTotal->setFormat(QString());
  // Comes last, because the height depends on which rows were shown or hidden above.
  FitHeight();
}

// A row serves one conversion after another, so everything the previous result left in it is
// reset: text colour, tooltip, bar value and failure mark. An index outside the rows is ignored.
void TFormProgress::BeginJob(int r, const QString &name, const QString &tip) {
  if (r < 0 || r >= JobRows.size()) return;
  const TJobRow &row = JobRows.at(r);
  row.Name->setText(name);
  row.Name->setToolTip(tip);
  row.Bar->setValue(0);
  row.Bar->setToolTip(tip);
  row.Detail->setStyleSheet(QString());
  row.Detail->setText(AppStrings ? AppStrings->Main.PleaseWait : QStringLiteral("Please wait..."));
  row.Detail->setToolTip(QString());
  fRowFailed[r] = false;
  ApplyBarColor(r);
}

void TFormProgress::ShowJobProgress(int r, const TProgressValues &v, qint64 totalSeconds) {
  if (r < 0 || r >= JobRows.size() || v.bStop) return;
  const TJobRow &row = JobRows.at(r);
  const int percent = ProgressPercent(v.ElapsedSeconds, totalSeconds);
  // A share of 0 or less leaves the bar where it is instead of moving it back.
  if (percent > 0) row.Bar->setValue(percent);
  // Without a time in this update the row keeps its previous text and tooltip.
  if (!v.bTime) return;
  // The time is what the row shows; size and bit rate are in its tooltip.
  row.Detail->setText(ProgressTimeLabel(v.Time, totalSeconds));
  QStringList more;
  if (v.bSize) more.append(v.Size);
  if (v.bBitrate) more.append(v.Bitrate);
  row.Detail->setToolTip(more.join(QStringLiteral("  ::::  ")));
}

// The early returns sort the outcomes: Aborted leaves before the bar is touched, Done and Skipped
// leave with a full bar, and Failed goes on to mark and recolour the row. Without a separate tip
// the status doubles as the tooltip, so a shortened text can still be read.
void TFormProgress::ShowJobResult(int r, const QString &status, TFileOutcome outcome,
                                  TColor statusColor, const QString &tip) {
  if (r < 0 || r >= JobRows.size()) return;
  const TJobRow &row = JobRows.at(r);
  row.Detail->setText(status);
  row.Detail->setToolTip(tip.isEmpty() ? status : tip);
  row.Detail->setStyleSheet(
      outcome == TFileOutcome::Skipped
          ? QString()
          : QStringLiteral("color: %1;").arg(FromTColor(statusColor).name(QColor::HexRgb)));
  if (outcome == TFileOutcome::Aborted) return;
  row.Bar->setValue(100);
  if (outcome != TFileOutcome::Failed) return;
  fRowFailed[r] = true;
  ApplyBarColor(r);
}

void TFormProgress::ShowOverall(int finished, int files, int percent) {
  // The inner max keeps the upper limit from falling below 0, which std::clamp requires. With 3
  // files, a count of 5 is shown as 3.
  fFinished = std::clamp(finished, 0, std::max(files, 0));
  fFiles = files;
  fPercent = std::clamp(percent, 0, 100);
  const QString count = QString::number(fFinished) + QStringLiteral(" / ") + QString::number(fFiles);
  const QString done = AppStrings ? AppStrings->Progress.FilesDone : QStringLiteral("Files done:");
  const QString complete =
      AppStrings ? AppStrings->Progress.Conversion_Complete : QStringLiteral("Complete:");
  lblStatus->setStyleSheet(QString());
  lblStatus->setText(done + QLatin1Char(' ') + count + QStringLiteral("  ::::  ") + complete +
                     QLatin1Char(' ') + QString::number(fPercent) + QStringLiteral(" %"));
  pbTotal->setValue(fPercent);
  // Gives for example "40 %  (2 / 5)". QProgressBar replaces %p, %v and %m in a format, so a
  // percent sign followed by a space stays as it is.
  pbTotal->setFormat(QString::number(fPercent) + QStringLiteral(" %  (") + count +
                     QLatin1Char(')'));
  // Without files there is no run to name, so both titles keep their text.
  if (fFiles <= 0) return;
  setWindowTitle(ProgressCaption(fFinished, fFiles, fPercent));
  // The owner's title is the text of the task bar.
  if (OnAppTitle) OnAppTitle(ProgressAppTitle(fFinished, fFiles, fPercent));
}

void TFormProgress::ShowRunSummary(int converted, int failed, int skipped) {
  lblStatus->setStyleSheet(QString());
  // Shares the status line with ShowOverall; a later call of that would write over the summary.
  lblStatus->setText(RunSummaryText(converted, failed, skipped));
}

// Zeroing fFiles makes a later SetLang keep the idle caption, and fEnded makes it label the button
// "Close". The callbacks stay, so Converting() remains true until SetRunControl is given empty
// ones.
void TFormProgress::EndRun() {
  fEnded = true;
  fFiles = 0;
  fFinished = 0;
  fPercent = 0;
  setWindowTitle(AppStrings ? AppStrings->Progress.Caption : QString());
}

// Works from the innermost layout outwards, since each outer size hint is computed from the inner
// one. Without the forced recalculation, sizeHint() could still count rows that have just been
// hidden.
void TFormProgress::FitHeight() {
  for (QLayout *l : {pnJobs->layout(), pnMain->layout(), layout()}) {
    l->invalidate();
    l->activate();
  }
  setFixedHeight(sizeHint().height());
}

void TFormProgress::SetRunControl(std::function<void()> abort,
                                  std::function<bool()> abortRequested) {
  fAbortRun = std::move(abort);
  fAbortRequested = std::move(abortRequested);
}

// A stored abort callback is the one sign of a run; fEnded and the file counts play no part.
bool TFormProgress::Converting() const { return static_cast<bool>(fAbortRun); }

// During a run the window stays open, so the rows can still show how the jobs end. Without an
// fAbortRequested callback, each press counts as the first.
void TFormProgress::actAbortExecute() {
  if (Converting()) {
    // The run's own grace period follows; a second press changes nothing.
    if (fAbortRequested && fAbortRequested()) return;
    fAbortRun();
    if (OnAbortPressed) OnAbortPressed();
  } else {
    if (OnAbortPressed) OnAbortPressed();
    hide();
  }
}

void TFormProgress::closeEvent(QCloseEvent *event) {
  // The event is refused on every path and the window is hidden instead, so the same object can
  // serve the next run.
  event->ignore();
  // Closing the window must not end a long batch by accident: the user is asked first. An
  // abort already under way needs no question.
  if (Converting() && !(fAbortRequested && fAbortRequested())) {
    // The question is open while events are still handled, so a second close request can arrive;
    // it must not open a second question.
    if (fAsking) return;
    fAsking = true;
    const bool abort = AskYesNo(
        this, AppStrings ? AppStrings->Progress.AbortWhileConverting : QStringLiteral("Abort?"));
    fAsking = false;
    if (!abort) return;
    // The run may have ended while the question was open. Then there is nothing to abort and the
    // window is just hidden.
    if (Converting()) actAbortExecute();
  }
  hide();
}

bool ShutdownWindows() { return platform::PowerOff(); }
