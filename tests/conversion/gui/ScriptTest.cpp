#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTreeWidget>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "app/gui/Main.h"
#include "cue/CueTrackModel.h"
#include "process/gui/Progress.h"
#include "settings/AppParams.h"

// Script mode: the checked rows with the decisions of a conversion, written as a shell script
// instead of converted.
class ScriptTest : public TMainWindowFixture {
 protected:
  // A name that a shell would take apart or run if it were not quoted.
  const QString tricky = QStringLiteral("it's \"q\" $HOME `touch bq` $(touch dollar) & x;y  z.ape");

  // The same inputs in `dir`: three rows, the second one's output already there.
  void MakeInputs(const QString &dir) {
    ASSERT_TRUE(testsupport::MakeSine(dir + QStringLiteral("/plain.ape"), 1.0,
                                      {QStringLiteral("-f"), QStringLiteral("wav")}));
    ASSERT_TRUE(testsupport::MakeSine(dir + QStringLiteral("/kept.ape"), 1.2,
                                      {QStringLiteral("-f"), QStringLiteral("wav")}));
    ASSERT_TRUE(testsupport::MakeSine(dir + QLatin1Char('/') + tricky, 1.5,
                                      {QStringLiteral("-f"), QStringLiteral("wav")}));
    testsupport::WriteFile(dir + QStringLiteral("/kept.mp3"), "old output");
  }
  void ListInputs(const QString &dir) {
    M->lv->clear();
    for (const QString &name : {QStringLiteral("plain.ape"), QStringLiteral("kept.ape"), tricky})
      M->AddToList(dir + QLatin1Char('/') + name);
    ASSERT_EQ(M->lv->topLevelItemCount(), 3);
  }
  // Runs a script with sh in its own folder, without a terminal (standard input at its end),
  // and returns what it printed; `exitCode` takes its exit status. ffmpeg's own exit codes do
  // not end a script: it ends with status 0 when it ran to its end, and waits for Enter only
  // when a terminal is there to press it.
  QString RunScript(const QString &script, int *exitCode = nullptr) {
    QProcess sh;
    sh.setWorkingDirectory(QFileInfo(script).path());
    sh.setStandardInputFile(QProcess::nullDevice());
    sh.setProcessChannelMode(QProcess::MergedChannels);
    sh.start(QStringLiteral("/bin/sh"), {script});
    sh.waitForFinished(120000);
    if (exitCode) *exitCode = sh.exitStatus() == QProcess::NormalExit ? sh.exitCode() : -1;
    return QString::fromUtf8(sh.readAll());
  }
  // The decoded samples of an audio file.
  QByteArray Pcm(const QString &file) {
    const QString raw = P(QStringLiteral("decoded.raw"));
    QFile::remove(raw);
    EXPECT_EQ(testsupport::RunFFmpeg(
                  {QStringLiteral("-i"), file, QStringLiteral("-f"), QStringLiteral("s16le"), raw}),
              0)
        << file.toStdString();
    return testsupport::ReadFile(raw);
  }
  // The files of a folder, sorted.
  static QStringList Files(const QString &dir) {
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
  }
};

