/*
 * Checks how the main settings travel between an INI file and a TMainSettings value. Reading lays
 * the keys of the file over a `current` value, so a test can see whether a bad entry falls back to
 * `current`, to a fixed value or to the program folder. Writing is judged by reading the file
 * again and by looking at its raw text. A temporary folder serves both as the place of the INI
 * file and as the program folder passed to ReadMainSettings.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRect>
#include <QTemporaryDir>
#include <functional>

#include "TestSupport.h"
#include "settings/AppParams.h"
#include "settings/MainSettings.h"
#include "util/IniFile.h"

namespace {

// The position limits in the tests follow from this size: Left=-1920 and Top=1080 are still taken,
// while Left=5000 and Top=1081 become 0.
const QSize kScreen(1920, 1080);

class MainSettingsTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString Ini() const { return dir.filePath(QStringLiteral("Velmora.ini")); }
  TMainSettings Read(const QByteArray &main, const TMainSettings &current = {}) {
    // The section header is put in front here, so `main` holds bare key lines. Each call replaces
    // the file, so no key is left over from the call before.
    testsupport::WriteFile(Ini(), "[MAIN]\r\n" + main);
    return ReadMainSettings(TIniFile(Ini()), current, kScreen, dir.path());
  }
};

}  // namespace

// A file alone does not end the first run: with Left=12 or without Left it still counts as one.
// The first file spells its section [Main], so section names have to match in any case.
TEST_F(MainSettingsTest, FirstRunUnlessTheFileExistsAndItsLeftIsZero) {
  EXPECT_TRUE(IsFirstRun(Ini()));
  testsupport::WriteFile(Ini(), "[Main]\r\nLeft=0\r\nTop=300\r\n");
  EXPECT_FALSE(IsFirstRun(Ini()));
  testsupport::WriteFile(Ini(), "[MAIN]\r\nLeft=12\r\n");
  EXPECT_TRUE(IsFirstRun(Ini()));
  testsupport::WriteFile(Ini(), "[MAIN]\r\nTop=0\r\n");
  EXPECT_TRUE(IsFirstRun(Ini()));
}

TEST_F(MainSettingsTest, EachKeyFollowsItsReadingRule) {
  // Set to values that show when `current` is kept: Left=abc must give 70, but Left=5000 must give
  // 0.
  TMainSettings current;
  current.Left = 70;
  current.Top = 80;
  current.cbAfterConversion = 1;
  current.CueFileMask = QStringLiteral("<NO>. <TITLE>");
  current.ToolsDir = QStringLiteral("/current/tools");
  current.LastDir = QStringLiteral("/current/last");
  current.ParallelConversions = 3;

  // Pairs one INI line with a check of the settings it yields. A number out of range is treated
  // key by key: Top=1081 becomes 0, lvColumn2=900 becomes 120, and ParallelConversions=33 keeps
  // the current 3. Key names count columns from 1 and the arrays from 0, so lvColumn2 is checked
  // in lvColumn[1].
  const struct {
    const char *line;
    std::function<bool(const TMainSettings &)> holds;
  } cases[] = {
      {"Left=5000", [](const TMainSettings &s) { return s.Left == 0; }},
      {"Left=-5000", [](const TMainSettings &s) { return s.Left == 0; }},
      {"Left=-1920", [](const TMainSettings &s) { return s.Left == -1920; }},
      {"Left=abc", [](const TMainSettings &s) { return s.Left == 70; }},
      {"Left=0x10", [](const TMainSettings &s) { return s.Left == 16; }},
      {"Top=-20", [](const TMainSettings &s) { return s.Top == 0; }},
      {"Top=1081", [](const TMainSettings &s) { return s.Top == 0; }},
      {"Top=1080", [](const TMainSettings &s) { return s.Top == 1080; }},
      {"lvColumn2=0", [](const TMainSettings &s) { return s.lvColumn[1] == 120; }},
      {"lvColumn2=900", [](const TMainSettings &s) { return s.lvColumn[1] == 120; }},
      {"lvColumn4=800", [](const TMainSettings &s) { return s.lvColumn[3] == 800; }},
      {"lvColumn5=-3", [](const TMainSettings &s) { return s.lvColumn[4] == 60; }},
      {"lvCueColumn1=5", [](const TMainSettings &s) { return s.lvCueColumn[0] == 20; }},
      {"lvCueColumn7=801", [](const TMainSettings &s) { return s.lvCueColumn[6] == 40; }},
      {"lvCueColumn3=11", [](const TMainSettings &s) { return s.lvCueColumn[2] == 11; }},
      {"cbAfterConversion=2", [](const TMainSettings &s) { return s.cbAfterConversion == 2; }},
      {"cbAfterConversion=7", [](const TMainSettings &s) { return s.cbAfterConversion == 1; }},
      {"cbOutputExists=-1", [](const TMainSettings &s) { return s.cbOutputExists == 0; }},
      {"cbOutputExists=3", [](const TMainSettings &s) { return s.cbOutputExists == 3; }},
      {"cbOutputExists=4", [](const TMainSettings &s) { return s.cbOutputExists == 0; }},
      {"CueFileMask=   ",
       [](const TMainSettings &s) { return s.CueFileMask == QStringLiteral("<NO>. <TITLE>"); }},
      {"CueFileMask= <NO> - <TITLE> ",
       [](const TMainSettings &s) { return s.CueFileMask == QStringLiteral("<NO> - <TITLE>"); }},
      {"ToolsDir=/no/such/folder",
       [](const TMainSettings &s) { return s.ToolsDir == QStringLiteral("/current/tools"); }},
      {"LastDir=/no/such/folder",
       [](const TMainSettings &s) { return s.LastDir == QStringLiteral("/current/last"); }},
      {"StylesDir=/no/such/folder", [](const TMainSettings &s) { return s.StylesDir.isEmpty(); }},
      {"Maximized=5", [](const TMainSettings &s) { return s.Maximized; }},
      {"OutIn=0", [](const TMainSettings &s) { return !s.OutIn; }},
      {"GridLines=1", [](const TMainSettings &s) { return s.GridLines; }},
      {"AcceptAllMediaFiles=1", [](const TMainSettings &s) { return s.AcceptAllMediaFiles; }},
      {"LanguageIni=Polish.ini",
       [](const TMainSettings &s) { return s.LanguageIni == QStringLiteral("Polish.ini"); }},
      {"StyleName=Dark",
       [](const TMainSettings &s) { return s.StyleName == QStringLiteral("Dark"); }},
      {"ParallelConversions=-1",
       [](const TMainSettings &s) { return s.ParallelConversions == -1; }},
      {"ParallelConversions=1", [](const TMainSettings &s) { return s.ParallelConversions == 1; }},
      {"ParallelConversions=32",
       [](const TMainSettings &s) { return s.ParallelConversions == 32; }},
      {"ParallelConversions=0", [](const TMainSettings &s) { return s.ParallelConversions == 3; }},
      {"ParallelConversions=33", [](const TMainSettings &s) { return s.ParallelConversions == 3; }},
      {"ParallelConversions=-2", [](const TMainSettings &s) { return s.ParallelConversions == 3; }},
      {"ParallelConversions=many",
       [](const TMainSettings &s) { return s.ParallelConversions == 3; }},
  };
  // Every case starts from the same `current` and a file with just its own line, so the order of
  // the table does not matter.
  for (const auto &c : cases)
    EXPECT_TRUE(c.holds(Read(QByteArray(c.line) + "\r\n", current))) << c.line;
}

TEST_F(MainSettingsTest, ToolPathsAreTakenFromTheProgramFolderOrFallBackToItsTools) {
  testsupport::WriteFile(dir.filePath(QStringLiteral("bin/ffmpeg")), "#!/bin/sh\n");
  QDir().mkpath(dir.filePath(QStringLiteral("mytools")));
  TMainSettings current;
  // Neither read may hand this back: the first finds a usable path in the file, and the second
  // falls back to the program folder's tools, not to the current value.
  current.ffmpeg = QStringLiteral("/elsewhere/ffmpeg");
  current.ToolsDir = QStringLiteral("/elsewhere/tools");

  // A relative path means the program folder, wherever Velmora was started from.
  TMainSettings s = Read("ffmpeg=bin/ffmpeg\r\nToolsDir=mytools/\r\n", current);
  EXPECT_EQ(s.ffmpeg, dir.filePath(QStringLiteral("bin/ffmpeg")));
  EXPECT_EQ(s.ToolsDir, dir.filePath(QStringLiteral("mytools")));

  // A file that does not exist gives the tool inside the program folder's tools.
  s = Read("ffmpeg=/no/such/ffmpeg\r\nMediaInfoDll=/no/libmediainfo.so\r\n", current);
  // The test makes no tools folder, so the fallback path is given whether or not a tool is there.
  EXPECT_EQ(s.ffmpeg, FFmpegInTools(dir.path() + QStringLiteral("/tools")));
  EXPECT_EQ(s.MediaInfoDll, MediaInfoInTools(dir.path() + QStringLiteral("/tools")));
}

TEST_F(MainSettingsTest, WrittenSettingsReadBackAndHandAddedKeysSurvive) {
  // A comment, an unknown key and a foreign section: a writer that built the file afresh would
  // lose them.
  testsupport::WriteFile(Ini(),
                         "; my notes\r\n[MAIN]\r\nMyOwnKey=keep me\r\nffmpeg=/opt/ffmpeg\r\n"
                         "\r\n[Other]\r\nx=1\r\n");
  // LastDir and StylesDir are not taken on reading when their folder is missing, so both must
  // exist for the values to come back. OutDir gets no folder here and still has to survive.
  QDir().mkpath(dir.filePath(QStringLiteral("last")));
  QDir().mkpath(dir.filePath(QStringLiteral("styles")));
  TMainSettings s;
  s.StylesDir = dir.filePath(QStringLiteral("styles"));
  s.CueFileMask = QStringLiteral("<PERFORMER> - <TITLE>");
  s.CueSaveM3u = false;
  s.cpOutputCollapsed = true;
  s.cpAdditionalCollapsed = false;
  s.LanguageIni = QStringLiteral("German.ini");
  s.Left = 33;
  s.Top = 44;
  s.Width = 1000;
  s.Height = 700;
  s.cbOutputExists = 2;
  s.cbAfterConversion = 1;
  s.OutIn = false;
  s.OutDir = QStringLiteral("/music/out");
  s.lvColumn = {50, 300, 200, 70, 90};
  s.lvCueColumn = {30, 200, 150, 60, 60, 60, 250};
  s.GridLines = true;
  s.LastDir = dir.filePath(QStringLiteral("last"));
  s.DragAcceptDirectories = false;
  s.StyleName = QStringLiteral("Dark");
  s.ParallelConversions = 6;
  s.CueVerify = false;  // each against its default
  s.CueAccurateRip = true;
  s.CueStopOnLogMismatch = true;
  TIniFile ini(Ini());
  ASSERT_TRUE(WriteMainSettings(ini, s));

  // Reads through a second TIniFile over default settings, so a value that differs from its
  // default can only have come from the file.
  const TMainSettings back =
      ReadMainSettings(TIniFile(Ini()), TMainSettings{}, kScreen, dir.path());
  EXPECT_EQ(back.CueFileMask, s.CueFileMask);
  EXPECT_EQ(back.CueSaveM3u, s.CueSaveM3u);
  EXPECT_EQ(back.cpOutputCollapsed, true);
  EXPECT_EQ(back.cpAdditionalCollapsed, false);
  EXPECT_EQ(back.LanguageIni, s.LanguageIni);
  EXPECT_EQ(QRect(back.Left, back.Top, back.Width, back.Height), QRect(33, 44, 1000, 700));
  EXPECT_EQ(back.cbOutputExists, 2);
  EXPECT_EQ(back.cbAfterConversion, 1);
  EXPECT_EQ(back.OutIn, false);
  EXPECT_EQ(back.OutDir, s.OutDir);
  EXPECT_EQ(back.lvColumn, s.lvColumn);
  EXPECT_EQ(back.lvCueColumn, s.lvCueColumn);
  EXPECT_EQ(back.GridLines, true);
  EXPECT_EQ(back.LastDir, s.LastDir);
  EXPECT_EQ(back.DragAcceptDirectories, false);
  EXPECT_EQ(back.StylesDir, s.StylesDir);
  EXPECT_EQ(back.StyleName, s.StyleName);
  EXPECT_EQ(back.ParallelConversions, 6);
  EXPECT_FALSE(back.CueVerify);
  EXPECT_TRUE(back.CueAccurateRip);
  EXPECT_TRUE(back.CueStopOnLogMismatch);

  // Parsed values cannot show whether notes, key order and line ends were kept, so the raw text is
  // compared. It must still begin with the four lines it had, which means that new keys go after
  // those already in the section.
  const QString text = QString::fromUtf8(testsupport::ReadFile(Ini()));
  EXPECT_TRUE(text.startsWith(
      QStringLiteral("; my notes\r\n[MAIN]\r\nMyOwnKey=keep me\r\nffmpeg=/opt/ffmpeg\r\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("[Other]\r\nx=1\r\n")));
  // These keys are read but not written, so a save must not add them. ffmpeg is not in the list
  // because the file had it from the start.
  for (const char *readOnly : {"AcceptAllMediaFiles=", "MediaInfoDll=", "ToolsDir="})
    EXPECT_FALSE(text.contains(QLatin1String(readOnly))) << readOnly;
}

TEST_F(MainSettingsTest, AMaximisedWindowKeepsTheLastNormalBoundsInTheFile) {
  testsupport::WriteFile(Ini(), "[MAIN]\r\nLeft=10\r\nTop=20\r\nWidth=800\r\nHeight=600\r\n");
  TMainSettings s;
  s.Maximized = true;
  // The bounds of the maximised window, which must not reach the file: reading back would
  // otherwise give 1920 x 1050 at 0, 0 in place of 800 x 600 at 10, 20.
  s.Left = s.Top = 0;
  s.Width = 1920;
  s.Height = 1050;
  TIniFile ini(Ini());
  ASSERT_TRUE(WriteMainSettings(ini, s));
  const TMainSettings back =
      ReadMainSettings(TIniFile(Ini()), TMainSettings{}, kScreen, dir.path());
  EXPECT_TRUE(back.Maximized);
  EXPECT_EQ(QRect(back.Left, back.Top, back.Width, back.Height), QRect(10, 20, 800, 600));
}

TEST_F(MainSettingsTest, AFileThatCannotBeWrittenReportsFailure) {
  // A plain file in the place of a folder stops the write whatever rights the test runs with; a
  // read-only folder would not hold back root.
  testsupport::WriteFile(dir.filePath(QStringLiteral("plain")), "x");
  TIniFile ini(dir.filePath(QStringLiteral("plain/Velmora.ini")));  // its folder is a file
  EXPECT_FALSE(WriteMainSettings(ini, TMainSettings{}));
}
