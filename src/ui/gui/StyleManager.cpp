#include "ui/gui/StyleManager.h"

#include <QApplication>
#include <QColor>
#include <QHash>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QTextDocument>
#include <QWidget>
#include <optional>

#include "ui/VisualStyles.h"

namespace {

// The palette in force before the first style changed it: what the system style goes back to.
std::optional<QPalette> &SystemPalette() {
  static std::optional<QPalette> palette;
  return palette;
}

QPalette MakePalette(const TStylePalette &colours) {
  QHash<QString, QColor> c;
  for (const auto &[role, text] : colours) {
    const QColor colour = QColor::fromString(text);
    if (colour.isValid()) c.insert(role, colour);
  }
  // Button and window colours give Qt what it needs to work out the shades of a palette.
  QPalette p = c.contains(QStringLiteral("button")) && c.contains(QStringLiteral("window"))
                   ? QPalette(c.value(QStringLiteral("button")), c.value(QStringLiteral("window")))
                   : *SystemPalette();
  static const QHash<QString, QPalette::ColorRole> kRoles = {
      {QStringLiteral("window"), QPalette::Window},
      {QStringLiteral("window-text"), QPalette::WindowText},
      {QStringLiteral("base"), QPalette::Base},
      {QStringLiteral("alternate-base"), QPalette::AlternateBase},
      {QStringLiteral("text"), QPalette::Text},
      {QStringLiteral("button"), QPalette::Button},
      {QStringLiteral("button-text"), QPalette::ButtonText},
      {QStringLiteral("bright-text"), QPalette::BrightText},
      {QStringLiteral("highlight"), QPalette::Highlight},
      {QStringLiteral("highlighted-text"), QPalette::HighlightedText},
      {QStringLiteral("tool-tip-base"), QPalette::ToolTipBase},
      {QStringLiteral("tool-tip-text"), QPalette::ToolTipText},
      {QStringLiteral("placeholder-text"), QPalette::PlaceholderText},
      {QStringLiteral("link"), QPalette::Link},
      {QStringLiteral("link-visited"), QPalette::LinkVisited},
      {QStringLiteral("light"), QPalette::Light},
      {QStringLiteral("midlight"), QPalette::Midlight},
      {QStringLiteral("mid"), QPalette::Mid},
      {QStringLiteral("dark"), QPalette::Dark},
      {QStringLiteral("shadow"), QPalette::Shadow}};
  for (auto it = c.cbegin(); it != c.cend(); ++it) {
    if (kRoles.contains(it.key())) p.setColor(kRoles.value(it.key()), it.value());
  }
  if (c.contains(QStringLiteral("disabled-text")))
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
      p.setColor(QPalette::Disabled, role, c.value(QStringLiteral("disabled-text")));
  return p;
}

void ApplyStyle(const QString &sheet, const TStylePalette &colours) {
  if (!qApp) return;
  if (!SystemPalette()) SystemPalette() = QApplication::palette();
  // The palette first: the sheet's rules are then worked out over the style's colours.
  QApplication::setPalette(colours.isEmpty() ? *SystemPalette() : MakePalette(colours));
  if (qApp->styleSheet() != sheet) qApp->setStyleSheet(sheet);
  // A rich text takes the link colour of the palette when it is set, and QLabel parses it
  // only when it changes.
  const QList<QWidget *> widgets = QApplication::allWidgets();
  for (QWidget *w : widgets) {
    auto *label = qobject_cast<QLabel *>(w);
    if (!label || label->textFormat() == Qt::PlainText) continue;
    const QString text = label->text();
    if (label->textFormat() != Qt::RichText && !Qt::mightBeRichText(text)) continue;
    label->clear();
    label->setText(text);
  }
}

}  // namespace

void ConnectVisualStyles(TVisualStyles &styles, QWidget *mainWindow) {
  styles.OnApplyStyle = ApplyStyle;
  const QPointer<QWidget> window(mainWindow);
  styles.OnGetMainWindowPos = [window]() -> std::optional<QPoint> {
    if (!window || window->isMaximized() || window->isFullScreen()) return std::nullopt;
    return window->pos();
  };
  styles.OnSetMainWindowPos = [window](const QPoint &pos) {
    if (window && window->pos() != pos) window->move(pos);
  };
}
