#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"
#include "util/TextFiles.h"

namespace {

// The keys of one record: where its fields are, in table order.
template <typename TRecord>
void ExpectRecordCovered(TAppStrings &s, TRecord &record, const char *section) {
  const char *begin = reinterpret_cast<const char *>(&record);
  const char *last = nullptr;
  int count = 0;
  for (const TAppStringKey &k : AppStringKeys()) {
    if (QLatin1String(k.Section) != QLatin1String(section)) continue;
    const char *field = reinterpret_cast<const char *>(&k.Field(s));
    EXPECT_GE(field, begin) << k.Key;
    EXPECT_LT(field, begin + sizeof(TRecord)) << k.Key << " is not a field of its section's record";
    EXPECT_GT(field, last) << k.Key << " is out of declaration order or named twice";
    last = field;
    ++count;
  }
  EXPECT_EQ(count * sizeof(QString), sizeof(TRecord)) << section << ": a field has no table line";
}

QString Write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
  const QString path = dir.filePath(name);
  testsupport::WriteFile(path, bytes);
  return path;
}

}  // namespace

TEST(AppStrings, TheKeyTableCoversEveryFieldOfEveryRecordInDeclarationOrder) {
  TAppStrings s;
  ExpectRecordCovered(s, s.Main, "MAIN");
  ExpectRecordCovered(s, s.Errors, "Errors");
  ExpectRecordCovered(s, s.FileInfo, "FileInfo");
  ExpectRecordCovered(s, s.Options, "Options");
  ExpectRecordCovered(s, s.About, "About");
  ExpectRecordCovered(s, s.Progress, "Progress");
  ExpectRecordCovered(s, s.CueTracks, "CueTrack");
  // Only these two are never read from a language file.
  QStringList notRead;
  for (const TAppStringKey &k : AppStringKeys())
    if (!k.Read) notRead << QLatin1String(k.Key);
  EXPECT_EQ(notRead, (QStringList{QStringLiteral("UAuto"), QStringLiteral("ExtractAudioStream")}));
}

TEST(AppStrings, SetENGivesTheEnglishTextsAndLeavesExtractAudioStreamEmpty) {
  TAppStrings s;
  EXPECT_EQ(s.Main.actConvert, QStringLiteral("&Convert checked files..."));
  EXPECT_EQ(s.Main.lvColumn_File, QStringLiteral("Video file"));
  EXPECT_EQ(s.Main.actExploreDirectory, QStringLiteral("Open &directory \"%s\""));
  EXPECT_EQ(s.CueTracks.Caption, QStringLiteral("Edit CUE track"));
  EXPECT_EQ(s.Main.ExtractAudioStream, QString());
  EXPECT_EQ(s.LanguageName, QStringLiteral("English"));
  EXPECT_EQ(FormatLangStr(s.Main.AudioBitrateMustBeInteger, QStringLiteral("abc")),
            QStringLiteral("Audio bitrate: abc\r\nBitrate must be an integer value!"));
  EXPECT_EQ(FormatLangStr(s.Main.StartFrom_Percent, QStringLiteral("50%")),
            QStringLiteral("Start from 50%"));

  s.Main.actConvert = QStringLiteral("x");
  s.Progress.lblBitrate.clear();
  s.LanguageName = QStringLiteral("German");
  s.SetEN();
  EXPECT_EQ(s.Main.actConvert, QStringLiteral("&Convert checked files..."));
  EXPECT_EQ(s.Progress.lblBitrate, QStringLiteral("Bitrate:"));
  EXPECT_EQ(s.LanguageName, QStringLiteral("English"));
}

