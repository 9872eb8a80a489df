/*
 * Builds the whole set of windows in-process and checks the state that start-up leaves in globals
 * such as FormMain and AppParams. CreateForms has to run before any of them is read, and
 * DestroyForms ends each round so that the next test starts without windows. The second test swaps
 * in recording dialogs, so messages meant for the user can be compared as text.
 */
#include <gtest/gtest.h>

#include <QScreen>
#include <cstdio>

#include <QTemporaryDir>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "app/gui/About.h"
#include "app/gui/Application.h"
#include "app/gui/Main.h"
#include "conversion/gui/CmdLine.h"
#include "cue/gui/CueTracks.h"
#include "media/gui/FileInfo.h"
#include "process/gui/Errors.h"
#include "process/gui/Progress.h"
#include "settings/PROCS.h"
#include "ui/AppStrings.h"
#include "ui/gui/Dialogs.h"
#include "ui/gui/Options.h"

TEST(Startup, MainWindowAndTheOtherWindowsExist) {
  QTemporaryDir tmp;
  testsupport::WriteFile(tmp.path() + QStringLiteral("/one.ape"), "x");
  // The switch is given in lower case, and its value must arrive as the number 2 in
  // RunParams.Silent below.
  CreateForms({tmp.path() + QStringLiteral("/one.ape"), QStringLiteral("-silent=2")});
  // Fatal, because the checks below dereference FormMain.
  ASSERT_NE(FormMain, nullptr);
  EXPECT_EQ(FormMain->windowTitle(), QStringLiteral("Velmora 1.0"));
  // Sizes follow from the contents, within the screen: the first start is larger than the
  // minimum, to give the file names room.
  const QSize screen = FormMain->screen()->availableGeometry().size();
  EXPECT_GT(FormMain->size().width(), FormMain->minimumSize().width());
  EXPECT_GE(FormMain->size().height(), FormMain->minimumSize().height());
  // QSize::isEmpty is true when either side is zero or less, so a 0x0 minimum cannot satisfy the
  // two comparisons above unnoticed.
  EXPECT_FALSE(FormMain->minimumSize().isEmpty());
  EXPECT_LE(FormMain->size().width(), screen.width());
  EXPECT_LE(FormMain->size().height(), screen.height());
  std::printf("first start %dx%d, minimum %dx%d\n", FormMain->size().width(),
              FormMain->size().height(), FormMain->minimumSize().width(),
              FormMain->minimumSize().height());
  EXPECT_EQ(AppParams.RunParams.Silent, 2);
  EXPECT_NE(AppStrings, nullptr);
  for (QWidget *w :
       std::initializer_list<QWidget *>{FormAbout, FormProgress, FormOptions, FormFileInfo,
                                        FormErrors, FormCmdLine, FormCueTracks})
    EXPECT_NE(w, nullptr);
  EXPECT_TRUE(AppParams.BatPreview.endsWith(QStringLiteral("korvath_velmora_preview.sh")));
  DestroyForms();
  EXPECT_EQ(FormMain, nullptr);
}

TEST(Startup, UncaughtExceptionIsShownAndTheProgramGoesOn) {
  TTestDialogs *dialogs = InstallTestDialogs();
  QStringList &messages = dialogs->messages;
  struct TThrower : QObject {
    bool event(QEvent *) override { throw std::runtime_error("Disk full"); }
  } thrower;
  QEvent ev(QEvent::User);
  // The throw must not leave sendEvent: the event counts as unhandled (false) and the exception's
  // what() text becomes the one message.
  EXPECT_FALSE(QCoreApplication::sendEvent(&thrower, &ev));
  EXPECT_EQ(messages, QStringList{QStringLiteral("Disk full")});

  // Cleared before the windows are created, so a message raised while creating them would also
  // break the count of one below.
  messages.clear();
  CreateForms({});
  ShowFFmpegNotFound(FormMain);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(
      messages.at(0).startsWith(QStringLiteral("Could not find FFmpeg encoder!\r\n\r\nRemember")));
  EXPECT_TRUE(messages.at(0).contains(QStringLiteral("(Velmora_PORTABLE.zip)")));
  EXPECT_TRUE(messages.at(0).contains(QStringLiteral("latest version of Velmora from")));
  DestroyForms();
  // The dialog service outlives the test, so the recording one is replaced for whatever runs next
  // in this process.
  SetDialogService(MakeHeadlessDialogService());
}
