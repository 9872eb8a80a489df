/*
 * Checks how style sheet files are recognised, cleaned up, listed and switched. Reading a file
 * needs a valid header, then turns relative image addresses into full paths and empties those that
 * must not be read; a separate rule in the sheet supplies the palette. TVisualStyles gathers the
 * valid files of a folder behind the built-in system style at index 0, and reports each switch
 * through callbacks. TSwitchLog takes the place of the windows behind those callbacks, so no real
 * window is needed. The last test runs the same code over the styles that ship with the program.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "ui/VisualStyles.h"

namespace {

// Gives the first line that makes a file a style. It is text rather than bytes because one test
// also compares it with the sheet that was loaded.
QString Header(const char *name) {
  return QStringLiteral("/* Velmora style: ") + QLatin1String(name) + QStringLiteral(" */\n");
}

QString Write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
  const QString path = dir.filePath(name);
  testsupport::WriteFile(path, bytes);
  return path;
}

// What the windows layer would be told of a switch, in order.
struct TSwitchLog {
  // Both lists grow by one entry in each OnApplyStyle call, so their last entries belong to the
  // same switch.
  QStringList sheets;
  QList<TStylePalette> palettes;
  int changed = 0;
  // Plays the real window's position: applying a style moves it to 0,0 and the restore callback
  // moves it back. It starts away from 0,0 so that the two states can be told apart.
  QPoint windowPos{100, 200};
  QList<QPoint> restored;

  // The callbacks keep a pointer to this log, so it must stay where it is for as long as vs may
  // call them.
  void Connect(TVisualStyles &vs) {
    vs.OnApplyStyle = [this](const QString &sheet, const TStylePalette &palette) {
      sheets << sheet;
      palettes << palette;
      // A style engine that re-creates the windows puts them somewhere else.
      windowPos = QPoint(0, 0);
    };
    vs.OnStyleChanged = [this] { ++changed; };
    vs.OnGetMainWindowPos = [this]() -> std::optional<QPoint> { return windowPos; };
    vs.OnSetMainWindowPos = [this](const QPoint &p) {
      restored << p;
      windowPos = p;
    };
  }
};

}  // namespace

TEST(VisualStyles, AStyleFileIsValidOnlyWithItsHeaderLineAndSomeText) {
  QTemporaryDir dir;
  struct Case {
    const char *file;
    QByteArray bytes;
    const char *name;  // null: not a valid style file
  };
  // One byte over 1 MiB even before the header is added, so j.qss must be refused for its size
  // although its header is right.
  const QByteArray big(1024 * 1024 + 1, ' ');
  const Case cases[] = {
      {"a.qss", "/* Velmora style: Carbon */\nQWidget { color: red; }\n", "Carbon"},
      {"b.qss", "  /*Velmora style:   Night Sky   */  \r\nQLabel {}", "Night Sky"},
      {"c.QSS", "\xEF\xBB\xBF/* Velmora style: Bom */", "Bom"},
      {"d.qss",
       "/* Velmora style: \xC3\x9C"
       "ber */\n",
       "\xC3\x9C"
       "ber"},
      {"e.qss", "", nullptr},
      {"f.qss", "QWidget {}\n/* Velmora style: Late */\n", nullptr},
      {"g.qss", "/* Velmora style:  */\n", nullptr},
      {"h.qss", "/* Some style: Other */\n", nullptr},
      {"i.css", "/* Velmora style: Css */\n", nullptr},
      {"j.qss", "/* Velmora style: Big */\n" + big, nullptr},
  };
  for (const Case &c : cases) {
    const QString path = Write(dir, QLatin1String(c.file), c.bytes);
    TStyleFile style;
    // A marker value: a refused file must leave the caller's struct as it was, not half filled.
    style.Name = QStringLiteral("untouched");
    const bool ok = ReadStyleFile(path, style);
    EXPECT_EQ(ok, c.name != nullptr) << c.file;
    EXPECT_EQ(style.Name, c.name ? QString::fromUtf8(c.name) : QStringLiteral("untouched"))
        << c.file;
  }
  // A matching extension is not enough, because a folder can have one too.
  QDir().mkpath(dir.filePath(QStringLiteral("folder.qss")));
  TStyleFile style;
  EXPECT_FALSE(ReadStyleFile(dir.filePath(QStringLiteral("folder.qss")), style));
  EXPECT_FALSE(ReadStyleFile(dir.filePath(QStringLiteral("missing.qss")), style));
}

