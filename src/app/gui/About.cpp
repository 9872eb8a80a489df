#include "app/gui/About.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/gui/Main.h"
#include "ui/AppStrings.h"

TFormAbout *FormAbout = nullptr;

TFormAbout::TFormAbout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  // Above the main window, its owner, as a dialog of it; not above other programs.
  setObjectName(QStringLiteral("FormAbout"));
  auto *top = new QHBoxLayout();
  auto *logo = new QLabel(this);
  logo->setPixmap(QIcon(QStringLiteral(":/icons/velmora.svg")).pixmap(64, 64));
  logo->setAlignment(Qt::AlignTop);
  top->addWidget(logo);
  auto *texts = new QVBoxLayout();
  lblTitle = new QLabel(QStringLiteral("Velmora 1.0"), this);
  QFont f = lblTitle->font();
  f.setPointSizeF(f.pointSizeF() * 1.6);
  f.setBold(true);
  lblTitle->setFont(f);
  texts->addWidget(lblTitle);
  lblInfo = new QLabel(this);
  lblInfo->setTextFormat(Qt::RichText);
  lblInfo->setOpenExternalLinks(true);
  texts->addWidget(lblInfo);
  texts->addStretch(1);
  top->addSpacing(12);
  top->addLayout(texts, 1);
  buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 18, 18, 12);
  layout->addLayout(top);
  layout->addWidget(buttons);
  // The About shortcut of the main window also closes the window.
  if (FormMain && FormMain->actAbout) {
    auto *sc = new QShortcut(FormMain->actAbout->shortcut(), this);
    connect(sc, &QShortcut::activated, this, &QDialog::close);
  }
  SetLang();
}

void TFormAbout::SetLang() {
  if (!AppStrings) return;
  const TAboutModuleStrings &A = AppStrings->About;
  setWindowTitle(A.Caption);
  lblInfo->setText(A.Description.toHtmlEscaped() + QStringLiteral("<br>") +
                   A.EncodingBy.toHtmlEscaped() + QStringLiteral("<br><br><a href=\"") +
                   HomePageUrl() + QStringLiteral("\">") + HomePageUrl() + QStringLiteral("</a>"));
  if (QPushButton *close = buttons->button(QDialogButtonBox::Close))
    close->setText(AppStrings->Main.Close);
  // The window fits its texts in every language.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  layout()->invalidate();
  layout()->activate();
  setFixedSize(sizeHint().expandedTo(QSize(380, 170)));
}

void TFormAbout::showEvent(QShowEvent *event) {
  if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
  QDialog::showEvent(event);
}
