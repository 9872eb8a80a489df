#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>

#include "TestSupport.h"
#include "conversion/JobPlanner.h"
#include "cue/CuePage.h"
#include "tags/ID3v2Library.h"
#include "tags/TagTransfer.h"
#include "util/KW_Strings.h"

namespace {

class JobPlanner : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  TPlanSettings settings;
  void SetUp() override {
    settings = testsupport::DefaultPlanSettings();
    settings.StartDir = tmp.path();
    settings.RunId = 77;
  }
  QString P(const QString &name) const { return tmp.path() + QLatin1Char('/') + name; }
  static TJobRow Row(int index, const QString &input) {
    TJobRow r;
    r.RowIndex = index;
    r.Input = input;
    r.InputDir = QFileInfo(input).path();
    return r;
  }
  QList<TJobRow> Rows(std::initializer_list<const char *> names) const {
    QList<TJobRow> rows;
    for (const char *n : names) rows.append(Row(rows.size(), P(QLatin1String(n))));
    return rows;
  }
  static QStringList Names(const TPlan &plan) {
    QStringList names;
    for (const TConversionJob &j : plan.Jobs)
      names.append(j.Skipped() ? QStringLiteral("-") : QFileInfo(j.Output).fileName());
    return names;
  }
};

}  // namespace

