/*
 * Builds the bar once, hidden, and fills it anew when a run ends. ShowRun stores the counts, the
 * abort flag and the folder; SummaryText derives the wording from them, so SetLang can word the
 * same run again without being told its result. The buttons only pass clicks on to the owner's
 * handlers, and closing the bar just hides it.
 */
#include "app/gui/RunSummaryBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "process/ProgressInfo.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"

TRunSummaryBar::TRunSummaryBar(QWidget *parent) : QFrame(parent) {
  setObjectName(QStringLiteral("pnRunSummary"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  auto *l = new QHBoxLayout(this);
  l->setContentsMargins(8, 4, 4, 4);
  l->setSpacing(8);
  lblSummary = new QLabel(this);
  lblSummary->setObjectName(QStringLiteral("lblRunSummary"));
  lblSummary->setTextFormat(Qt::PlainText);
  lblSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont f = lblSummary->font();
  f.setBold(true);
  lblSummary->setFont(f);
  btnOpenFolder = new QPushButton(this);
  btnOpenFolder->setObjectName(QStringLiteral("btnOpenOutputFolder"));
  btnShowErrors = new QPushButton(this);
  btnShowErrors->setObjectName(QStringLiteral("btnShowErrors"));
  btnClose = new QToolButton(this);
  btnClose->setObjectName(QStringLiteral("btnCloseRunSummary"));
  btnClose->setAutoRaise(true);
  btnClose->setFocusPolicy(Qt::StrongFocus);
  btnClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  // The stretch gives the label all spare width and keeps the buttons at the right edge.
  l->addWidget(lblSummary, 1);
  l->addWidget(btnOpenFolder);
  l->addWidget(btnShowErrors);
  l->addWidget(btnClose);
  connect(btnOpenFolder, &QPushButton::clicked, this, [this] {
    // The folder is read at the click, so it is the one of the run shown last; an unset handler
    // makes the click do nothing.
    if (OnOpenFolder) OnOpenFolder(fFolder);
  });
  connect(btnShowErrors, &QPushButton::clicked, this, [this] {
    if (OnShowErrors) OnShowErrors();
  });
  connect(btnClose, &QToolButton::clicked, this, &QWidget::hide);
  hide();
  // Comes last because it writes into the label and all three buttons, which must exist by then.
  SetLang();
}

void TRunSummaryBar::SetLang() {
  const TMainModuleStrings &M = CurrentAppStrings().Main;
  btnOpenFolder->setText(M.RunSummaryOpenFolder);
  btnShowErrors->setText(M.RunSummaryShowErrors);
  btnClose->setToolTip(StripMnemonic(M.RunSummaryClose));
  lblSummary->setText(SummaryText());
}

QString TRunSummaryBar::SummaryText() const {
  const QString summary = RunSummaryText(fConverted, fFailed, fSkipped);
  // An aborted run still shows its counts, after the word for aborted and a colon.
  return fAborted ? CurrentAppStrings().Main.Aborted + QStringLiteral(": ") + summary : summary;
}

void TRunSummaryBar::ShowRun(int converted, int failed, int skipped, bool aborted,
                             const QString &outputFolder) {
  fConverted = converted;
  fFailed = failed;
  fSkipped = skipped;
  fAborted = aborted;
  fFolder = outputFolder;
  lblSummary->setText(SummaryText());
  btnOpenFolder->setVisible(!outputFolder.isEmpty());
  btnShowErrors->setVisible(failed > 0);
  // Styles colour the bar by this property.
  setProperty("failed", failed > 0 || aborted);
  // A style sheet does not look at a changed dynamic property by itself; taking the style off and
  // putting it on again makes its rules match the new value.
  style()->unpolish(this);
  style()->polish(this);
  show();
}