TEST(VisualStyles, RelativeImagesOfASheetAreTakenFromItsFolder) {
  struct Case {
    const char *in;
    const char *out;
  };
  // A relative address is joined to the folder and tidied: ../x.png under /st becomes /x.png. It
  // comes back in double quotes, so a blank in the name does no harm. Resource paths, absolute
  // paths and addresses with a scheme keep their exact spelling, without added quotes.
  const Case cases[] = {
      {"image: url(dark/check.svg);", "image: url(\"/st/dark/check.svg\");"},
      {"image: url( \"a b.png\" );", "image: url(\"/st/a b.png\");"},
      {"image: url('../x.png')", "image: url(\"/x.png\")"},
      {"image: url(:/icons/x.svg)", "image: url(:/icons/x.svg)"},
      {"image: url(/usr/share/x.png)", "image: url(/usr/share/x.png)"},
      {"image: url(file:///x.png)", "image: url(file:///x.png)"},
      {"a { image: url(1.png) } b { image: url(2.png) }",
       "a { image: url(\"/st/1.png\") } b { image: url(\"/st/2.png\") }"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ResolveStyleSheetUrls(QLatin1String(c.in), QStringLiteral("/st")),
              QLatin1String(c.out))
        << c.in;
  // A folder with a double quote in its name is enclosed in single quotes.
  EXPECT_EQ(ResolveStyleSheetUrls(QStringLiteral("url(x.png)"), QStringLiteral("/a\"b")),
            QStringLiteral("url('/a\"b/x.png')"));
}

// What a sheet names is read by Qt when it draws: a named pipe, a link to /dev/zero and a
// huge file are taken out of the sheet (never opened); images and missing files stay. A style
// file that is a named pipe is no style.
TEST(VisualStyles, ASheetNamesOnlyFilesThatCanBeRead) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
  // Opening a named pipe for reading normally blocks until a writer appears, so a sheet that names
  // one could hang the program. The watcher tells at the end whether anything opened it.
  testsupport::TWatchedFifo watched(fifo);
  ASSERT_TRUE(watched.Ok());
  const QString zero = dir.filePath(QStringLiteral("zero.png"));
  // Reading /dev/zero never comes to an end. The link itself has an ordinary image name, so only
  // its target gives it away.
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
  const QString huge = dir.filePath(QStringLiteral("huge.png"));
  {
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Setting the length gives a 17 MiB file without writing any data. The inner block closes it
    // before the sheet is checked.
    ASSERT_TRUE(f.resize(17 * 1024 * 1024));
  }
  const QString image = Write(dir, QStringLiteral("check.png"), "\x89PNG");
  const QString sheet = QStringLiteral(
                            "a { image: url(%1) } b { image: url(\"%2\") } "
                            "c { image: url(file://%3) } d { image: url(%4) } "
                            "e { image: url(%5) } f { image: url(:/x.svg) }")
                            .arg(fifo, zero, huge, image, dir.filePath(QStringLiteral("none.png")));
  // A refused address becomes url("") and the rule around it stays whole. The addresses that are
  // kept are not requoted.
  EXPECT_EQ(DropUnreadableStyleUrls(sheet),
            QStringLiteral("a { image: url(\"\") } b { image: url(\"\") } c { image: url(\"\") } "
                           "d { image: url(%1) } e { image: url(%2) } f { image: url(:/x.svg) }")
                .arg(image, dir.filePath(QStringLiteral("none.png"))));

  const QString pipeStyle = dir.filePath(QStringLiteral("pipe.qss"));
  testsupport::TWatchedFifo watchedStyle(pipeStyle);
  ASSERT_TRUE(watchedStyle.Ok());
  TStyleFile style;
  EXPECT_FALSE(ReadStyleFile(pipeStyle, style));
  // A style that names the pipe by a relative path loads without it.
  Write(dir, QStringLiteral("evil.qss"),
        Header("Evil").toUtf8() + "QCheckBox::indicator { image: url(pipe.png); }");
  // The pipe can only be found beside the sheet, so an emptied address shows that the relative
  // path was joined to the folder before it was checked.
  ASSERT_TRUE(ReadStyleFile(dir.filePath(QStringLiteral("evil.qss")), style));
  EXPECT_TRUE(style.StyleSheet.contains(QStringLiteral("image: url(\"\")")))
      << style.StyleSheet.toStdString();
  // Asked last, so that the answer covers both the direct call and the two style files.
  EXPECT_FALSE(watched.WasOpened());
  EXPECT_FALSE(watchedStyle.WasOpened());
}