TEST(AppStrings, LoadFromFileOverlaysOnlyTheKeysTheFileHas) {
  QTemporaryDir dir;
  TAppStrings s;
  // Lines before the first section, comments, blanks, a line without "=", names in any case,
  // the singular CUE track section, a value with "=" inside, an empty value.
  const QString file = Write(dir, QStringLiteral("x.ini"),
                             "actConvert=before any section\r\n"
                             "[info]\r\nLangName_InEnglish = Testish \r\n"
                             "[Main]\r\n; actExit=comment\r\n\r\n  ACTCONVERT  =  Umwandeln  \r\n"
                             "no equals sign here\r\n"
                             "actConvert=second of two\r\n"
                             "UAuto=NEVER\r\nExtractAudioStream=never\r\n"
                             "rbOutDirIsInDir=Out = In\r\n"
                             "btnConvert=\r\n"
                             "[CUETRACK]\r\nbtnSave=Sichern\r\n"
                             "[CueTracks]\r\nCaption=wrong section\r\n"
                             "[Unknown]\r\nactExit=ignored\r\n");
  ASSERT_TRUE(s.LoadFromFile(file));
  EXPECT_EQ(s.LanguageName, QStringLiteral("Testish"));
  EXPECT_EQ(s.Main.actConvert, QStringLiteral("Umwandeln"));
  EXPECT_EQ(s.Main.rbOutDirIsInDir, QStringLiteral("Out = In"));
  EXPECT_EQ(s.Main.btnConvert, QString());  // present and empty: an empty caption
  EXPECT_EQ(s.Main.UAuto, QStringLiteral("AUTO"));
  EXPECT_EQ(s.Main.ExtractAudioStream, QString());
  EXPECT_EQ(s.CueTracks.btnSave, QStringLiteral("Sichern"));
  EXPECT_EQ(s.CueTracks.Caption, QStringLiteral("Edit CUE track"));
  EXPECT_EQ(s.Main.actExit, QStringLiteral("E&xit"));

  // A file without [INFO] names no language; a missing file changes nothing.
  ASSERT_TRUE(s.LoadFromFile(Write(dir, QStringLiteral("y.ini"), "[MAIN]\nactExit=Ende\n")));
  EXPECT_EQ(s.LanguageName, QString());
  EXPECT_EQ(s.Main.actConvert, QStringLiteral("Umwandeln"));  // a load does not reset
  EXPECT_FALSE(s.LoadFromFile(dir.filePath(QStringLiteral("missing.ini"))));
  EXPECT_FALSE(s.LoadFromFile(dir.path()));
  EXPECT_EQ(s.Main.actExit, QStringLiteral("Ende"));
}

TEST(AppStrings, LoadFromFileHonoursTheByteOrderMark) {
  QTemporaryDir dir;
  const QString text =
      QStringLiteral("[INFO]\r\nLangName_InEnglish=Polish\r\n[MAIN]\r\nactExit=Zakończ\r\n");
  const struct {
    const char *name;
    QByteArray bytes;
  } cases[] = {
      {"utf8-bom", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
      {"utf8", text.toUtf8()},
      {"utf16le",
       QByteArray("\xFF\xFE") + QByteArray(QStringEncoder(QStringEncoder::Utf16LE).encode(text))},
      {"utf16be",
       QByteArray("\xFE\xFF") + QByteArray(QStringEncoder(QStringEncoder::Utf16BE).encode(text))},
  };
  for (const auto &c : cases) {
    TAppStrings s;
    ASSERT_TRUE(s.LoadFromFile(Write(dir, QLatin1String(c.name), c.bytes))) << c.name;
    EXPECT_EQ(s.Main.actExit, QStringLiteral("Zakończ")) << c.name;
    EXPECT_EQ(s.LanguageName, QStringLiteral("Polish")) << c.name;
  }
}

// Every shipped language file names only keys that exist, covers every key LoadFromFile reads,
// keeps the placeholders of the English text and names its language in [INFO].
TEST(AppStrings, ShippedLanguageFilesNameExactlyTheKeysTheProgramReads) {
  const QDir lang(QStringLiteral(VELMORA_SOURCE_DIR "/resources/lang"));
  const QStringList files = lang.entryList({QStringLiteral("*.ini")}, QDir::Files);
  ASSERT_TRUE(files.contains(QStringLiteral("English.ini")));
  ASSERT_TRUE(files.contains(QStringLiteral("German.ini")));
  ASSERT_TRUE(files.contains(QStringLiteral("Polish.ini")));
  static const QRegularExpression placeholder(QStringLiteral("%s|\\\\n|\\\\t"));
  auto marks = [](const QString &text) {
    QStringList list;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) list << it.next().captured();
    return list;
  };
  for (const QString &name : files) {
    QString text;
    ASSERT_TRUE(ReadTextFile(lang.filePath(name), text)) << name.toStdString();
    const TLangFileSections sections = ParseLangFile(text);
    EXPECT_FALSE(sections.value(QStringLiteral("INFO"))
                     .value(QStringLiteral("LANGNAME_INENGLISH"))
                     .isEmpty())
        << name.toStdString();
    EXPECT_FALSE(
        sections.value(QStringLiteral("INFO")).value(QStringLiteral("LANGNAME_NATIVE")).isEmpty())
        << name.toStdString();

    QSet<QString> known{QStringLiteral("INFO/LANGNAME_INENGLISH"),
                        QStringLiteral("INFO/LANGNAME_NATIVE")};
    for (const TAppStringKey &k : AppStringKeys()) {
      const QString section = QString::fromLatin1(k.Section).toUpper();
      const QString key = QString::fromLatin1(k.Key).toUpper();
      if (!k.Read) continue;
      known.insert(section + QLatin1Char('/') + key);
      const auto value = sections.value(section).constFind(key);
      if (value == sections.value(section).constEnd()) {
        ADD_FAILURE() << name.toStdString() << " lacks [" << k.Section << "] " << k.Key;
        continue;
      }
      EXPECT_EQ(marks(*value), marks(QString::fromUtf8(k.English)))
          << name.toStdString() << ": [" << k.Section << "] " << k.Key;
    }
    for (auto s = sections.cbegin(); s != sections.cend(); ++s)
      for (auto k = s->cbegin(); k != s->cend(); ++k)
        EXPECT_TRUE(known.contains(s.key() + QLatin1Char('/') + k.key()))
            << name.toStdString() << " names an unknown key [" << s.key().toStdString() << "] "
            << k.key().toStdString();
  }
}

