#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

// Visual styles: Qt style sheets ("*.qss") in the styles folder, and the system style
// "Windows", which means no style sheet at all. The name "Windows" is also the value the
// settings file keeps for the system style.

// One style of the list. Index is its position in the list (the system style is 0).
struct TVisualStyle {
  QString Name;
  QString FileName;  // the style file; empty for the system style
  int Index = 0;
};

// The colours a style gives the program's palette, as role name and colour text, in the order
// of the sheet. The palette covers what the sheet's rules do not reach (widgets that paint
// themselves, backgrounds filled from the palette).
using TStylePalette = QList<std::pair<QString, QString>>;

// A style file as read from disk.
struct TStyleFile {
  QString Name;
  QString StyleSheet;
  TStylePalette Palette;
};

// The palette of a style sheet: the declarations of its rule "VelmoraPalette { ... }", a
// selector that matches no widget, so Qt itself ignores the rule. Known roles: window,
// window-text, base, alternate-base, text, button, button-text, bright-text, highlight,
// highlighted-text, tool-tip-base, tool-tip-text, placeholder-text, link, link-visited,
// light, midlight, mid, dark, shadow and disabled-text, and Velmora's own status-ok and
// status-error (the status texts of a conversion); other names are left out.
TStylePalette ParseStylePalette(const QString &styleSheet);

// Reads a style file. A valid one is a readable, non-empty regular "*.qss" file of at most
// 1 MiB whose first line is the comment "/* Velmora style: NAME */" with a non-empty NAME.
// Relative url(...) references of the sheet are made absolute against the file's folder, so
// a style may bring its own images; those that name no regular file of a sane size are made
// empty (DropUnreadableStyleUrls). False, and `style` unchanged, when the file is not valid.
bool ReadStyleFile(const QString &fileName, TStyleFile &style);

// The relative url(...) references of a style sheet made absolute against `folder`; resource
// paths (":/...") and paths with a scheme ("file:", "qrc:") stay as they are.
QString ResolveStyleSheetUrls(const QString &styleSheet, const QString &folder);

// The style sheet with every url(...) that names something other than a regular file of at
// most 16 MiB (a named pipe, a device, a link to one, a huge file) made empty: Qt reads what
// a sheet names when it draws, and such a file would stop the program or fill its memory.
// Missing files and resource paths stay as they are.
QString DropUnreadableStyleUrls(const QString &styleSheet);

class TVisualStyles {
 public:
  static QString SystemStyleName() { return QStringLiteral("Windows"); }

  // Loads the styles of `directory` (GetStyles). Nothing is applied yet.
  explicit TVisualStyles(const QString &directory);

  // Empties the list; the active index becomes 0.
  void ClearAll();
  // The system style, then one entry per valid style file directly in Directory, in
  // case-insensitive order of the file names. A file whose style name is already in the list
  // (compared without case) is skipped. The system style becomes the active style.
  void GetStyles();
  // Switches to the style of that name (compared without case); nothing happens when no
  // style has it. The main window keeps its position.
  void SetStyle(const QString &name);
  // Switches to the next style of the list, after the last one to the system style.
  void SetNextStyle();
  // Switches to the system style.
  void SetWindowsStyle();
  // Position of the style of that name (compared without case); -1 when there is none.
  int GetStyleIndex(const QString &name) const;
  // A diagnostic text: every style name, the entries with their indexes, the active index.
  QString AsText() const;
  // Called after every switch; tells the windows (OnStyleChanged).
  void StyleChanged();

  int Count() const { return static_cast<int>(fArrVS.size()); }
  const TVisualStyle &operator[](int index) const { return fArrVS.at(index); }
  QStringList StyleNames() const;
  const TVisualStyle &ActiveStyle() const { return fActiveStyle; }
  // The style sheet and palette of entry `index` (empty for the system style).
  QString StyleSheet(int index) const;
  TStylePalette Palette(int index) const;
  bool IsSystemStyleActive() const { return fActiveStyle.Index == 0; }

  QString Directory;
  bool WindowsStyleFirst = true;

  // The windows' side of a switch, set by the windows layer. OnApplyStyle gives the whole
  // program a style sheet and palette (both empty: the system style). OnGetMainWindowPos
  // and OnSetMainWindowPos keep the main window where it was (no position: nothing to keep).
  std::function<void(const QString &styleSheet, const TStylePalette &palette)> OnApplyStyle;
  std::function<std::optional<QPoint>()> OnGetMainWindowPos;
  std::function<void(const QPoint &pos)> OnSetMainWindowPos;
  std::function<void()> OnStyleChanged;

 private:
  void Switch(int index);

  QList<TVisualStyle> fArrVS;
  // Parallel to fArrVS.
  QStringList fSheets;
  QList<TStylePalette> fPalettes;
  int fActiveStyleIndex = 0;
  TVisualStyle fActiveStyle;
};

// The one instance, created with the main window and freed with it.
extern TVisualStyles *VisualStyles;