TEST_F(ScriptTest, SavedScriptMakesTheFilesOfAConversionAndRunsNothingButFFmpeg) {
  const QString a = P(QStringLiteral("script")), b = P(QStringLiteral("convert"));
  MakeInputs(a);
  MakeInputs(b);
  // The script names this ffmpeg; it notes every call and runs the real one.
  const QString calls = P(QStringLiteral("calls.json"));
  AppParams.ffmpeg = testsupport::StandInFFmpeg(
      tmp.path(), QStringLiteral("noting-ffmpeg"),
      QStringLiteral("import json\nopen('") + calls +
          QStringLiteral(
              "', 'a').write(json.dumps(args) + '\\n')\nos.execv(ffmpeg, [ffmpeg] + args)"));

  ListInputs(a);
  M->cbOutputExists->setCurrentIndex(2);     // skip
  M->cbAfterConversion->setCurrentIndex(1);  // close the program: not after a script
  const QString script = a + QStringLiteral("/run.sh");
  dialogs->saveAnswer = script;
  M->actSaveBAT->trigger();

  // Saving runs nothing: the folder holds the inputs, the old output and the script.
  QStringList expected{QStringLiteral("kept.ape"), QStringLiteral("kept.mp3"),
                       QStringLiteral("plain.ape"), QStringLiteral("run.sh"), tricky};
  expected.sort();
  EXPECT_EQ(Files(a), expected);
  EXPECT_FALSE(QFileInfo::exists(calls));
  EXPECT_FALSE(M->bProgramEndRequested);
  EXPECT_FALSE(FormProgress->isVisible());
  EXPECT_EQ(M->lv->topLevelItem(0)->text(lvcStatus), QStringLiteral("Ready"));
  EXPECT_TRUE(dialogs->messages.isEmpty())
      << dialogs->messages.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(QFileInfo(script).isExecutable());
  const QString text = QString::fromUtf8(testsupport::ReadFile(script));
  EXPECT_TRUE(text.startsWith(QStringLiteral("#!/bin/sh\nffmpeg='")));
  EXPECT_FALSE(text.contains(QLatin1Char('\r')));
  // The skipped row leaves a gap in the numbers.
  EXPECT_TRUE(text.contains(QStringLiteral("\n# //////// file 1 ///")));
  EXPECT_FALSE(text.contains(QStringLiteral("# //////// file 2 ")));
  EXPECT_TRUE(text.contains(QStringLiteral("\n# //////// file 3 ///")));
  EXPECT_TRUE(text.endsWith(QStringLiteral(
      "\n\nif [ -t 0 ]; then printf 'Press Enter to continue . . . '; read -r _; fi\n")));

  int status = -1;
  const QString output = RunScript(script, &status);
  EXPECT_EQ(status, 0) << output.right(1500).toStdString();
  EXPECT_FALSE(output.contains(QStringLiteral("Press Enter")));
  // Two ffmpeg runs, each input reached ffmpeg as one argument, unchanged.
  const QList<QByteArray> noted = testsupport::ReadFile(calls).trimmed().split('\n');
  ASSERT_EQ(noted.size(), 2) << testsupport::ReadFile(calls).toStdString();
  const QJsonArray second = QJsonDocument::fromJson(noted.at(1)).array();
  EXPECT_TRUE(second.contains(QJsonValue(a + QLatin1Char('/') + tricky)));
  EXPECT_TRUE(second.contains(QJsonValue(a + QStringLiteral("/it's \"q\" $HOME `touch bq` "
                                                            "$(touch dollar) & x;y  z.mp3"))));
  // Nothing but ffmpeg ran: no file made by the commands inside the name.
  for (QDirIterator it(tmp.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    const QString name = QFileInfo(it.next()).fileName();
    EXPECT_NE(name, QStringLiteral("bq"));
    EXPECT_NE(name, QStringLiteral("dollar"));
  }
  QFile::remove(script);

  // The same list converted in the other folder makes the same files with the same audio.
  QFile::remove(calls);
  ListInputs(b);
  M->cbAfterConversion->setCurrentIndex(0);
  M->actConvert->trigger();
  EXPECT_EQ(M->lv->topLevelItem(1)->text(lvcStatus), QStringLiteral("Skipped"));
  EXPECT_EQ(Files(a), Files(b));
  for (const QString &name : Files(b)) {
    if (!name.endsWith(QLatin1String(".mp3")) || name == QLatin1String("kept.mp3")) continue;
    EXPECT_EQ(Pcm(a + QLatin1Char('/') + name), Pcm(b + QLatin1Char('/') + name))
        << name.toStdString();
    EXPECT_GE(Pcm(a + QLatin1Char('/') + name).size(), 44100 * 4);  // a second or more
  }
  EXPECT_EQ(testsupport::ReadFile(a + QStringLiteral("/kept.mp3")), QByteArray("old output"));
}

TEST_F(ScriptTest, RenamedOutputsAndCueTracksAsAConversionWouldNameThem) {
  ASSERT_TRUE(testsupport::MakeSine(P(QStringLiteral("a.ape")), 1.0,
                                    {QStringLiteral("-f"), QStringLiteral("wav")}));
  testsupport::WriteFile(P(QStringLiteral("a.mp3")), "old");
  testsupport::WriteFile(P(QStringLiteral("a_001.mp3")), "old");
  M->AddToList(P(QStringLiteral("a.ape")));
  M->cbOutputExists->setCurrentIndex(0);  // rename
  dialogs->saveAnswer = P(QStringLiteral("list.sh"));
  M->actSaveBAT->trigger();
  EXPECT_TRUE(
      QString::fromUtf8(testsupport::ReadFile(P(QStringLiteral("list.sh"))))
          .contains(QLatin1Char('\'') + P(QStringLiteral("a_002.mp3")) + QLatin1Char('\'')));

  // CUE page: one block per track with its start and length, and no playlist.
  M->CueTracks->SetTracks(
      {TestCueTrack(QStringLiteral("1"), QStringLiteral("Intro"), QStringLiteral("Band"),
                    QStringLiteral("00:00:00.000"), QStringLiteral("00:00:00.500"),
                    QStringLiteral("00:00:00.500"), P(QStringLiteral("a.ape"))),
       TestCueTrack(QStringLiteral("2"), QStringLiteral("Song"), QStringLiteral("Band"),
                    QStringLiteral("00:00:00.500"), QString(), QString(),
                    P(QStringLiteral("a.ape")))});
  M->pcMain->setCurrentWidget(M->tsCUE);
  M->chCueSaveM3u->setChecked(true);
  QStringList expected = Files(tmp.path()) << QStringLiteral("cue.sh");
  expected.sort();
  dialogs->saveAnswer = P(QStringLiteral("cue.sh"));
  M->actSaveBAT->trigger();
  EXPECT_EQ(Files(tmp.path()), expected);
  const QString text = QString::fromUtf8(testsupport::ReadFile(P(QStringLiteral("cue.sh"))));
  EXPECT_TRUE(text.contains(QStringLiteral("'-ss' '00:00:00.500' '-i'")));
  EXPECT_TRUE(text.contains(QStringLiteral("'-t' '00:00:00.500'")));
  EXPECT_TRUE(text.contains(QStringLiteral("# //////// file 2 ")));
  int status = -1;
  const QString output = RunScript(P(QStringLiteral("cue.sh")), &status);
  EXPECT_EQ(status, 0) << output.right(1500).toStdString();
  EXPECT_EQ(QDir(tmp.path()).entryList({QStringLiteral("*.m3u")}, QDir::Files), QStringList());
  EXPECT_EQ(QDir(tmp.path()).entryList({QStringLiteral("0*.mp3")}, QDir::Files).size(), 2);
}

TEST_F(ScriptTest, CancelWritesNothingAndAFailedWriteNamesTheFile) {
  ASSERT_TRUE(testsupport::MakeSine(P(QStringLiteral("a.ape")), 1.0,
                                    {QStringLiteral("-f"), QStringLiteral("wav")}));
  M->AddToList(P(QStringLiteral("a.ape")));
  const QStringList before = Files(tmp.path());
  dialogs->saveAnswer.clear();
  M->actSaveBAT->trigger();
  EXPECT_EQ(Files(tmp.path()), before);
  EXPECT_TRUE(dialogs->messages.isEmpty());

  const QString unwritable = P(QStringLiteral("no such folder/run.sh"));
  dialogs->saveAnswer = unwritable;
  M->actSaveBAT->trigger();
  ASSERT_EQ(dialogs->messages.size(), 1);
  EXPECT_TRUE(dialogs->messages.at(0).contains(unwritable))
      << dialogs->messages.at(0).toStdString();
  EXPECT_FALSE(QFileInfo::exists(unwritable));
  EXPECT_TRUE(M->actConvert->isEnabled());
  EXPECT_EQ(M->LastRunExitStatus, 1);

  // An invalid encoder setting: no script, and the user is told which setting.
  M->cbBitrateMode->setCurrentIndex(0);
  M->cbAudioBitrate->addItem(QStringLiteral("12x"));
  M->cbAudioBitrate->setCurrentIndex(M->cbAudioBitrate->count() - 1);
  dialogs->saveAnswer = P(QStringLiteral("run.sh"));
  M->actSaveBAT->trigger();
  EXPECT_FALSE(QFileInfo::exists(P(QStringLiteral("run.sh"))));
  ASSERT_EQ(dialogs->messages.size(), 2);
  EXPECT_TRUE(dialogs->messages.at(1).contains(QStringLiteral("12x")));
}
