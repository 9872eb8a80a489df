#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "conversion/Batch.h"

class BatchTest : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  QString P(const char *name) const { return tmp.path() + QLatin1Char('/') + QLatin1String(name); }
  void Touch(const char *name) { testsupport::WriteFile(P(name), "x"); }
};

TEST_F(BatchTest, UniqueNamesCountUpFromOne) {
  EXPECT_EQ(MakeUniqueFileName(P("a.mp3"), QStringLiteral("_"), 3), P("a.mp3"));
  Touch("a.mp3");
  EXPECT_EQ(MakeUniqueFileName(P("a.mp3"), QStringLiteral("_"), 3), P("a_001.mp3"));
  Touch("a_001.mp3");
  EXPECT_EQ(MakeUniqueFileName(P("a.mp3"), QStringLiteral("_"), 3), P("a_002.mp3"));
  // The extension is that of the file name, not of a dotted folder.
  testsupport::WriteFile(P("v.1/noext"), "x");
  EXPECT_EQ(MakeUniqueFileName(P("v.1/noext"), QStringLiteral("-"), 2), P("v.1/noext-01"));
  // A name that is only an extension gets its number before the extension.
  Touch(".mp3");
  EXPECT_EQ(MakeUniqueFileName(P(".mp3"), QStringLiteral("_"), 3), P("_001.mp3"));
  // Names planned earlier count as taken.
  EXPECT_EQ(MakeUniqueFileName(P("a.mp3"), QStringLiteral("_"), 3,
                               [this](const QString &n) {
                                 return n == P("a.mp3") || n == P("a_001.mp3") ||
                                        n == P("a_002.mp3");
                               }),
            P("a_003.mp3"));
}

TEST_F(BatchTest, OutputNameCases) {
  TOutputNaming n;
  const QString in = QStringLiteral("/music/disc/a.ape");
  const QString dir = QStringLiteral("/music/disc");

  // c: beside the input, with the output extension.
  TOutputPlan p = PlanOutputFile(n, in, dir, QStringLiteral(".mp3"));
  EXPECT_EQ(p.Case, TOutputNameCase::Settings);
  EXPECT_EQ(p.FileName, QStringLiteral("/music/disc/a.mp3"));
  EXPECT_TRUE(p.FolderToCreate.isEmpty());
  // c: the chosen folder.
  n.bOutDirIsInDir = false;
  n.edOutDir = QStringLiteral("/out/");
  p = PlanOutputFile(n, in, dir, QStringLiteral(".wav"));
  EXPECT_EQ(p.FileName, QStringLiteral("/out/a.wav"));
  EXPECT_EQ(p.FolderToCreate, QStringLiteral("/out/"));
  // The command line's folder and name count only in auto-convert runs.
  n.OutDir = QStringLiteral("/cli");
  n.OutFile = QStringLiteral("x.ogg");
  EXPECT_EQ(PlanOutputFile(n, in, dir, QStringLiteral(".wav")).Case, TOutputNameCase::Settings);
  n.bAutoConvert = true;
  // a: OutFile keeps its extension; without a folder it goes into OutDir ...
  p = PlanOutputFile(n, in, dir, QStringLiteral(".mp3"));
  EXPECT_EQ(p.Case, TOutputNameCase::OutFile);
  EXPECT_EQ(p.FileName, QStringLiteral("/cli/x.ogg"));
  // ... or, without OutDir, beside the input.
  n.OutDir.clear();
  EXPECT_EQ(PlanOutputFile(n, in, dir, QStringLiteral(".mp3")).FileName,
            QStringLiteral("/music/disc/x.ogg"));
  n.OutFile = QStringLiteral("/else/where.mp3");
  EXPECT_EQ(PlanOutputFile(n, in, dir, QStringLiteral(".wav")).FileName,
            QStringLiteral("/else/where.mp3"));
  // b: OutDir with the output extension.
  n.OutFile.clear();
  n.OutDir = QStringLiteral("/cli");
  p = PlanOutputFile(n, in, dir, QStringLiteral(".mp3"));
  EXPECT_EQ(p.Case, TOutputNameCase::OutDir);
  EXPECT_EQ(p.FileName, QStringLiteral("/cli/a.mp3"));
  EXPECT_EQ(p.FolderToCreate, QStringLiteral("/cli"));
  EXPECT_EQ(p.CueFolder, QStringLiteral("/cli"));
}