TEST(VisualStyles, ThePaletteRuleGivesTheKnownRolesInOrder) {
  // The rule inside the comment comes first and would give window #000000 if comments were not
  // skipped. Role names are matched in any case and blanks are dropped. The unknown role sparkle
  // and base, which has no value, are left out.
  const QString sheet = QStringLiteral(
      "QWidget { color: red; }\n"
      "/* VelmoraPalette { window: #000000; } is only a comment */\n"
      "VelmoraPalette {\n"
      "  Window: #25282d; text : #e2e5e9 ; sparkle: #ffffff; /* no */ highlight: #4a8cf7;\n"
      "  disabled-text: #646b74; status-ok: #7fb0ff; base:;\n"
      "}\n"
      "QLabel { background: transparent; }");
  // Compared as a list, so the roles must keep the order of the sheet.
  const TStylePalette expected = {{QStringLiteral("window"), QStringLiteral("#25282d")},
                                  {QStringLiteral("text"), QStringLiteral("#e2e5e9")},
                                  {QStringLiteral("highlight"), QStringLiteral("#4a8cf7")},
                                  {QStringLiteral("disabled-text"), QStringLiteral("#646b74")},
                                  {QStringLiteral("status-ok"), QStringLiteral("#7fb0ff")}};
  EXPECT_EQ(ParseStylePalette(sheet), expected);
  EXPECT_TRUE(ParseStylePalette(QStringLiteral("QWidget { color: red; }")).isEmpty());
  // The rule's name has to match as a whole, not as the end of a longer one.
  EXPECT_TRUE(ParseStylePalette(QStringLiteral("MyVelmoraPalette { window: red; }")).isEmpty());
}

TEST(VisualStyles, TheListHoldsTheSystemStyleThenTheValidFilesInNameOrder) {
  QTemporaryDir dir;
  Write(dir, QStringLiteral("carbon.qss"), Header("Carbon").toUtf8() + "QWidget { color: white; }");
  Write(dir, QStringLiteral("Aqua.qss"), Header("Aqua").toUtf8() + "QWidget { color: blue; }");
  // Not styles: no header, a second file of a known name, the system style's name, a file in
  // a subfolder, another extension.
  Write(dir, QStringLiteral("broken.qss"), "QWidget { }");
  // Names are compared without case, so AQUA is a repeat of Aqua. Aqua.qss comes first by file
  // name and wins.
  Write(dir, QStringLiteral("copy.qss"), Header("AQUA").toUtf8() + "QWidget { color: red; }");
  Write(dir, QStringLiteral("win.qss"), Header("windows").toUtf8());
  Write(dir, QStringLiteral("sub/Deep.qss"), Header("Deep").toUtf8());
  Write(dir, QStringLiteral("Zinc.css"), Header("Zinc").toUtf8());

  TVisualStyles vs(dir.path());
  // The system style holds index 0 and the files follow from 1. Carbon was written first but sorts
  // second.
  EXPECT_EQ(vs.StyleNames(), (QStringList{QStringLiteral("Windows"), QStringLiteral("Aqua"),
                                          QStringLiteral("Carbon")}));
  EXPECT_EQ(vs.ActiveStyle().Name, QStringLiteral("Windows"));
  EXPECT_TRUE(vs.IsSystemStyleActive());
  EXPECT_EQ(vs[1].FileName, dir.filePath(QStringLiteral("Aqua.qss")));
  // The blue rule proves that Aqua.qss was kept and not copy.qss. The sheet still contains its
  // header line.
  EXPECT_EQ(vs.StyleSheet(1), Header("Aqua") + QStringLiteral("QWidget { color: blue; }"));
  EXPECT_EQ(vs.GetStyleIndex(QStringLiteral("cArBoN")), 2);
  EXPECT_EQ(vs.GetStyleIndex(QStringLiteral("Zinc")), -1);
  EXPECT_EQ(vs.AsText(), QStringLiteral("Windows\r\nAqua\r\nCarbon\r\n\r\n"
                                        "Index: 0 / Name: Windows\r\n"
                                        "Index: 1 / Name: Aqua\r\n"
                                        "Index: 2 / Name: Carbon\r\n\r\n"
                                        "Active style index: 0"));

  // Without a folder only the system style is there.
  TVisualStyles none(dir.filePath(QStringLiteral("missing")));
  EXPECT_EQ(none.StyleNames(), QStringList{QStringLiteral("Windows")});
}