TEST(AppStrings, TheEnglishFileHoldsTheBuiltInTexts) {
  TAppStrings file;
  ASSERT_TRUE(file.LoadFromFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/lang/English.ini")));
  TAppStrings builtIn;
  for (const TAppStringKey &k : AppStringKeys())
    EXPECT_EQ(k.Field(file), k.Field(builtIn)) << k.Key;
}

TEST(AppStrings, StripMnemonicAndEscapeMnemonic) {
  const struct {
    const char *caption, *plain;
  } cases[] = {
      {"&Add files", "Add files"},     {"Add f&older...", "Add folder..."},
      {"Rock && Roll", "Rock & Roll"}, {"Open &directory \"A && B\"", "Open directory \"A & B\""},
      {"no mark", "no mark"},          {"trailing &", "trailing &"}};
  for (const auto &c : cases)
    EXPECT_EQ(StripMnemonic(QString::fromUtf8(c.caption)).toStdString(), c.plain) << c.caption;
  EXPECT_EQ(EscapeMnemonic(QStringLiteral("Simon & Garfunkel")),
            QStringLiteral("Simon && Garfunkel"));
  EXPECT_EQ(StripMnemonic(EscapeMnemonic(QStringLiteral("a&b&&c"))), QStringLiteral("a&b&&c"));
}

// The Alt+letter marks that share the main window (menu titles, tool bar, the buttons of the
// settings column and of the CUE page) differ from each other in every shipped language, and
// so do those of each menu.
TEST(AppStrings, MnemonicsOfTheMainWindowAreUniqueInEveryLanguage) {
  auto letter = [](const QString &caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
      if (caption.at(i) != QLatin1Char('&')) continue;
      if (caption.at(i + 1) == QLatin1Char('&')) {
        ++i;
        continue;
      }
      return caption.at(i + 1).toLower();
    }
    return QChar();
  };
  for (const char *lang : {"English", "German", "Polish"}) {
    TAppStrings s;
    ASSERT_TRUE(s.LoadFromFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/lang/") +
                               QLatin1String(lang) + QStringLiteral(".ini")));
    const TMainModuleStrings &M = s.Main;
    const QList<QStringList> scopes = {
        {M.mnuFile, M.mnuFileList, M.mnuEncoder, M.mnuHelp, M.btnAdd, M.btnAddFolder, M.btnOpenCue,
         M.btnRemove, M.btnConvert, M.btnFileInfo, M.btnHomePage, M.actBrowseOutDir,
         M.actLoadSelectedProfile, M.btnInfoAudioBitrates, M.btnCueFileNamesPreview, M.chCueSaveM3u,
         M.lblCueFileMask},
        {M.actConvert, M.actAddFiles, M.actAddFolder, M.actOpenCue, M.actSaveBAT, M.actShowOptions,
         M.actMinimizeToTray, M.actExit},
        {M.actConvertCue, M.actAddFiles, M.actAddFolder, M.actOpenCue, M.actSaveBAT,
         M.actShowOptions, M.actMinimizeToTray, M.actExit},
        {M.actRemoveChecked, M.actEditCueTrack, M.actCheckAll, M.actInvertSelection,
         M.actLoadFileList, M.actSaveFileList, M.actShowHideFileInfo, M.actExploreDirectory},
        {M.actShowProgressWindow, M.actLoadProfile, M.actSaveProfile,
         M.actSetDefaultEncoderSettings, M.Play, M.actShowCmdLine, M.actShowHideFormErrors},
        {M.actGoToHomePage, M.actAbout},
        // the list's popup menu
        {M.actConvert, M.actEditCueTrack, M.actAddFiles, M.actAddFolder, M.actRemoveChecked,
         M.actCheckAll, M.actInvertSelection, M.actLoadFileList, M.actSaveFileList,
         M.actShowHideFileInfo, M.actExploreDirectory}};
    for (const QStringList &scope : scopes) {
      QHash<QChar, QString> seen;
      for (const QString &caption : scope) {
        const QChar c = letter(caption);
        EXPECT_FALSE(c.isNull()) << lang << ": no mark in " << caption.toStdString();
        if (c.isNull()) continue;
        EXPECT_FALSE(seen.contains(c))
            << lang << ": " << caption.toStdString() << " and " << seen.value(c).toStdString();
        seen.insert(c, caption);
      }
    }
  }
}