TEST_F(BatchTest, OverwritePolicy) {
  TRunParams run;
  EXPECT_EQ(EffectiveOverwritePolicy(run, 0), TOverwriteParams::opRename);
  EXPECT_EQ(EffectiveOverwritePolicy(run, 1), TOverwriteParams::opOverwrite);
  EXPECT_EQ(EffectiveOverwritePolicy(run, 2), TOverwriteParams::opSkip);
  EXPECT_EQ(EffectiveOverwritePolicy(run, 7), TOverwriteParams::opRename);
  run.bOverwriteParams = true;
  run.Overwrite = TOverwriteParams::opSkip;
  EXPECT_EQ(EffectiveOverwritePolicy(run, 1), TOverwriteParams::opSkip);

  const QString in = P("in.ape");
  Touch("in.ape");
  QString out = P("a.mp3");
  EXPECT_EQ(ApplyOverwritePolicy(out, in, TOverwriteParams::opSkip), TOutputExists::NotExisting);
  EXPECT_EQ(out, P("a.mp3"));
  Touch("a.mp3");
  EXPECT_EQ(ApplyOverwritePolicy(out, in, TOverwriteParams::opSkip), TOutputExists::Skipped);
  EXPECT_EQ(ApplyOverwritePolicy(out, in, TOverwriteParams::opOverwrite),
            TOutputExists::Overwritten);
  EXPECT_EQ(out, P("a.mp3"));
  EXPECT_EQ(ApplyOverwritePolicy(out, in, TOverwriteParams::opRename), TOutputExists::Renamed);
  EXPECT_EQ(out, P("a_001.mp3"));
}

TEST_F(BatchTest, TheInputIsNeverTheOverwrittenOutput) {
  Touch("in.mp3");
  QString out = P("in.mp3");
  EXPECT_EQ(ApplyOverwritePolicy(out, P("in.mp3"), TOverwriteParams::opOverwrite),
            TOutputExists::Overwritten);
  EXPECT_EQ(out, P("in_001.mp3"));
  // The same file reached through a link or a relative path.
  ASSERT_TRUE(QFile::link(P("in.mp3"), P("link.mp3")));
  out = P("link.mp3");
  ApplyOverwritePolicy(out, P("in.mp3"), TOverwriteParams::opOverwrite);
  EXPECT_EQ(out, P("link_001.mp3"));
  // A hard link to the input is the input too (same device and inode).
  ASSERT_EQ(QProcess::execute(QStringLiteral("ln"), {P("in.mp3"), P("hard.mp3")}), 0);
  out = P("hard.mp3");
  EXPECT_EQ(ApplyOverwritePolicy(out, P("in.mp3"), TOverwriteParams::opOverwrite),
            TOutputExists::Overwritten);
  EXPECT_EQ(out, P("hard_001.mp3"));
  out = P("sub/../in.mp3");
  QDir().mkpath(P("sub"));
  ApplyOverwritePolicy(out, P("in.mp3"), TOverwriteParams::opOverwrite);
  EXPECT_NE(out, P("sub/../in.mp3"));
}

TEST(Batch, SecondsOfTheConvertedPart) {
  EXPECT_EQ(ListEntrySeconds(125999, -1, -1, 126), 125);
  EXPECT_EQ(ListEntrySeconds(29750, 90250, 120000, 300), 29);
  // A start without an end runs to the end of the file.
  EXPECT_EQ(ListEntrySeconds(-1, 10500, -1, 300), 290);
}
