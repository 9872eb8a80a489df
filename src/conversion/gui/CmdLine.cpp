#include "conversion/gui/CmdLine.h"

#include <QAction>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "ui/AppStrings.h"

TFormCmdLine *FormCmdLine = nullptr;

TFormCmdLine::TFormCmdLine(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormCmdLine"));
  // A tool window of its owner: it stays above Velmora's windows only.
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);

  me = new QPlainTextEdit(this);
  me->setObjectName(QStringLiteral("me"));
  me->setReadOnly(true);
  me->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  me->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // A command line is long and has few blanks: it wraps anywhere rather than run off the side.
  me->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(9);
  me->setFont(font);
  // Pale yellow under the system style; a visual style gives the memo its own colours.
  QPalette pal = me->palette();
  pal.setColor(QPalette::Base, QColor(0xFC, 0xF9, 0xD1));
  pal.setColor(QPalette::Text, Qt::black);
  me->setPalette(pal);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(me);
  resize(744, 177);

  actEsc = new QAction(this);
  actEsc->setObjectName(QStringLiteral("actEsc"));
  actEsc->setShortcut(QKeySequence(Qt::Key_Escape));
  actEsc->setShortcutContext(Qt::WindowShortcut);
  addAction(actEsc);
  connect(actEsc, &QAction::triggered, this, &QWidget::close);

  me->clear();
  SetLang();
}

void TFormCmdLine::SetLang() {
  if (AppStrings) setWindowTitle(AppStrings->Main.CommandLineInfo);
}

void TFormCmdLine::ShowCommandLine(const QString &text) {
  SetLang();
  me->clear();
  me->setPlainText(text);
  show();
}

void TFormCmdLine::showEvent(QShowEvent *event) {
  // Centred on the owner the first time it appears; afterwards it stays where the user put it.
  if (QWidget *owner = parentWidget(); !fPlaced && owner && owner->isVisible()) {
    QRect r = frameGeometry();
    r.moveCenter(owner->frameGeometry().center());
    move(r.topLeft());
    fPlaced = true;
  }
  QDialog::showEvent(event);
}