TEST(VisualStyles, SwitchingAppliesTheSheetAndPutsTheMainWindowBack) {
  QTemporaryDir dir;
  Write(dir, QStringLiteral("Aqua.qss"),
        Header("Aqua").toUtf8() + "VelmoraPalette { window: #102030; }");
  Write(dir, QStringLiteral("Carbon.qss"), Header("Carbon").toUtf8());
  TVisualStyles vs(dir.path());
  TSwitchLog log;
  log.Connect(vs);

  // An unknown name is no switch: no callback runs and the active style stays.
  vs.SetStyle(QStringLiteral("Nonexistent"));
  EXPECT_TRUE(log.sheets.isEmpty());
  EXPECT_EQ(log.changed, 0);
  EXPECT_EQ(vs.ActiveStyle().Name, QStringLiteral("Windows"));

  // The name is trimmed and matched in any case.
  vs.SetStyle(QStringLiteral(" aqua "));
  ASSERT_EQ(log.sheets.size(), 1);
  EXPECT_EQ(log.sheets.last(), vs.StyleSheet(1));
  EXPECT_EQ(log.palettes.last(),
            (TStylePalette{{QStringLiteral("window"), QStringLiteral("#102030")}}));
  EXPECT_EQ(vs.ActiveStyle().Name, QStringLiteral("Aqua"));
  EXPECT_EQ(vs.ActiveStyle().Index, 1);
  EXPECT_EQ(log.changed, 1);
  EXPECT_EQ(log.windowPos, QPoint(100, 200));
  // Applying the style moved the window to 0,0. Exactly one restore to 100,200 means that the
  // position was read before the sheet was applied and set once afterwards.
  EXPECT_EQ(log.restored, QList<QPoint>{QPoint(100, 200)});

  // Stepping goes on from the active style and wraps to the system style.
  vs.SetNextStyle();
  EXPECT_EQ(vs.ActiveStyle().Name, QStringLiteral("Carbon"));
  vs.SetNextStyle();
  EXPECT_EQ(vs.ActiveStyle().Name, QStringLiteral("Windows"));
  // Going back to the system style uses the same callback, with an empty sheet and an empty
  // palette.
  EXPECT_EQ(log.sheets.last(), QString());
  EXPECT_TRUE(log.palettes.last().isEmpty());

  vs.SetStyle(QStringLiteral("Carbon"));
  vs.SetWindowsStyle();
  EXPECT_TRUE(vs.IsSystemStyleActive());
  EXPECT_EQ(log.sheets.last(), QString());
  EXPECT_TRUE(vs.AsText().endsWith(QStringLiteral("Active style index: 0")));
  // Aqua, two steps, Carbon and Windows make five changes; the unknown name added none.
  EXPECT_EQ(log.changed, 5);
  EXPECT_EQ(log.windowPos, QPoint(100, 200));
}

TEST(VisualStyles, TheShippedStylesAreValidAndBringEveryImageTheyName) {
  const QString folder = QStringLiteral(VELMORA_SOURCE_DIR "/resources/styles");
  TVisualStyles vs(folder);
  // Index 0 is the system style, so three entries mean at least two files that were read as valid.
  ASSERT_GE(vs.Count(), 3) << "a dark and a light style";
  // Loading has already turned relative addresses into full paths in double quotes, so what is
  // captured can be looked up on disk directly.
  static const QRegularExpression url(QStringLiteral(R"re(url\("([^"]+)"\))re"));
  for (int i = 1; i < vs.Count(); ++i) {
    const QString sheet = vs.StyleSheet(i);
    int images = 0;
    for (QRegularExpressionMatchIterator it = url.globalMatch(sheet); it.hasNext(); ++images) {
      const QString path = it.next().captured(1);
      EXPECT_TRUE(QFile::exists(path)) << vs[i].Name.toStdString() << ": " << path.toStdString();
    }
    // Without this, a sheet in which the pattern matched nothing would pass the loop above
    // unchecked.
    EXPECT_GT(images, 0) << vs[i].Name.toStdString();
    // The palette covers what the rules do not reach.
    QStringList roles;
    for (const auto &entry : vs.Palette(i)) roles << entry.first;
    for (const char *role : {"window", "window-text", "base", "text", "button", "button-text",
                             "highlight", "highlighted-text", "status-ok", "status-error"})
      EXPECT_TRUE(roles.contains(QLatin1String(role))) << vs[i].Name.toStdString() << ": " << role;
  }
}
