// The probes the window starts run beside the event loop: while a file on a slow disk is
// probed, the window keeps handling events.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "app/gui/Main.h"
#include "media/gui/FileInfo.h"
#include "settings/AppParams.h"

namespace {

class ProbeResponsiveness : public TMainWindowFixture {
 protected:
  void SetUp() override {
    TMainWindowFixture::SetUp();
    // ffmpeg that, asked to probe, says it has started and then waits (at most 20 s) until
    // the test lets it go on, as a probe of a file on a slow disk does.
    AppParams.ffmpeg = testsupport::StandInFFmpeg(
        tmp.path(), QStringLiteral("slow-probe"),
        QStringLiteral("import time\n"
                       "here = os.path.dirname(os.path.abspath(sys.argv[0]))\n"
                       "if args[:1] == ['-i'] and len(args) == 2:\n"
                       "    open(os.path.join(here, 'started'), 'w').close()\n"
                       "    for i in range(200):\n"
                       "        if os.path.exists(os.path.join(here, 'release')): break\n"
                       "        time.sleep(0.1)\n"
                       "os.execv(ffmpeg, [ffmpeg] + args)"));
    ASSERT_TRUE(testsupport::MakeSine(P(QStringLiteral("image.wav")), 7.0));
    // The file list takes APE files (WAVE data under that name is read by its contents).
    ASSERT_TRUE(QFile::copy(P(QStringLiteral("image.wav")), P(QStringLiteral("song.ape"))));
  }
  void TearDown() override {
    AppParams.ffmpeg.clear();
    AppParams.ffplay.clear();
    TMainWindowFixture::TearDown();
  }
};

}  // namespace

// For each probe the window starts: an event the loop handles while the stand-in probe
// still runs (it has started and its result has not arrived) is what lets the probe end.
TEST_F(ProbeResponsiveness, TheEventLoopRunsWhileASlowProbeRuns) {
  const QString sheet = Make(QStringLiteral("disc.cue"),
                             "FILE \"image.wav\" WAVE\r\n"
                             "  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n"
                             "  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n    INDEX 01 00:03:00\r\n");
  const QString played = P(QStringLiteral("played"));
  QByteArray script("#!/bin/sh\ntouch '");
  script.append(played.toUtf8()).append("'\n");
  const QString ffplay = Make(QStringLiteral("ffplay-stand-in"), script);
  QFile::setPermissions(ffplay, QFile::permissions(ffplay) | QFileDevice::ExeOwner);

  struct TStarter {
    const char *name;
    std::function<void()> start;
    std::function<bool()> done;  // the probe's result has arrived
  };
  const TStarter starters[] = {
      {"file information",
       [&] {
         M->lv->setCurrentItem(M->lv->topLevelItem(0));
         M->actShowHideFileInfo->trigger();
       },
       [] { return !FormFileInfo->lblDuration->text().isEmpty(); }},
      {"preview",
       [&] {
         AppParams.ffplay = ffplay;
         M->lv->setCurrentItem(M->lv->topLevelItem(0));
         M->actPlay->trigger();
       },
       [&] { return QFile::exists(played); }},
      {"CUE sheet's audio file",
       [&] {
         dialogs->openAnswer = {sheet};
         M->actOpenCue->trigger();
       },
       [&] { return !M->lblCueDiscInfo_Duration->text().isEmpty(); }},
  };
  M->AddToList(P(QStringLiteral("song.ape")));
  ASSERT_EQ(M->lv->topLevelItemCount(), 1);
  for (const TStarter &s : starters) {
    QFile::remove(P(QStringLiteral("started")));
    QFile::remove(P(QStringLiteral("release")));
    bool answered = false, whileProbing = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (answered || !QFile::exists(P(QStringLiteral("started")))) return;
      answered = true;
      whileProbing = !s.done();
      Make(QStringLiteral("release"));
    });
    poll.start(10);
    s.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.done(); }, 60000)) << s.name;
    EXPECT_TRUE(answered) << s.name;
    EXPECT_TRUE(whileProbing) << s.name << ": the window waited for the probe";
    if (FormFileInfo) FormFileInfo->hide();
  }
}