// Names, rename numbers and skips are planned in list order against the files that exist.
// A script also takes a name planned for an earlier row as taken, as if it had been written;
// a run leaves such names to the release of each row (the engine).
TEST_F(JobPlanner, NamesArePlannedInListOrder) {
  settings.Naming.bAutoConvert = true;
  settings.Naming.OutFile = QStringLiteral("joined.wav");
  const QList<TJobRow> rows = Rows({"a.ape", "b.ape", "c.ape"});

  struct Case {
    TOverwriteParams policy;
    bool existing;
    QStringList script;
    QStringList run;
  };
  const QString j = QStringLiteral("joined.wav"), j1 = QStringLiteral("joined_001.wav"),
                j2 = QStringLiteral("joined_002.wav"), j3 = QStringLiteral("joined_003.wav"),
                skip = QStringLiteral("-");
  const Case cases[] = {
      {TOverwriteParams::opRename, false, {j, j1, j2}, {j, j, j}},
      {TOverwriteParams::opRename, true, {j1, j2, j3}, {j1, j1, j1}},
      {TOverwriteParams::opSkip, false, {j, skip, skip}, {j, j, j}},
      {TOverwriteParams::opSkip, true, {skip, skip, skip}, {skip, skip, skip}},
      {TOverwriteParams::opOverwrite, false, {j, j, j}, {j, j, j}},
  };
  for (const Case &c : cases) {
    QFile::remove(P(j));
    if (c.existing) testsupport::WriteFile(P(j), "old");
    settings.Policy = c.policy;
    for (const bool script : {true, false}) {
      settings.ForScript = script;
      const TPlan plan = PlanConversionJobs(rows, settings);
      EXPECT_EQ(Names(plan), script ? c.script : c.run) << int(c.policy) << c.existing << script;
      EXPECT_EQ(plan.Jobs.at(2).No, 3);
      // What the policy is applied to when the row is released.
      EXPECT_EQ(plan.Jobs.at(1).PlannedOutput, P(j));
    }
  }
  // Nothing was written by planning.
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Every output path is absolute against the folder the program was started from, before
// any check or run (ffmpeg runs in the program's folder).
TEST_F(JobPlanner, RelativeFoldersStartWhereTheProgramStarted) {
  const QList<TJobRow> rows = {Row(0, QStringLiteral("in/a.ape"))};
  QString folder;
  bool fromCommandLine = false;

  settings.Naming.bOutDirIsInDir = false;
  settings.Naming.edOutDir = QStringLiteral("typed");
  EXPECT_TRUE(OutputFolderNeeded(AbsoluteNaming(settings.Naming, settings.StartDir), folder,
                                 &fromCommandLine));
  EXPECT_EQ(folder, P(QStringLiteral("typed")));
  EXPECT_FALSE(fromCommandLine);
  TPlan plan = PlanConversionJobs(rows, settings);
  EXPECT_EQ(plan.Jobs.at(0).Input, P(QStringLiteral("in/a.ape")));
  EXPECT_EQ(plan.Jobs.at(0).Output, P(QStringLiteral("typed/a.mp3")));

  settings.Naming.bAutoConvert = true;
  settings.Naming.OutDir = QStringLiteral("relout");
  EXPECT_TRUE(OutputFolderNeeded(AbsoluteNaming(settings.Naming, settings.StartDir), folder,
                                 &fromCommandLine));
  EXPECT_EQ(folder, P(QStringLiteral("relout")));
  EXPECT_TRUE(fromCommandLine);
  EXPECT_EQ(PlanConversionJobs(rows, settings).Jobs.at(0).Output,
            P(QStringLiteral("relout/a.mp3")));

  settings.Naming.OutFile = QStringLiteral("sub/x.mp3");
  EXPECT_FALSE(OutputFolderNeeded(AbsoluteNaming(settings.Naming, settings.StartDir), folder));
  plan = PlanConversionJobs(rows, settings);
  EXPECT_EQ(plan.Jobs.at(0).Output, P(QStringLiteral("sub/x.mp3")));
  // The converted file is written beside its final name, and the executed arguments hold
  // only absolute paths.
  EXPECT_EQ(QFileInfo(plan.Jobs.at(0).TempOutput).path(), P(QStringLiteral("sub")));
  for (const QString &a : plan.Jobs.at(0).Args) {
    if (a.contains(QLatin1Char('/'))) {
      EXPECT_TRUE(QDir::isAbsolutePath(a)) << a.toStdString();
    }
  }
}

TEST_F(JobPlanner, JobsCarryWhatRunsAndHowItIsTagged) {
  const QString input = P(QStringLiteral("a b.ape"));
  TPlan plan = PlanConversionJobs({Row(4, input)}, settings);
  ASSERT_EQ(plan.Jobs.size(), 1);
  const TConversionJob &j = plan.Jobs.at(0);
  EXPECT_EQ(j.RowIndex, 4);
  EXPECT_EQ(j.Output, P(QStringLiteral("a b.mp3")));
  EXPECT_EQ(j.TempOutput, P(QStringLiteral(".a b.mp3.77-1.part.mp3")));
  // ffmpeg writes the temporary file; scripts and the command line show the final name.
  EXPECT_EQ(j.Args.last(), j.TempOutput);
  EXPECT_EQ(j.ScriptArgs().last(), j.Output);
  EXPECT_EQ(j.Args.mid(0, j.Args.size() - 1), j.ScriptArgs().mid(0, j.ScriptArgs().size() - 1));
  EXPECT_EQ(j.Tag, TConversionJob::TTag::Ape);
  EXPECT_FALSE(j.AddToPlaylist);
  EXPECT_EQ(j.DurationMs, -1);
  EXPECT_EQ(j.ProgressSeconds, -1);

  // A time range gives the length to expect.
  settings.Controls.TimeStart = true;
  settings.Controls.TimeStartS = 10;
  settings.Controls.TimeEnd = true;
  settings.Controls.TimeEndS = 40;
  plan = PlanConversionJobs({Row(0, input)}, settings);
  EXPECT_EQ(plan.Jobs.at(0).StartMs, 10000);
  EXPECT_EQ(plan.Jobs.at(0).DurationMs, 30000);
  EXPECT_EQ(plan.Jobs.at(0).ProgressSeconds, 30);

  // A CUE track: the seek comes before the input; WAV output is not tagged.
  settings.Controls = testsupport::DefaultPlanSettings().Controls;
  settings.Controls.IsCue = true;
  settings.CueMask = QStringLiteral("<NO>. <TITLE>");
  TJobRow cue = Row(1, P(QStringLiteral("disc.flac")));
  cue.CueCaption = QStringLiteral("2");
  cue.CueSubItems = {QStringLiteral("Song"),         QStringLiteral("Band"),
                     QStringLiteral("00:01:07.493"), QStringLiteral("00:02:00.000"),
                     QStringLiteral("00:00:52.507"), cue.Input};
  cue.CueName.No = QStringLiteral("2");
  cue.CueName.Title = QStringLiteral("Song");
  cue.CueName.AudioFile = cue.Input;
  plan = PlanConversionJobs({cue}, settings);
  const TConversionJob &t = plan.Jobs.at(0);
  EXPECT_EQ(t.Output, P(QStringLiteral("02. Song.mp3")));
  EXPECT_EQ(t.Args.mid(0, 5),
            (QStringList{QStringLiteral("-y"), QStringLiteral("-ss"),
                         QStringLiteral("00:01:07.493"), QStringLiteral("-i"), cue.Input}));
  EXPECT_EQ(t.StartMs, 67493);
  EXPECT_EQ(t.DurationMs, 52507);
  EXPECT_EQ(t.ProgressSeconds, 53);
  EXPECT_EQ(t.Tag, TConversionJob::TTag::Cue);
  EXPECT_TRUE(t.AddToPlaylist);
  settings.Controls.OutputFormat = enc::ofWAV;
  plan = PlanConversionJobs({cue}, settings);
  EXPECT_EQ(plan.Jobs.at(0).Tag, TConversionJob::TTag::None);
  EXPECT_FALSE(plan.Jobs.at(0).AddToPlaylist);
}

TEST_F(JobPlanner, RowsThatCannotRunAndInvalidSettings) {
  QList<TJobRow> rows = Rows({"a.ape", "b.ape", "c.ape"});
  rows[1].FailReason = TJobReason(TReasonCode::InputNotRegular);
  TPlan plan = PlanConversionJobs(rows, settings);
  ASSERT_EQ(plan.Jobs.size(), 3);
  EXPECT_EQ(plan.Jobs.at(1).FailReason, TJobReason(TReasonCode::InputNotRegular));
  EXPECT_TRUE(plan.Jobs.at(1).Args.isEmpty());
  EXPECT_EQ(plan.Jobs.at(1).Output, P(QStringLiteral("b.mp3")));
  EXPECT_FALSE(plan.SettingsError);
  // Such a row is not written to a script either; the numbers keep their gaps.
  QStringList script = ScriptLines(plan, QStringLiteral("/usr/bin/ffmpeg"));
  EXPECT_EQ(script.filter(QStringLiteral("# //////// file ")).size(), 2);
  EXPECT_TRUE(script.join(QLatin1Char('\n')).contains(QStringLiteral("# //////// file 3 ")));

  // An invalid encoder setting ends the plan at the first row that would convert.
  testsupport::WriteFile(P(QStringLiteral("a.mp3")), "old");
  settings.Policy = TOverwriteParams::opSkip;
  settings.Controls.AudioSampling = QStringLiteral("44.1");
  rows[1].FailReason = TJobReason();
  plan = PlanConversionJobs(rows, settings);
  EXPECT_TRUE(plan.SettingsError);
  EXPECT_EQ(plan.ErrorRowIndex, 1);
  ASSERT_EQ(plan.Jobs.size(), 1);
  EXPECT_TRUE(plan.Jobs.at(0).Skipped());
}

// Output names made from CUE texts: no empty names, no control characters, no names too long
// for the folder.
TEST(CueOutputNames, NamesFromTrackTextsAlwaysMakeAFile) {
  TCueOutNameInfo info;
  info.No = QStringLiteral("3");
  info.AudioFile = QStringLiteral("/m/disc.ape");
  const QString mask = QStringLiteral("<TITLE>");
  EXPECT_EQ(GetCueOutFileName(info, mask, QStringLiteral(".mp3"), {}), QStringLiteral("/m/03.mp3"));
  info.Title = QStringLiteral("a") + QChar(0) + QStringLiteral("b\tc") + QChar(0x7F);
  EXPECT_EQ(GetCueOutFileName(info, mask, QStringLiteral(".mp3"), {}),
            QStringLiteral("/m/a_b_c_.mp3"));
  // 300 characters of two bytes each: cut between characters, with room for "_100000".
  info.Title = QString(300, QChar(0x0142));
  const QString name =
      QFileInfo(GetCueOutFileName(info, mask, QStringLiteral(".mp3"), {})).fileName();
  EXPECT_LE(name.toUtf8().size() + 7, MaxFileNameBytes);
  EXPECT_GE(name.toUtf8().size() + 7, MaxFileNameBytes - 1);
  EXPECT_TRUE(name.endsWith(QStringLiteral(".mp3")));
  EXPECT_TRUE(name.chopped(4).toUtf8().size() % 2 == 0);

  // Characters outside the BMP are never split.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xB5");  // 4 bytes, 2 UTF-16 units
  EXPECT_EQ(TruncateUtf8(emoji + emoji, 7), emoji);
  EXPECT_EQ(TruncateUtf8(emoji, 3), QString());
}

namespace {

// A CUE part of `tracks` tracks of the image `image`, named by their number.
TRunPart CuePart(const QString &image, int tracks, int firstRow) {
  TRunPart part;
  part.Cue = true;
  part.SheetFile = QFileInfo(image).path() + QStringLiteral("/disc.cue");
  for (int i = 1; i <= tracks; ++i) {
    TJobRow r;
    r.RowIndex = firstRow + i - 1;
    r.Input = image;
    r.CueTrack = i;
    r.CueCaption = QString::number(i);
    r.CueSubItems = {QStringLiteral("T"),
                     QString(),
                     QStringLiteral("00:00:0%1.000").arg(i - 1),
                     QString(),
                     i < tracks ? QStringLiteral("00:00:01.000") : QString(),
                     image};
    r.CueName.No = r.CueCaption;
    r.CueName.AudioFile = image;
    part.Rows.append(r);
  }
  return part;
}

}  // namespace

// Albums are numbered in list order (a sheet is one, the rows of one folder are one, wherever
// they stand in the list) and album k falls to slice (k mod n) + 1. Every slice plans the whole
// run: the slices together hold every job exactly once, with the names, numbers and arguments
// of the run without slices, even where names of different albums collide.
TEST_F(JobPlanner, SlicesTakeWholeAlbumsAndPlanLikeTheWholeRun) {
  settings.Naming.bAutoConvert = true;
  settings.Naming.OutDir = P(QStringLiteral("out"));  // one folder for all: names collide
  settings.CueMask = QStringLiteral("<NO>");
  testsupport::WriteFile(P(QStringLiteral("out/01.mp3")), "old");
  TRunPart files;
  for (const char *n : {"a/01.ape", "a/02.ape", "b/01.ape", "a/03.ape", "c/01.ape"})
    files.Rows.append(Row(files.Rows.size(), P(QLatin1String(n))));
  TRunPart more;
  more.Rows.append(Row(8, P(QStringLiteral("d/01.ape"))));
  const QList<TRunPart> parts{files, CuePart(P(QStringLiteral("e/disc.wav")), 3, 5), more};

  // The whole list as -PLAN writes it: a name planned for an earlier row counts as taken, as
  // it does in every slice.
  settings.ForScript = true;
  const TPlan whole = PlanConversionJobs(parts, settings);
  ASSERT_EQ(whole.Jobs.size(), 9);
  EXPECT_EQ(whole.TotalJobs, 9);
  QList<int> units;
  QStringList names;
  for (const TConversionJob &j : whole.Jobs) {
    units.append(j.Unit);
    names.append(QFileInfo(j.Output).fileName());
  }
  // a a b a c | sheet e (3 tracks) | d
  EXPECT_EQ(units, (QList<int>{0, 0, 1, 0, 2, 3, 3, 3, 4}));
  EXPECT_EQ(names.join(u' ').toStdString(),
            "01_001.mp3 02.mp3 01_002.mp3 03.mp3 01_003.mp3 01_004.mp3 02_001.mp3 03_001.mp3 "
            "01_005.mp3");

  for (const int n : {1, 2, 3, 7}) {
    SCOPED_TRACE(n);
    QList<int> seen;
    for (int i = 1; i <= n; ++i) {
      settings.SliceIndex = i;
      settings.SliceCount = n;
      const TPlan slice = PlanConversionJobs(parts, settings);
      EXPECT_EQ(slice.TotalJobs, 9);
      for (const TConversionJob &j : slice.Jobs) {
        EXPECT_EQ(j.Unit % n, i - 1);
        const TConversionJob &w = whole.Jobs.at(j.Index);
        EXPECT_EQ(j.Output, w.Output);
        EXPECT_EQ(j.Args, w.Args);
        EXPECT_EQ(j.Fingerprint, w.Fingerprint);
        seen.append(j.Index);
      }
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  }
  // Planning wrote nothing.
  EXPECT_EQ(QDir(P(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("01.mp3")});
}

// "Update": an output that is newer than its source (and its sheet) and carries the fingerprint
// of the settings stays; any other is made again and replaces the old one.
TEST_F(JobPlanner, UpdateKeepsOnlyOutputsThatAreUpToDate) {
  settings.Policy = TOverwriteParams::opUpdate;
  const QString in = P(QStringLiteral("a.ape")), out = P(QStringLiteral("a.mp3"));
  const QDateTime old = QDateTime::currentDateTime().addDays(-2);
  const QDateTime newer = old.addDays(1);
  auto makeOutput = [&](const QString &file, const QString &fingerprint, const QDateTime &when) {
    QFile::remove(file);
    testsupport::WriteFile(file, QByteArray(2000, '\xff'));
    if (!fingerprint.isEmpty()) {
      TID3v2Tag tag;
      tag.SetUserText(SettingsFingerprintDescription(), fingerprint);
      ASSERT_EQ(tag.SaveToFile(file), ID3v2Result::Success);
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
  };
  auto setTime = [](const QString &file, const QDateTime &when) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
  };
  testsupport::WriteFile(in, "source");
  setTime(in, old);
  const QString fingerprint = PlanConversionJobs({Row(0, in)}, settings).Jobs.at(0).Fingerprint;
  ASSERT_EQ(fingerprint.size(), 16);

  const struct {
    const char *what;
    bool exists;
    QString fingerprint;
    QDateTime outputTime;
    bool upToDate;
  } cases[] = {
      {"no output", false, {}, {}, false},
      {"newer, same settings", true, fingerprint, newer, true},
      {"older than the source", true, fingerprint, old.addSecs(-60), false},
      {"newer, other settings", true, QStringLiteral("0000000000000000"), newer, false},
      {"newer, no fingerprint", true, {}, newer, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(out);
    if (c.exists) makeOutput(out, c.fingerprint, c.outputTime);
    const TConversionJob j = PlanConversionJobs({Row(0, in)}, settings).Jobs.at(0);
    EXPECT_EQ(j.UpToDate, c.upToDate);
    EXPECT_EQ(j.Skipped(), c.upToDate);
    EXPECT_EQ(j.Output, out);
    // Made again, it replaces the old output.
    EXPECT_EQ(j.Policy, TOverwriteParams::opOverwrite);
    EXPECT_EQ(j.Exists, c.upToDate ? TOutputExists::Skipped
                        : c.exists ? TOutputExists::Overwritten
                                   : TOutputExists::NotExisting);
  }

  // WAV carries no tag: newer than the source is enough.
  settings.Controls.OutputFormat = enc::ofWAV;
  makeOutput(P(QStringLiteral("a.wav")), {}, newer);
  EXPECT_TRUE(PlanConversionJobs({Row(0, in)}, settings).Jobs.at(0).UpToDate);
  // Other settings give another fingerprint; the paths do not count.
  settings.Controls.OutputFormat = enc::ofMP3;
  settings.Controls.AudioVolume = 150;
  EXPECT_NE(PlanConversionJobs({Row(0, in)}, settings).Jobs.at(0).Fingerprint, fingerprint);
  settings.Controls.AudioVolume = enc::VolumeDefault;
  testsupport::WriteFile(P(QStringLiteral("other/b.ape")), "source");
  EXPECT_EQ(PlanConversionJobs({Row(0, P(QStringLiteral("other/b.ape")))}, settings)
                .Jobs.at(0)
                .Fingerprint,
            fingerprint);

  // A CUE track's output must be newer than the sheet too: an edited sheet makes it again.
  settings.Controls.OutputFormat = enc::ofWAV;
  settings.CueMask = QStringLiteral("<NO>");
  const QString image = P(QStringLiteral("cd/disc.wav"));
  testsupport::WriteFile(image, "image");
  setTime(image, old);
  TRunPart sheet = CuePart(image, 1, 0);
  testsupport::WriteFile(sheet.SheetFile, "sheet");
  setTime(sheet.SheetFile, old);
  makeOutput(P(QStringLiteral("cd/01.wav")), {}, newer);
  EXPECT_TRUE(PlanConversionJobs(QList<TRunPart>{sheet}, settings).Jobs.at(0).UpToDate);
  setTime(sheet.SheetFile, newer.addSecs(60));
  EXPECT_FALSE(PlanConversionJobs(QList<TRunPart>{sheet}, settings).Jobs.at(0).UpToDate);
}
