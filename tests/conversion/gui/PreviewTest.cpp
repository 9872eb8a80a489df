/*
 * Checks the main window's preview by starting real ffplay processes and reading their arguments
 * and state from /proc. The fixture's Play helper starts a preview, polls the window for the
 * player's process id on a timer and hands each new process to the test's callback. The callback
 * notes what it needs while the player lives, then ends the preview or triggers whatever should
 * end it. The checks that follow run once the window reports no player any more.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMenu>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "app/gui/Main.h"
#include "cue/CueTrackModel.h"
#include "settings/AppParams.h"

namespace {

// The arguments a running process was started with; empty when it is gone.
QStringList CommandLineOf(qint64 pid) {
  // The kernel ends each argument with a NUL byte, so the split leaves an empty piece at the end
  // that has to be dropped. A zombie's file reads as empty and gives an empty list too.
  QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList args;
  for (const QByteArray &a : f.readAll().split('\0'))
    if (!a.isEmpty()) args.append(QString::fromUtf8(a));
  return args;
}

// A process that has ended: gone, or a zombie not yet collected.
bool Ended(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return true;
  const QByteArray stat = f.readAll();
  // The process name stands in parentheses and may itself hold blanks or ")", so the state letter
  // is found two characters after the last ")": "4711 (ffplay) Z 4700" gives "Z".
  return stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
}

// The ffplay children of this process now running.
int RunningPlayers() {
  int n = 0;
  const QString ffplay = QFileInfo(GetFFplayExe(AppParams)).canonicalFilePath();
  for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    QFile f(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    if (!f.open(QIODevice::ReadOnly)) continue;
    // Behind the name come the state and the parent's id: "4711 (ffplay) S 4700" gives "S" and
    // "4700". The listing also holds ".", whose stat file has no ")"; value() then yields empty
    // items and the parent id reads as 0, which does not match.
    const QList<QByteArray> fields = f.readAll().split(')').value(1).trimmed().split(' ');
    if (fields.value(1).toLongLong() != getpid() || fields.value(0) == "Z") continue;
    // Both paths are resolved to the real file, so an ffplay reached through a link still compares
    // equal to what the kernel reports.
    if (QFileInfo(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")).canonicalFilePath() ==
        ffplay)
      ++n;
  }
  return n;
}

}  // namespace

// Previews run the real ffplay, headless through SDL's dummy drivers.
class PreviewTest : public TMainWindowFixture {
 protected:
  // As members, both variables are set before SetUp runs and stay set during the test body; the
  // players inherit them from this process.
  testsupport::TScopedEnv video{"SDL_VIDEODRIVER", "dummy"};
  testsupport::TScopedEnv audio{"SDL_AUDIODRIVER", "dummy"};

  void SetUp() override {
    TMainWindowFixture::SetUp();
    if (GetFFplayExe(AppParams).isEmpty()) GTEST_SKIP() << "ffplay missing";
  }
  QString Sine(const QString &name, double seconds) {
    // The WAV format is forced because the tests pass names ending in ".ape", and ffmpeg would
    // otherwise choose the output format by that ending.
    EXPECT_TRUE(
        testsupport::MakeSine(P(name), seconds, {QStringLiteral("-f"), QStringLiteral("wav")}));
    return P(name);
  }

  // Starts a preview with `start` and calls `onPlayer` with each new player's process id as
  // it appears, until `onPlayer` returns false; then returns once no player runs. A player
  // that never appears ends the wait after a minute.
  void Play(const std::function<void()> &start, const std::function<bool(qint64)> &onPlayer) {
    qint64 seen = 0;
    // While this is true the timer looks for new players; once it is false the timer only waits
    // for PreviewPid() to return to 0.
    bool watching = true;
    int ticks = 0;
    QEventLoop loop;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (!watching) {
        if (M->PreviewPid() == 0) loop.quit();
        return;
      }
      // 3000 ticks of 20 ms make the minute. The count runs on over all players of one call and is
      // not restarted when one appears.
      if (++ticks > 3000) {
        ADD_FAILURE() << "no player appeared";
        watching = false;
        M->ClosePreview();
        return;
      }
      const qint64 pid = M->PreviewPid();
      // `seen` lets each process reach the callback once. An empty command line means that the
      // process has already ended, so there is nothing to check.
      if (pid == 0 || pid == seen || CommandLineOf(pid).isEmpty()) return;
      seen = pid;
      ++players;
      watching = onPlayer(pid);
    });
    timer.start(20);
    start();
    loop.exec();
    timer.stop();
  }
  // Adds up over all Play calls of a test; Play does not reset it.
  int players = 0;
};

TEST_F(PreviewTest, PlaysTheFirstRowAndASecondPreviewStopsTheFirst) {
  const QString a = Sine(QStringLiteral("a.ape"), 3.0);
  const QString b = Sine(QStringLiteral("b.ape"), 2.0);
  M->AddToList(a);
  M->AddToList(b);
  M->lv->clearSelection();
  qint64 first = 0, second = 0;
  QStringList firstArgs, secondArgs;
  bool firstEndedBeforeSecond = false;
  int playersAtOnce = 0;
  Play([this] { M->actPlay->trigger(); },
       [&](qint64 pid) {
         // 0 stands for "no player yet". The first call takes this branch and returns true, so
         // Play goes on watching; the second call records both processes and ends the preview.
         if (first == 0) {
           first = pid;
           firstArgs = CommandLineOf(pid);
           // F5 on the second row while the first one plays.
           M->lv->setCurrentItem(M->lv->topLevelItem(1));
           M->actPlay->trigger();
           return true;
         }
         second = pid;
         secondArgs = CommandLineOf(pid);
         firstEndedBeforeSecond = Ended(first);
         playersAtOnce = RunningPlayers();
         M->ClosePreview();
         return false;
       });
  // No row was selected: the first one was, and played.
  EXPECT_EQ(M->lv->currentItem(), M->lv->topLevelItem(1));
  // The row's 3.0 seconds become "0003.000", the length ffplay is told to play.
  EXPECT_EQ(firstArgs, (QStringList{GetFFplayExe(AppParams), QStringLiteral("-i"), a,
                                    QStringLiteral("-t"), QStringLiteral("0003.000"),
                                    QStringLiteral("-sn"), QStringLiteral("-window_title"),
                                    QStringLiteral("Velmora - a.ape - Press Q to exit!")}));
  ASSERT_NE(second, 0);
  EXPECT_NE(second, first);
  EXPECT_EQ(secondArgs.value(2), b);
  EXPECT_TRUE(firstEndedBeforeSecond);
  EXPECT_EQ(playersAtOnce, 1);
  EXPECT_TRUE(Ended(second));
  EXPECT_EQ(M->PreviewPid(), 0);
}

TEST_F(PreviewTest, ConversionStopsThePreviewFirst) {
  M->AddToList(Sine(QStringLiteral("a.ape"), 2.0));
  // ffmpeg notes whether the player was still running when it was started.
  const QString playerPid = P(QStringLiteral("player.pid"));
  const QString seen = P(QStringLiteral("seen"));
  AppParams.ffmpeg = testsupport::StandInFFmpeg(
      tmp.path(), QStringLiteral("watching-ffmpeg"),
      QStringLiteral("pid = open('") + playerPid + QStringLiteral("').read().strip()\n") +
          QStringLiteral(
              "try:\n  state = open('/proc/' + pid + '/stat').read().rsplit(')', 1)[1].split()[0]\n"
              "except OSError:\n  state = 'gone'\n") +
          QStringLiteral("if args[-1].endswith('.mp3'): open('") + seen +
          QStringLiteral("', 'a').write(state + '\\n')\nos.execv(ffmpeg, [ffmpeg] + args)"));
  Play([this] { M->actPlay->trigger(); },
       [&](qint64 pid) {
         testsupport::WriteFile(playerPid, QByteArray::number(pid));
         M->actConvert->trigger();
         return false;
       });
  ASSERT_EQ(players, 1);
  EXPECT_EQ(M->lv->topLevelItem(0)->text(lvcStatus), QStringLiteral("Done"));
  const QByteArray state = testsupport::ReadFile(seen).trimmed();
  EXPECT_TRUE(state == "gone" || state == "Z") << state.toStdString();
  EXPECT_EQ(M->PreviewPid(), 0);
}

TEST_F(PreviewTest, ClosingTheMainWindowEndsThePlayerAndThenTheProgram) {
  M->AddToList(Sine(QStringLiteral("a.ape"), 2.0));
  M->show();
  qint64 player = 0;
  bool stayedOpen = false;
  Play([this] { M->actPlay->trigger(); },
       [&](qint64 pid) {
         player = pid;
         M->close();
         stayedOpen = M->isVisible();
         return false;
       });
  ASSERT_NE(player, 0);
  EXPECT_TRUE(stayedOpen);  // the close waits for the player
  EXPECT_TRUE(Ended(player));
  // The close is repeated once the player has gone: the window closes, the settings are saved.
  QDeadlineTimer deadline(30000);
  // No event loop runs here any more, so events are handled by hand; the short sleep keeps the
  // wait from spinning.
  while (M->isVisible() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
  EXPECT_FALSE(M->isVisible());
  EXPECT_TRUE(QFileInfo::exists(AppParams.IniName));
}

TEST_F(PreviewTest, CueRowsPlayTheirTrackAndThePercentMenuStartsPartWay) {
  const QString image = Sine(QStringLiteral("disc.ape"), 10.0);
  M->AddToList(image);
  M->CueTracks->SetTracks({TestCueTrack(QStringLiteral("3"), QStringLiteral("Title"),
                                        QStringLiteral("Band"), QStringLiteral("00:00:02.500"),
                                        QString(), QStringLiteral("00:00:04.000"), image)});
  M->pcMain->setCurrentWidget(M->tsCUE);
  QStringList args;
  auto capture = [&](qint64 pid) {
    // Drops the program path, so the lists below begin with ffplay's first option.
    args = CommandLineOf(pid).mid(1);
    M->ClosePreview();
    return false;
  };
  Play([this] { M->actPlay->trigger(); }, capture);
  EXPECT_EQ(args,
            (QStringList{
                QStringLiteral("-i"), image, QStringLiteral("-ss"), QStringLiteral("00:00:02.500"),
                QStringLiteral("-t"), QStringLiteral("00:00:04.000"), QStringLiteral("-sn"),
                QStringLiteral("-window_title"), QStringLiteral("3. Title - Press Q to exit!")}));

  // The hidden Play button's menu: from 40 % of the file to its end.
  M->pcMain->setCurrentWidget(M->tsFiles);
  QAction *from40 = M->popPreview_Filters->actions().at(4);
  EXPECT_EQ(from40->text(), QStringLiteral("Start from 40%"));
  Play([from40] { from40->trigger(); }, capture);
  // 40 % of the 10-second file is 4 seconds, hence "0004.000"; without "-t" ffplay runs on to the
  // end.
  EXPECT_EQ(args.mid(0, 4), (QStringList{QStringLiteral("-i"), image, QStringLiteral("-ss"),
                                         QStringLiteral("0004.000")}));
  EXPECT_FALSE(args.contains(QStringLiteral("-t")));
  EXPECT_EQ(M->PreviewStartPercent, 40);
  // The button itself plays from the start again.
  Play([this] { M->btnPlay->click(); }, capture);
  EXPECT_EQ(args.mid(0, 4), (QStringList{QStringLiteral("-i"), image, QStringLiteral("-t"),
                                         QStringLiteral("0010.000")}));
  EXPECT_EQ(M->PreviewStartPercent, 0);
}

TEST_F(PreviewTest, AMissingPlayerIsReported) {
  M->AddToList(Sine(QStringLiteral("a.ape"), 1.0));
  // The named player does not exist, and the tools folder and PATH both lead to an empty folder,
  // so no other ffplay can take its place.
  AppParams.ffplay = P(QStringLiteral("no-ffplay"));
  const QString nothing = P(QStringLiteral("empty-tools"));
  QDir().mkpath(nothing);
  AppParams.ToolsDir = nothing;
  testsupport::TScopedEnv path("PATH", nothing.toLocal8Bit());
  M->actPlay->trigger();
  WaitForProbes(M);
  ASSERT_EQ(dialogs->messages.size(), 1);
  EXPECT_TRUE(dialogs->messages.at(0).startsWith(QStringLiteral("System Error.  Code: 2.")))
      << dialogs->messages.at(0).toStdString();
  EXPECT_EQ(M->PreviewPid(), 0);
  EXPECT_TRUE(M->actPlay->isEnabled());
}
