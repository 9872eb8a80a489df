/*
 * Checks the start-up values of TAppParams, the parsing of command-line arguments over them, and
 * the search for external tools. ParseRunParams stores switches in P and hands files and profiles
 * to the callbacks of a TRunParamsActions. TRecorder supplies those callbacks and notes each call
 * as text, so the tests can compare what was asked for and in which order. Problems arrive through
 * ReportProblem, except for bad values of the job-runner switches, which are collected in
 * P.RunParams.BadSwitches. The byte tests cover DecodeArgument, which turns raw arguments into
 * text without losing a byte.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "settings/PROCS.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"

namespace {

// Records what the command line asked for beyond parameters.
struct TRecorder {
  // One entry per callback, in the order of the calls: a kind and a path, such as
  // "add:/tmp/a.ape", or just "default".
  QStringList calls;
  QStringList problems;  // "file|reason"
  TRunParamsActions Actions() {
    // The lambdas hold a pointer to this recorder, so it must stay in place for as long as the
    // returned actions are used.
    TRunParamsActions a;
    a.SetDefaultEncoderSettings = [this] { calls << QStringLiteral("default"); };
    a.LoadProfile = [this](const QString &f) { calls << QStringLiteral("profile:") + f; };
    a.LoadFileList = [this](const QString &f) { calls << QStringLiteral("list:") + f; };
    a.AddToList = [this](const QString &f) { calls << QStringLiteral("add:") + f; };
    a.OpenCue = [this](const QString &f) { calls << QStringLiteral("cue:") + f; };
    a.ReportProblem = [this](const QString &f, const QString &reason) {
      problems << f + QLatin1Char('|') + reason;
    };
    return a;
  }
};

void MakeExecutable(const QString &path) {
  testsupport::WriteFile(path, "#!/bin/sh\n");
  // Adds the owner's execute bit and leaves the other rights alone, so the file can stand in for a
  // program.
  QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
}

}  // namespace

// Gives each test a temporary folder with a program folder inside, parameters set up for it and an
// empty recorder. Tests with a table call SetUp() again for each case to bring P back to its
// start-up values. That leaves the files in tmp and the entries in rec, so a test that checks rec
// case by case also assigns a new TRecorder.
class RunParamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QDir().mkpath(tmp.path() + QStringLiteral("/app"));  // a program folder exists
    InitAppParams(P, tmp.path() + QStringLiteral("/app"));
    // InitAppParams has to run first, since it fills in ProfilesDir. mkpath succeeds on a folder
    // that exists, so SetUp() can be repeated.
    QDir().mkpath(P.ProfilesDir);
  }
  QString Path(const QString &rel) { return tmp.path() + QLatin1Char('/') + rel; }
  void Parse(const QStringList &args) { ParseRunParams(args, P, rec.Actions()); }

  QTemporaryDir tmp;
  TAppParams P;
  TRecorder rec;
};

TEST_F(RunParamsTest, StartUpValues) {
  const QString app = tmp.path() + QStringLiteral("/app");
  EXPECT_EQ(P.ToolsDir, app + QStringLiteral("/tools"));
  EXPECT_EQ(P.ffmpeg, app + QStringLiteral("/tools/FFmpeg/ffmpeg"));
  // ffplay starts out empty, while ffmpeg and the MediaInfo library get a path although neither
  // file exists yet.
  EXPECT_EQ(P.ffplay, QString());
  EXPECT_EQ(P.MediaInfoDll, app + QStringLiteral("/tools/MediaInfo/libmediainfo.so"));
  EXPECT_EQ(P.IniName, app + QStringLiteral("/Velmora.ini"));
  EXPECT_EQ(P.CueFileMaskFile, app + QStringLiteral("/data/cue_file_mask.txt"));
  EXPECT_EQ(P.LastProfileFile, app + QStringLiteral("/profiles/__Last.ini"));
  EXPECT_EQ(P.ColorProgressDark, 0x00683F2Du);
  EXPECT_EQ(P.ColorError, 0x000000FFu);
  EXPECT_TRUE(P.DragAcceptDirectories);
  EXPECT_FALSE(P.AcceptAllMediaFiles);
  EXPECT_EQ(P.RunParams.Overwrite, TOverwriteParams::opRename);
  // Overwrite is opRename both by default and after -OVERWRITE=RENAME, so this flag is what tells
  // the two apart.
  EXPECT_FALSE(P.RunParams.bOverwriteParams);
  EXPECT_TRUE(P.RunParams.bSaveHtml);
  EXPECT_TRUE(GetPreviewBatFileName().endsWith(QStringLiteral("/korvath_velmora_preview.sh")));
}

TEST_F(RunParamsTest, SwitchTable) {
  // Switch names and words match in any case, blanks around the argument are cut, and a value can
  // be a number or a word: 3 and Update mean the same. A value outside the list, such as
  // -OVERWRITE=4, must leave both the setting and its given flag as they were. A bare -silent
  // means 1.
  const struct {
    const char *arg;
    TOverwriteParams overwrite;
    bool overwriteGiven;
    int silent;
  } cases[] = {
      {"-OVERWRITE=0", TOverwriteParams::opRename, true, 0},
      {"-overwrite=false", TOverwriteParams::opRename, true, 0},
      {"-Overwrite=Rename", TOverwriteParams::opRename, true, 0},
      {"-OVERWRITE=1", TOverwriteParams::opOverwrite, true, 0},
      {"-overwrite=TRUE", TOverwriteParams::opOverwrite, true, 0},
      {"-OVERWRITE=overwrite", TOverwriteParams::opOverwrite, true, 0},
      {"-OVERWRITE=2", TOverwriteParams::opSkip, true, 0},
      {" -overwrite=skip ", TOverwriteParams::opSkip, true, 0},
      {"-OVERWRITE=3", TOverwriteParams::opUpdate, true, 0},
      {"-overwrite=Update", TOverwriteParams::opUpdate, true, 0},
      {"-OVERWRITE=4", TOverwriteParams::opRename, false, 0},
      {"-silent", TOverwriteParams::opRename, false, 1},
      {"-SILENT=1", TOverwriteParams::opRename, false, 1},
      {"-Silent=True", TOverwriteParams::opRename, false, 1},
      {"-SILENT=2", TOverwriteParams::opRename, false, 2},
      {"-silent=noerrors", TOverwriteParams::opRename, false, 2},
      {"-SILENT=7", TOverwriteParams::opRename, false, 0},
  };
  for (const auto &c : cases) {
    SetUp();
    Parse({QLatin1String(c.arg)});
    EXPECT_EQ(P.RunParams.Overwrite, c.overwrite) << c.arg;
    EXPECT_EQ(P.RunParams.bOverwriteParams, c.overwriteGiven) << c.arg;
    EXPECT_EQ(P.RunParams.Silent, c.silent) << c.arg;
  }
  SetUp();
  // The later switch wins, so 0 undoes the 2 before it.
  Parse({QStringLiteral("-SILENT=2"), QStringLiteral("-silent=0")});
  EXPECT_EQ(P.RunParams.Silent, 0);
  // The recorder is not renewed in the loop, so this covers the whole table.
  EXPECT_TRUE(rec.calls.isEmpty());
}

// -VERIFY and its values: ON, OFF, AR and STOP, as a list; AR and STOP turn the proof on,
// OFF turns everything off; a word it does not know is reported and changes nothing.
TEST_F(RunParamsTest, VerifySwitch) {
  // -1 means that no -VERIFY was given, which is not the same as 0, switched off. Switches add up
  // from left to right: a bare -VERIFY after STOP keeps the stop flag, while 0 after AR,STOP
  // clears both flags. LOUD comes after AR to show that it leaves what AR had set.
  const struct {
    QStringList args;
    int verify;
    bool ar, stop, reported;
  } cases[] = {
      {{}, -1, false, false, false},
      {{QStringLiteral("-VERIFY")}, 1, false, false, false},
      {{QStringLiteral("-verify=off")}, 0, false, false, false},
      {{QStringLiteral("-VERIFY=AR")}, 1, true, false, false},
      {{QStringLiteral("-Verify=\"ar, stop\"")}, 1, true, true, false},
      {{QStringLiteral("-VERIFY=AR,STOP"), QStringLiteral("-VERIFY=0")}, 0, false, false, false},
      {{QStringLiteral("-VERIFY=STOP"), QStringLiteral("-VERIFY")}, 1, false, true, false},
      {{QStringLiteral("-VERIFY=AR"), QStringLiteral("-VERIFY=LOUD")}, 1, true, false, true},
  };
  for (const auto &c : cases) {
    SetUp();
    rec = TRecorder();
    Parse(c.args);
    const QString what = c.args.join(u' ');
    EXPECT_EQ(P.RunParams.Verify, c.verify) << what.toStdString();
    EXPECT_EQ(P.RunParams.bVerifyAccurateRip, c.ar) << what.toStdString();
    EXPECT_EQ(P.RunParams.bVerifyStop, c.stop) << what.toStdString();
    EXPECT_EQ(rec.problems.size(), c.reported ? 1 : 0) << what.toStdString();
  }
}

// The switches of job runners: a value that cannot be used is noted with its reason, so the run
// does not start and do other work than was asked for.
TEST_F(RunParamsTest, RunnerSwitches) {
  // The expected reasons come from the program's own string table, so the test does not depend on
  // their wording.
  const TMainModuleStrings &M = CurrentAppStrings().Main;
  // An empty badReason marks an accepted switch. PARALLEL goes up to 64, and 0 or auto give the
  // same value as no switch. SLICE needs an index from 1 up to the count, so 4/4 passes and 5/4
  // does not. -PLAN= is reported for its missing file name, yet bPlan is still set.
  const struct {
    const char *arg;
    int parallel, sliceIndex, sliceCount;
    bool plan;
    const char *planFile, *reportFile;
    QString badReason;
  } cases[] = {
      {"-PARALLEL=4", 4, 0, 0, false, "", "", {}},
      {"-parallel=64", 64, 0, 0, false, "", "", {}},
      {"-PARALLEL=auto", 0, 0, 0, false, "", "", {}},
      {"-PARALLEL=0", 0, 0, 0, false, "", "", {}},
      {"-PARALLEL=65", 0, 0, 0, false, "", "", M.SwitchParallelValue},
      {"-PARALLEL=1.5", 0, 0, 0, false, "", "", M.SwitchParallelValue},
      {"-PARALLEL=", 0, 0, 0, false, "", "", M.SwitchParallelValue},
      {"-SLICE=2/4", 0, 2, 4, false, "", "", {}},
      {"-slice=\"1 / 1\"", 0, 1, 1, false, "", "", {}},
      {"-SLICE=4/4", 0, 4, 4, false, "", "", {}},
      {"-SLICE=5/4", 0, 0, 0, false, "", "", M.SwitchSliceValue},
      {"-SLICE=0/4", 0, 0, 0, false, "", "", M.SwitchSliceValue},
      {"-SLICE=1/0", 0, 0, 0, false, "", "", M.SwitchSliceValue},
      {"-SLICE=2", 0, 0, 0, false, "", "", M.SwitchSliceValue},
      {"-SLICE=a/b", 0, 0, 0, false, "", "", M.SwitchSliceValue},
      {"-PLAN", 0, 0, 0, true, "", "", {}},
      {"-Plan=/tmp/My Plan.jsonl", 0, 0, 0, true, "/tmp/My Plan.jsonl", "", {}},
      {"-PLAN=", 0, 0, 0, true, "", "", M.SwitchFileValue},
      {"-REPORT=-", 0, 0, 0, false, "", "-", {}},
      {"-report=\"out/r.jsonl\"", 0, 0, 0, false, "", "out/r.jsonl", {}},
      {"-REPORT=", 0, 0, 0, false, "", "", M.SwitchFileValue},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.arg);
    SetUp();
    rec = TRecorder();
    Parse({QString::fromUtf8(c.arg)});
    const TRunParams &R = P.RunParams;
    EXPECT_EQ(R.Parallel, c.parallel);
    EXPECT_EQ(R.SliceIndex, c.sliceIndex);
    EXPECT_EQ(R.SliceCount, c.sliceCount);
    EXPECT_EQ(R.bPlan, c.plan);
    EXPECT_EQ(R.PlanFile, QString::fromUtf8(c.planFile));
    EXPECT_EQ(R.ReportFile, QString::fromUtf8(c.reportFile));
    // An entry in BadSwitches is the trimmed argument in quotes, a colon and the reason.
    if (c.badReason.isEmpty())
      EXPECT_TRUE(R.BadSwitches.isEmpty()) << R.BadSwitches.join(u'|').toStdString();
    else
      EXPECT_EQ(R.BadSwitches,
                QStringList{QStringLiteral("\"%1\": ").arg(QString::fromUtf8(c.arg).trimmed()) +
                            c.badReason});
    // None of them is a file to add or a problem with one.
    EXPECT_TRUE(rec.calls.isEmpty());
    EXPECT_TRUE(rec.problems.isEmpty());
  }
  // WantsPlan needs the argument list alone, not P. It finds the switch at a later position, in
  // lower case and with blanks around it, but compares the whole name, so -PLANS does not count.
  EXPECT_TRUE(WantsPlan({QStringLiteral("a.ape"), QStringLiteral(" -plan=x ")}));
  EXPECT_FALSE(WantsPlan({QStringLiteral("-PLANS"), QStringLiteral("-REPORT=-")}));
}

TEST_F(RunParamsTest, FlagsAndValuesKeepTheirCaseAndLoseQuotes) {
  // Quotes go even from the middle of a name, and so does the slash at the end of a folder, while
  // the case of the letters stays. The empty argument must have no effect, not even a report.
  Parse({QStringLiteral("-autoconvert"), QStringLiteral("-AutoClose"),
         QStringLiteral("-outdir=\"/Some Dir/Out/\""), QStringLiteral("-OUTFILE=My \"Song\".mp3"),
         QStringLiteral("-UNKNOWN=1"), QStringLiteral("")});
  EXPECT_TRUE(P.RunParams.bAutoConvert);
  EXPECT_TRUE(P.RunParams.bAutoClose);
  EXPECT_EQ(P.RunParams.OutDir, QStringLiteral("/Some Dir/Out"));
  EXPECT_EQ(P.RunParams.OutFile, QStringLiteral("My Song.mp3"));
  // An unknown switch names no file: it changes nothing and is reported.
  EXPECT_TRUE(rec.calls.isEmpty());
  EXPECT_EQ(rec.problems,
            QStringList{QStringLiteral("-UNKNOWN=1|") + CurrentAppStrings().Main.UnknownSwitch});
}

// A known switch in a form it does not take is reported with the form it expects.
TEST_F(RunParamsTest, SwitchesInAWrongFormSayWhatTheyExpect) {
  const TMainModuleStrings &M = CurrentAppStrings().Main;
  // The report repeats the argument as typed, but the reason names a known switch in capitals.
  // -CUEX must be unknown and not be taken for -CUE with something behind it.
  const struct {
    const char *arg;
    QString reason;
  } cases[] = {
      {"-CUE=sheet.cue", FormatLangStr(M.SwitchTakesNoValue, QStringLiteral("-CUE"))},
      {"-autoclose=1", FormatLangStr(M.SwitchTakesNoValue, QStringLiteral("-AUTOCLOSE"))},
      {"-OutDir",
       FormatLangStr(M.SwitchNeedsValue, QStringLiteral("-OUTDIR"), QStringLiteral("-OUTDIR"))},
      {"-OVERWRITE=4", FormatLangStr(M.SwitchValues, QStringLiteral("-OVERWRITE"),
                                     QStringLiteral("RENAME, OVERWRITE, SKIP, UPDATE, 0, 1, 2, 3"))},
      {"-SILENT=7",
       FormatLangStr(M.SwitchValues, QStringLiteral("-SILENT"), QStringLiteral("0, 1, 2"))},
      {"-CUEX", M.UnknownSwitch},
  };
  for (const auto &c : cases) {
    SetUp();
    rec = TRecorder();
    Parse({QLatin1String(c.arg)});
    EXPECT_EQ(rec.problems, QStringList{QLatin1String(c.arg) + QLatin1Char('|') + c.reason})
        << c.arg;
    EXPECT_TRUE(rec.calls.isEmpty()) << c.arg;
    // Matters for -autoclose=1, which must not be reported and carried out all the same.
    EXPECT_FALSE(P.RunParams.bAutoClose) << c.arg;
  }
}

TEST_F(RunParamsTest, ToolsFolderWithTrailingSlashTakesOnlyToolsThatExist) {
  // ffmpeg is the one tool in the new folder; ffplay and the MediaInfo library are left out to
  // show that their paths stay as they were.
  MakeExecutable(Path(QStringLiteral("mytools/FFmpeg/ffmpeg")));
  const TAppParams before = P;
  Parse({QStringLiteral("-TOOLS=") + Path(QStringLiteral("mytools/"))});
  EXPECT_EQ(P.ToolsDir, Path(QStringLiteral("mytools")));
  EXPECT_EQ(P.ffmpeg, Path(QStringLiteral("mytools/FFmpeg/ffmpeg")));
  EXPECT_EQ(P.ffplay, before.ffplay);
  EXPECT_EQ(P.MediaInfoDll, before.MediaInfoDll);

  SetUp();
  Parse({QStringLiteral("-tools=") + Path(QStringLiteral("nowhere"))});
  EXPECT_EQ(P.ToolsDir, before.ToolsDir);
  EXPECT_EQ(P.ffmpeg, before.ffmpeg);
}

TEST_F(RunParamsTest, ToolSwitchesNeedExistingFiles) {
  MakeExecutable(Path(QStringLiteral("bin/ffplay")));
  // Three outcomes in one call: an existing file is taken with its quotes removed, while a missing
  // file and a folder are refused and the start-up paths stay.
  Parse({QStringLiteral("-FFPLAY=\"") + Path(QStringLiteral("bin/ffplay")) + QLatin1Char('"'),
         QStringLiteral("-ffmpeg=") + Path(QStringLiteral("bin/none")),
         QStringLiteral("-MediaInfo=") + Path(QStringLiteral("bin"))});
  EXPECT_EQ(P.ffplay, Path(QStringLiteral("bin/ffplay")));
  EXPECT_TRUE(P.ffmpeg.endsWith(QStringLiteral("/tools/FFmpeg/ffmpeg")));
  EXPECT_TRUE(P.MediaInfoDll.endsWith(QStringLiteral("/tools/MediaInfo/libmediainfo.so")));
}

TEST_F(RunParamsTest, ProfileLookup) {
  testsupport::WriteFile(P.ProfilesDir + QStringLiteral("/Radio.ini"), "[x]\n");
  testsupport::WriteFile(Path(QStringLiteral("elsewhere/My.INI")), "[x]\n");
  // A bare name is looked up in ProfilesDir with .ini added, and a full path is used as given. The
  // last argument names Radio in another folder and must not fall back to the Radio.ini in
  // ProfilesDir.
  Parse({QStringLiteral("-PROFILE=Radio"), QStringLiteral("-profile=default"),
         QStringLiteral("-PROFILE=") + Path(QStringLiteral("elsewhere/My.INI")),
         QStringLiteral("-PROFILE=Missing"),
         QStringLiteral("-PROFILE=") + Path(QStringLiteral("elsewhere/Radio"))});
  EXPECT_EQ(rec.calls,
            (QStringList{QStringLiteral("profile:") + P.ProfilesDir + QStringLiteral("/Radio.ini"),
                         QStringLiteral("default"),
                         QStringLiteral("profile:") + Path(QStringLiteral("elsewhere/My.INI"))}));
}

TEST_F(RunParamsTest, FileArgumentsGoToTheListOrLoadAsFileListOrOpenAsSheet) {
  // The content is the same in all three files, so their kind can only come from the suffix, which
  // matches in any case.
  testsupport::WriteFile(Path(QStringLiteral("a.ape")), "x");
  testsupport::WriteFile(Path(QStringLiteral("b.LsT")), "x");
  testsupport::WriteFile(Path(QStringLiteral("c.Cue")), "x");
  Parse({Path(QStringLiteral("a.ape")), Path(QStringLiteral("b.LsT")),
         Path(QStringLiteral("c.Cue"))});
  EXPECT_EQ(rec.calls, (QStringList{QStringLiteral("add:") + Path(QStringLiteral("a.ape")),
                                    QStringLiteral("list:") + Path(QStringLiteral("b.LsT")),
                                    QStringLiteral("cue:") + Path(QStringLiteral("c.Cue"))}));
  EXPECT_TRUE(rec.problems.isEmpty());
}

TEST_F(RunParamsTest, NamedFilesThatCannotBeUsedAreReportedNotDropped) {
  const TMainModuleStrings &M = CurrentAppStrings().Main;
  testsupport::WriteFile(Path(QStringLiteral("a.ape")), "x");
  testsupport::WriteFile(Path(QStringLiteral("song.flac")), "x");
  // A folder with an audio suffix, which the name alone would not give away.
  QDir().mkpath(Path(QStringLiteral("x.ape")));
  // Opening a named pipe for reading can block until something opens it for writing, so it has to
  // be refused by its type; WasOpened below confirms that it was not opened.
  testsupport::TWatchedFifo fifo(Path(QStringLiteral("pipe.cue")));
  ASSERT_TRUE(fifo.Ok());
  // 0xDCE9 is how DecodeArgument keeps a byte 0xE9 that is not part of valid UTF-8.
  const QString notUtf8 = Path(QStringLiteral("caf")) + QChar(0xDCE9) + QStringLiteral(".ape");
  // a.ape comes last to show that the refused arguments before it do not end the parsing.
  Parse({Path(QStringLiteral("missing.ape")), Path(QStringLiteral("x.ape")),
         Path(QStringLiteral("pipe.cue")), Path(QStringLiteral("song.flac")), notUtf8,
         QStringLiteral("-OUTDIR=/out/") + QChar(0xDC81), Path(QStringLiteral("a.ape"))});
  EXPECT_EQ(rec.calls, QStringList{QStringLiteral("add:") + Path(QStringLiteral("a.ape"))});
  EXPECT_EQ(rec.problems,
            (QStringList{Path(QStringLiteral("missing.ape")) + QLatin1Char('|') + M.FileNotFound,
                         Path(QStringLiteral("x.ape")) + QLatin1Char('|') + M.FileIsFolder,
                         Path(QStringLiteral("pipe.cue")) + QLatin1Char('|') + M.FileNotRegular,
                         Path(QStringLiteral("song.flac")) + QLatin1Char('|') + M.FileNotAccepted,
                         notUtf8 + QLatin1Char('|') + M.FileNameNotUtf8,
                         QStringLiteral("-OUTDIR=/out/") + QChar(0xDC81) + QLatin1Char('|') +
                             M.FileNameNotUtf8}));
  EXPECT_EQ(P.RunParams.OutDir, QString());
  EXPECT_FALSE(fifo.WasOpened());

  // With every media type accepted the FLAC file is added.
  SetUp();
  // song.flac is still in tmp; just the parameters and the record start afresh.
  rec = TRecorder();
  P.AcceptAllMediaFiles = true;
  Parse({Path(QStringLiteral("song.flac"))});
  EXPECT_EQ(rec.calls, QStringList{QStringLiteral("add:") + Path(QStringLiteral("song.flac"))});
}

namespace {
// The bytes an argument decoded by DecodeArgument came from.
QByteArray BytesOf(const QString &arg) {
  // Surrogate pairs and ordinary characters become UTF-8 again, and a lone unit from 0xDC80 to
  // 0xDCFF becomes the single byte it stands for: 0xDCE9 gives 0xE9.
  QByteArray out;
  for (qsizetype i = 0; i < arg.size(); ++i) {
    const QChar c = arg.at(i);
    // Pairs must be tested first. U+10080 is the units 0xD800 0xDC80, and its second unit taken
    // alone would be read as an escaped byte 0x80.
    if (c.isHighSurrogate() && i + 1 < arg.size() && arg.at(i + 1).isLowSurrogate()) {
      out += arg.mid(i, 2).toUtf8();
      ++i;
    } else if (c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF) {
      out += static_cast<char>(c.unicode() - 0xDC00);
    } else {
      out += QString(c).toUtf8();
    }
  }
  return out;
}
}  // namespace

TEST(CommandLineBytes, ArgumentsKeepEveryByte) {
  const struct {
    QByteArray bytes;
    QString expected;
  } cases[] = {
      {"-AUTOCONVERT", QStringLiteral("-AUTOCONVERT")},
      {"/m/Zaż\xc3\xb3\xc5\x82\xc4\x87.ape", QStringLiteral("/m/Zażółć.ape")},
      {"/m/\xf0\x9f\x8e\xb5.ape", QStringLiteral("/m/\U0001F3B5.ape")},
      // U+10080 ends in the same code unit as an escaped byte 0x80 would.
      {"\xf0\x90\x82\x80", QStringLiteral("\U00010080")},
      {"/m/\xe9t\xe9.ape", QStringLiteral("/m/") + QChar(0xDCE9) + QLatin1Char('t') +
                               QChar(0xDCE9) + QStringLiteral(".ape")},
      // An overlong "/", an encoded surrogate, a cut sequence: each byte kept alone.
      {"\xc0\xaf", QString(QChar(0xDCC0)) + QChar(0xDCAF)},
      {"\xed\xa0\x80", QString(QChar(0xDCED)) + QChar(0xDCA0) + QChar(0xDC80)},
      {"a\xc3", QStringLiteral("a") + QChar(0xDCC3)},
  };
  for (const auto &c : cases) {
    const QString decoded = DecodeArgument(c.bytes);
    EXPECT_EQ(decoded, c.expected) << c.bytes.toHex().constData();
    EXPECT_EQ(BytesOf(decoded), c.bytes) << c.bytes.toHex().constData();
  }
  // Any bytes come back unchanged (a fixed pseudo-random sample; NUL cannot be in argv).
  quint32 seed = 12345;
  for (int n = 0; n < 5000; ++n) {
    QByteArray bytes;
    for (int len = 1 + n % 9; len > 0; --len) {
      seed = seed * 1103515245u + 12345u;
      // Uses the upper bits, as the low bits of this kind of generator repeat quickly. The
      // remainder of 255 plus 1 lies between 1 and 255, so no NUL is made.
      bytes += static_cast<char>(1 + (seed >> 16) % 255);
    }
    EXPECT_EQ(BytesOf(DecodeArgument(bytes)), bytes) << bytes.toHex().constData();
  }
}

TEST(CommandLineBytes, HelpAndVersionRequests) {
  // A request is also found behind a file name, and in any case; ordinary switches and files give
  // None.
  EXPECT_EQ(InfoRequestOf({QStringLiteral("a.ape"), QStringLiteral("--help")}), TInfoRequest::Help);
  EXPECT_EQ(InfoRequestOf({QStringLiteral("-?")}), TInfoRequest::Help);
  EXPECT_EQ(InfoRequestOf({QStringLiteral("--VERSION")}), TInfoRequest::Version);
  EXPECT_EQ(InfoRequestOf({QStringLiteral("-AUTOCONVERT"), QStringLiteral("a.ape")}),
            TInfoRequest::None);
}

// -CUE, before or after the files: audio files open on the CUE page as images that carry
// their sheet; file lists still load.
TEST_F(RunParamsTest, CueSwitchOpensAudioFilesAsImagesWithTheirSheet) {
  testsupport::WriteFile(Path(QStringLiteral("a.ape")), "x");
  testsupport::WriteFile(Path(QStringLiteral("b.lst")), "x");
  testsupport::WriteFile(Path(QStringLiteral("c.flac")), "x");
  // -cue stands after a.ape and still applies to it, so the switch has to be known before the
  // first file is handed on. c.flac is accepted although AcceptAllMediaFiles is off; without -CUE
  // a FLAC file is refused in that state.
  Parse({Path(QStringLiteral("a.ape")), Path(QStringLiteral("b.lst")), QStringLiteral("-cue"),
         Path(QStringLiteral("c.flac"))});
  EXPECT_EQ(rec.calls, (QStringList{QStringLiteral("cue:") + Path(QStringLiteral("a.ape")),
                                    QStringLiteral("list:") + Path(QStringLiteral("b.lst")),
                                    QStringLiteral("cue:") + Path(QStringLiteral("c.flac"))}));
}

TEST_F(RunParamsTest, UnattendedRunArguments) {
  testsupport::WriteFile(Path(QStringLiteral("a.ape")), "x");
  Parse({QStringLiteral("-OVERWRITE=SKIP"), QStringLiteral("-SILENT"),
         QStringLiteral("-AUTOCONVERT"), QStringLiteral("-AUTOCLOSE"),
         Path(QStringLiteral("a.ape"))});
  EXPECT_EQ(P.RunParams.Overwrite, TOverwriteParams::opSkip);
  EXPECT_TRUE(P.RunParams.bOverwriteParams);
  EXPECT_EQ(P.RunParams.Silent, 1);
  EXPECT_TRUE(P.RunParams.bAutoConvert && P.RunParams.bAutoClose);
  // The one call is for a.ape; the switches lead to none.
  EXPECT_EQ(rec.calls.size(), 1);
}

TEST_F(RunParamsTest, ToolLookupOrder) {
  // 1. the configured path, made absolute against the current folder
  MakeExecutable(Path(QStringLiteral("cfg/ffmpeg")));
  {
    testsupport::TCurrentDirGuard cwd;
    QDir::setCurrent(tmp.path());
    P.ffmpeg = QStringLiteral("cfg/ffmpeg");
    EXPECT_EQ(GetFFmpegExe(P), Path(QStringLiteral("cfg/ffmpeg")));
  }

  // 2. the tools folder
  MakeExecutable(P.ToolsDir + QStringLiteral("/FFmpeg/ffmpeg"));
  P.ffmpeg = QStringLiteral("tools/FFmpeg/ffmpeg");  // relative fallback of the settings load
  EXPECT_EQ(GetFFmpegExe(P), P.ToolsDir + QStringLiteral("/FFmpeg/ffmpeg"));

  // 3. PATH, then nothing
  P.ffplay.clear();
  testsupport::TEnvGuard path("PATH");
  const QString onPath = Path(QStringLiteral("pathbin/ffplay"));
  MakeExecutable(onPath);
  // Replaces the whole PATH, so an ffplay installed on the machine cannot be found.
  qputenv("PATH", QFile::encodeName(Path(QStringLiteral("pathbin"))));
  EXPECT_EQ(GetFFplayExe(P), onPath);
  // PATH still has its ffplay, so this shows that the tools folder goes first.
  MakeExecutable(P.ToolsDir + QStringLiteral("/FFmpeg/ffplay"));
  EXPECT_EQ(GetFFplayExe(P), P.ToolsDir + QStringLiteral("/FFmpeg/ffplay"));
  QFile::remove(P.ToolsDir + QStringLiteral("/FFmpeg/ffplay"));
  // With the tool gone and PATH naming a folder that was not created, the result is an empty
  // string.
  qputenv("PATH", QFile::encodeName(Path(QStringLiteral("empty"))));
  EXPECT_EQ(GetFFplayExe(P), QString());
}
